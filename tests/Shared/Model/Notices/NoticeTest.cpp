/*
 * Pins down the notice kinds and the texts of import notices, the help cards made for a given
 * moment, and the reading and writing of notification links. Kinds go from allCases() through
 * rawValue() and back through fromRawValue(), so a raw value that changes or collides shows up.
 * Help cards are checked both as dated Insight values and as HelpCard entries whose noticeKind
 * leads back to the notice kinds. Links are first parsed from a table of texts, then built,
 * written out and parsed again.
 */
#include <gtest/gtest.h>

#include "Model/Notices/HelpCard.h"
#include "Model/Notices/Notice.h"
#include "Model/Notices/NotificationLink.h"

using namespace orv;

namespace {

TEST(Notice, KindsRawValuesAndHelpCards) {
    const QList<Notice::Kind>& all = Notice::Kind::allCases();
    // Asserted rather than expected, because first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(all.size(), 12);
    EXPECT_EQ(all.first().rawValue(), "helpDataTiming");
    EXPECT_EQ(all.last().rawValue(), "historyNeedsSwitchingOn");
    QStringList helpCards;
    for (const Notice::Kind kind : all) {
        EXPECT_EQ(Notice::Kind::fromRawValue(kind.rawValue()), kind);
        if (kind.isHelpCard()) helpCards.append(kind.rawValue());
    }
    // Compared in order, so moving a help kind within allCases() fails here too. "helpDataTiming"
    // is a raw value but not in this list: isHelpCard() does not follow from the "help" prefix.
    EXPECT_EQ(helpCards, QStringList({"helpDataCollection", "helpInsightsTiming", "helpReportsTiming",
                                      "helpCrashData"}));
    EXPECT_FALSE(Notice::Kind::fromRawValue("HelpDataTiming"));
    EXPECT_FALSE(Notice::Kind::fromRawValue(""));
}

TEST(Notice, HistoryImport) {
    // The action needs more than the last argument: this waiting notice gets showSalesImport with
    // true and nothing with false, while the importing notice below passes true and still has no
    // action.
    const Notice waiting =
        Notice::historyImport(TimelineSection::sales, true, {"Purchases", "Subscriptions"}, true);
    EXPECT_EQ(waiting, (Notice{Notice::Kind::historySales, Notice::Style::warning,
                               QString::fromUtf8("Apple hasn’t sent Purchases and Subscriptions history yet. "
                                                 "Orvenna will keep checking."),
                               Notice::Action::showSalesImport, true}));
    EXPECT_FALSE(
        Notice::historyImport(TimelineSection::sales, true, {"Purchases", "Subscriptions"}, false).action);

    const Notice importing = Notice::historyImport(TimelineSection::usage, false, {"Sessions"}, true);
    EXPECT_EQ(importing, (Notice{Notice::Kind::historyUsage, Notice::Style::info,
                                 "Importing Sessions history from Apple.", std::nullopt, false}));
    // Three names take a comma after the first and a plain "and" before the last, without a comma
    // there.
    EXPECT_EQ(
        Notice::historyImport(TimelineSection::appStore, false, {"Discovery", "Downloads", "Sessions"}, false)
            .text,
        "Importing Discovery, Downloads and Sessions history from Apple.");
    // An empty report list still yields a notice of the section's kind.
    EXPECT_EQ(Notice::historyImport(TimelineSection::appStore, false, {}, false).kind,
              Notice::Kind::historyAppStore);
}

TEST(HelpCard, FourCardsOnTheUTCDayOfTheMoment) {
    // Noon is 129,600 seconds after the epoch, or 1.5 days. Rounding down gives day 1, 1970-01-02;
    // rounding to the nearest day could give the 3rd.
    const QDateTime moment(QDate(1970, 1, 2), QTime(12, 0), Qt::UTC);
    const QList<Insight> cards = HelpCard::helpCards(moment);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards.first().kind(), Insight::Kind::helpDataTiming);
    EXPECT_EQ(cards.last().kind(), Insight::Kind::helpCrashData);
    for (const Insight& card : cards) {
        EXPECT_EQ(card.day, "1970-01-02");
        EXPECT_EQ(card.severity, Insight::Severity::info);
        EXPECT_EQ(card.createdAt, moment);
        EXPECT_FALSE(card.subject || card.presentation || card.dismissedAt);
        EXPECT_TRUE(HelpCard::isHelp(card.kind()));
    }
    EXPECT_EQ(cards.first().title, QString::fromUtf8("Learn how your app’s data is collected and stored"));
    // The first card is helpDataTiming as an insight but helpDataCollection as a notice, so the
    // two enums cannot be matched by name.
    EXPECT_EQ(HelpCard::all().first().noticeKind, Notice::Kind::helpDataCollection);
    for (const HelpCard& card : HelpCard::all()) EXPECT_TRUE(card.noticeKind.isHelpCard());
    EXPECT_FALSE(HelpCard::isHelp(Insight::Kind::weeklyReport));

    // A moment before 1970 belongs to the day it falls in, not the next one.
    const QDateTime before(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC);
    // 23:00 is -3,600 seconds. Dividing by 86,400 with truncation towards zero would give day 0,
    // 1970-01-01; only rounding down gives day -1.
    EXPECT_EQ(HelpCard::helpCards(before).first().day, "1969-12-31");
    // The day is taken in UTC whatever zone the moment is given in.
    const QDateTime offset = QDateTime(QDate(1970, 1, 3), QTime(1, 0), Qt::OffsetFromUTC, 3 * 3600);
    // 01:00 at three hours ahead of UTC is 22:00 UTC on the day before.
    EXPECT_EQ(HelpCard::helpCards(offset).first().day, "1970-01-02");
}

TEST(NotificationLink, Parsing) {
    using D = NotificationLink::Destination;
    // The first "app" value decides: "app=42&app=7" gives 42, and "app=&app=42" gives no link
    // because the first is empty. An empty insight only drops the insight. Scheme and host must
    // match in case, although QUrl lower-cases both when it parses.
    const struct {
        const char* url;
        std::optional<NotificationLink> expected;
    } cases[] = {
        {"orvenna://reviews?app=42", NotificationLink{"42", D::reviews, std::nullopt}},
        {"orvenna://insights?insight=abc&app=42", NotificationLink{"42", D::insights, "abc"}},
        {"orvenna://insights?app=42&insight=", NotificationLink{"42", D::insights, std::nullopt}},
        {"orvenna://insights?app=42&app=7&insight=a%7Cb%20c", NotificationLink{"42", D::insights, "a|b c"}},
        {"orvenna://insights?app=&app=42", std::nullopt},
        {"orvenna://insights?app", std::nullopt},
        {"orvenna://insights?insight=abc", std::nullopt},
        {"orvenna://settings?app=42", std::nullopt},
        {"https://insights?app=42", std::nullopt},
        {"orvenna://insights", std::nullopt},
        {"orvenna://insights?", std::nullopt},
        {"ORVENNA://insights?app=42", std::nullopt},
        {"orvenna://Insights?app=42", std::nullopt},
        {"orvenna:insights?app=42", std::nullopt},
        {"", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NotificationLink::fromUrl(c.url), c.expected) << c.url;
}

TEST(NotificationLink, BuiltLinksReadBack) {
    using D = NotificationLink::Destination;
    EXPECT_EQ(NotificationLink({"42", D::insights, "abc"}).url(),
              QUrl("orvenna://insights?app=42&insight=abc"));
    EXPECT_EQ(NotificationLink({"42", D::reviews, std::nullopt}).url().toString(),
              "orvenna://reviews?app=42");
    // Each odd character could break the query if written raw: "&" would start another item, "#" a
    // fragment, and "+" might come back as a space.
    const NotificationLink awkward{"4 2", D::insights, "weeklyReport||2025-03-03&x=1+2#é"};
    const QString text = awkward.url().toString(QUrl::FullyEncoded);
    EXPECT_EQ(NotificationLink::fromUrl(text), awkward) << text.toStdString();
    EXPECT_EQ(D::fromRawValue("reviews"), D::reviews);
    EXPECT_FALSE(D::fromRawValue("Reviews"));
}

}  // namespace
