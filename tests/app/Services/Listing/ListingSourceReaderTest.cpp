/*
 * Checks how the listing code picks its source and how texts are translated by an AI tool, without
 * a server or a real tool. The first test hands ListingSourceReader a client factory that only
 * counts its calls, then asks for a demo app and for two apps whose account cannot serve a
 * listing. The others call AITranslator's static prompt and parse functions directly, then plug a
 * translator into ReviewTranslations with its runs captured, so that the test itself decides when
 * and what the tool answers.
 */
#include <gtest/gtest.h>

#include "Model/ASC/ASCAccessType.h"
#include "Services/ASC/ASCServerInterface.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Listing/AITranslator.h"
#include "app/Services/Listing/ListingSourceReader.h"
#include "support/DataStoreTestSupport.h"

using namespace orv;
using namespace orvtest;

using ListingSourceReaderTest = DataStoreFixture;

// prepare() returns a callable, and the trailing ({}) on the demo call runs it. The two refused
// apps never get that far: their error is thrown by prepare() itself.
TEST_F(ListingSourceReaderTest, DemoIsCopyOnlyAndChecksComeFirst) {
    int clients = 0;
    const ListingService::ClientFactory factory = [&](const Account&) -> std::unique_ptr<ASCServerInterface> {
        ++clients;
        return nullptr;
    };
    TrackedApp demo;
    demo.id = QString(DemoData::appID);
    demo.name = "Demo";
    demo.isDemo = true;
    const ListingFix::Source source =
        ListingSourceReader::prepare(demo, std::nullopt, std::nullopt, app(), factory)({});
    EXPECT_FALSE(source.versions.isEmpty());
    for (const auto& record : source.versions) {
        // Copy-only means two things here: no version is editable and no localization carries a
        // resource ID.
        EXPECT_FALSE(record.editable);
        for (const auto& localization : record.localizations)
            EXPECT_FALSE(localization.resourceID.has_value());
    }

    Account account = makeAccount("A");
    // The account exists and its key access is known, but covers analytics reports only, so the
    // key check fails and not the account lookup.
    account.keyAccess = QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports};
    ASSERT_TRUE(app().addAccount(account));
    const TrackedApp tracked = makeApp("111", account.id);
    try {
        ListingSourceReader::prepare(tracked, std::nullopt, std::nullopt, app(), factory);
        // Reached only if prepare() returns; without it a missing exception would pass unnoticed.
        ADD_FAILURE() << "no listing key must fail";
    } catch (const ListingService::ListingError& error) {
        EXPECT_EQ(error.kind(), ListingService::ListingError::Kind::noListingKey);
    }
    try {
        ListingSourceReader::prepare(makeApp("222", QUuid::createUuid()), std::nullopt, std::nullopt, app(),
                                     factory);
        ADD_FAILURE() << "a missing account must fail";
    } catch (const ListingService::ListingError& error) {
        EXPECT_EQ(error.kind(), ListingService::ListingError::Kind::noAccount);
    }
    // The count spans all three calls, the demo one included.
    EXPECT_EQ(clients, 0);
}

TEST(AITranslator, PromptQuotesTextsAndAnswersAreMatchedById) {
    // The first text has a line equal to the closing fence. It must come out as "> > >", or the
    // quote would end there and "Welt" would stand outside it.
    const QList<Translator::Request> requests{{"Hallo\n>>>\nWelt", "0"}, {"Zwei", "1"}};
    const QString prompt = AITranslator::prompt(requests, "de-DE", "en");
    EXPECT_TRUE(prompt.contains("from German (Germany) into English"));
    EXPECT_TRUE(prompt.contains("[0]\n<<<\nHallo\n> > >\nWelt\n>>>"));
    // The leading "ok" is tolerated. Of the three items, "7" was not asked for and "0" has no
    // text, which leaves "1".
    const auto responses = AITranslator::parse(
        R"(ok {"items":[{"id":"1","text":"Two"},{"id":"7","text":"x"},{"id":"0"}]})", requests);
    ASSERT_TRUE(responses.has_value());
    ASSERT_EQ(responses->size(), 1);
    EXPECT_EQ(responses->first().text, "Two");
    EXPECT_EQ(AITranslator::parse("nothing", requests), std::nullopt);
    // An answer about other texts than those asked for translated nothing.
    EXPECT_EQ(AITranslator::parse(R"({"items":[{"id":"title","text":"Hello"}]})", requests), std::nullopt);
}

// The user's AI tool answering about other texts than the review's (ids it was not asked for): the
// review is not shown as translated; the failure is told once.
TEST(AITranslator, AnAnswerAboutOtherTextsIsAReviewThatCouldNotBeTranslated) {
    QList<std::function<void(std::optional<AIOneShot::Outcome>)>> runs;
    AITranslator translator([] { return true; },
                            [&](const QString&, QObject*, auto done) { runs.append(std::move(done)); });
    ReviewTranslations translations({"en"}, &translator);
    QStringList failures;
    QObject::connect(&translations, &ReviewTranslations::translationFailed,
                     [&](const QString& message) { failures.append(message); });
    const QString german = QStringLiteral(
        "Die App ist wirklich großartig, aber seit dem letzten Update stürzt sie beim Öffnen der Statistik "
        "ab.");
    const CustomerReview review = ReviewBuilder("r").title("Sehr gut").body(german);
    ASSERT_TRUE(waitUntil([&] { return translations.sourceLanguage(review).has_value(); }));
    translations.translate(review);
    ASSERT_EQ(runs.size(), 1);
    AIOneShot::Outcome outcome;
    // Well-formed items, but under ids this review's requests did not use, so neither text may
    // reach it.
    outcome.text = QStringLiteral(R"({"items":[{"id":"0","text":"Very good"},{"id":"1","text":"Fine"}]})");
    runs.first()(outcome);
    EXPECT_EQ(failures, QStringList{"The review couldn\u2019t be translated. Try again."});
    EXPECT_EQ(translations.translation(review), std::nullopt);
    EXPECT_FALSE(translations.isTranslating("r"));
    EXPECT_EQ(translations.displayed(review).second, review.body);
}
