/*
 * Covers when a review is offered for translation, how a translation is kept and shown, and how
 * languages are named. An offer takes two questions: the first starts an availability check, whose
 * answer arrives through the event loop, and a later one returns the language. The fake translator
 * records each translation call and holds it until the test answers it by index, which allows
 * late, failed and repeated answers. Results are tied to the review's text, so changed text makes
 * them stale.
 */
#include <gtest/gtest.h>

#include "Services/Insights/LanguageDetection.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

const QString kGerman = QStringLiteral(
    "Die App ist wirklich großartig, aber seit dem letzten Update stürzt sie beim Öffnen der Statistik ab.");
const QString kFrench = QStringLiteral(
    "Application très pratique, mais depuis la dernière mise à jour elle se ferme toute seule au démarrage.");
const QString kEnglish = QStringLiteral(
    "Great app, but since the last update it crashes whenever I open the statistics screen on my phone.");
const QString kTraditionalChinese = QStringLiteral(
    "這個應用程式非常好用，但是自從上次更新以後，每次打開統計頁面的時候都會當機，希望開發者能夠盡快修復這個問"
    "題。");

// Asks once so the availability answer arrives, then asks again.
std::optional<QString> offered(ReviewTranslations& translations, const CustomerReview& review) {
    translations.sourceLanguage(review);
    drainEvents();
    return translations.sourceLanguage(review);
}

}  // namespace

// A language is offered only if the reader has no match for it in the whole preferred list, not
// just in its first entry. Regions do not matter, so en-GB covers English, but scripts do: a
// reader of Simplified Chinese is still offered Traditional. With an empty list there is nothing
// to translate into, so nothing is offered.
TEST(ReviewTranslations, OfferFollowsDetectionAndPreferredLanguages) {
    struct Case {
        const char* name;
        QStringList preferred;
        QString body;
        std::optional<QString> offered;
    } cases[] = {
        {"German to an English and German reader", {"en-GB", "de"}, kGerman, std::nullopt},
        {"English, region ignored", {"en-GB", "de"}, kEnglish, std::nullopt},
        {"French to an English and German reader", {"en-GB", "de"}, kFrench, "fr"},
        {"Traditional Chinese to a Simplified Chinese reader",
         {"zh-Hans-CN"},
         kTraditionalChinese,
         "zh-Hant"},
        {"no preferred languages", {}, kFrench, std::nullopt},
        {"seven letters and digits", {"en"}, "Très b1 2 3 4 !! 🙂", std::nullopt},
    };
    for (const Case& c : cases) {
        FakeTranslator translator;
        // A new object for each row, because the same review id is used throughout and detected
        // languages are cached.
        ReviewTranslations translations(c.preferred, &translator);
        EXPECT_EQ(offered(translations, ReviewBuilder("r").body(c.body)), c.offered) << c.name;
    }
}

// The languages the desktop's locale settings give, as Qt lists them for the application: the
// POSIX locale names no language, which reads as English, so English reviews are not offered and the
// others are translated into English.
TEST(ReviewTranslations, TheLocaleSettingsGiveTheTargetLanguage) {
    struct Case {
        // Only a label for failure messages; the test does not change the environment but passes
        // in the list below.
        const char* settings;
        QStringList uiLanguages;  // QLocale::system().uiLanguages() under those settings
        QString target;
        bool englishOffered, germanOffered;
    } cases[] = {
        {"LANG=C.UTF-8, LANG=C, LC_ALL=C, LANGUAGE=C, or nothing set", {"C"}, "en", false, true},
        {"a POSIX locale named as such", {"POSIX"}, "en", false, true},
        {"a codeset after C", {"C.UTF-8"}, "en", false, true},
        {"no list at all", {}, "en", false, true},
        {"LANG=de_DE.UTF-8", {"de-DE", "de-Latn-DE", "de"}, "de-DE", true, false},
        {"LANG=en_GB.UTF-8", {"en-GB", "en-Latn-GB"}, "en-GB", false, true},
        {"LANGUAGE=fr:de", {"fr", "fr-Latn-FR", "fr-FR", "de", "de-Latn-DE", "de-DE"}, "fr", true, false},
        {"LANGUAGE=C:de", {"C", "de"}, "de", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        FakeTranslator translator;
        // Drops the entries that name no language and puts English in only when nothing else is
        // left. So {"C"} gives "en", but {"C", "de"} gives "de" and English reviews are offered to
        // that reader.
        ReviewTranslations translations(ReviewTranslations::readableLanguages(c.uiLanguages), &translator);
        ASSERT_FALSE(translations.preferred().isEmpty());
        EXPECT_EQ(translations.preferred().first(), c.target);
        EXPECT_FALSE(translations.preferred().contains("C"));
        EXPECT_EQ(offered(translations, ReviewBuilder("en").body(kEnglish)).has_value(), c.englishOffered);
        // Uses its own review id, so the language found for the English review cannot be reused
        // here.
        const CustomerReview german = ReviewBuilder("de").body(kGerman);
        EXPECT_EQ(offered(translations, german).has_value(), c.germanOffered);
        // Readers who know German have nothing to translate in this row.
        if (!c.germanOffered) continue;
        translations.translate(german);
        // One call in total shows that asking for an offer does not itself translate anything.
        ASSERT_EQ(translator.calls.size(), 1);
        EXPECT_EQ(translator.calls[0].to, c.target);
        // The rows that get here translate into "en" or "en-GB", and both are named "English"
        // because the region is left out of the name.
        EXPECT_EQ(ReviewTranslations::languageName(translator.calls[0].to, QStringLiteral("en_US")),
                  "English");
    }
    // What the application reads is one of those lists, never the POSIX locale's.
    const QStringList system = ReviewTranslations::systemLanguages();
    EXPECT_FALSE(system.isEmpty());
    EXPECT_FALSE(system.contains("C"));
}

TEST(ReviewTranslations, LetterCountGateAndDetectionCache) {
    // The recogniser names a script of one language from a single word, so only the count of letters
    // keeps seven Greek letters from being Greek; eight are.
    const std::pair<const char*, std::optional<QString>> letters[] = {
        {"abc 123 defg!", std::nullopt},
        {"Καλημέρ", std::nullopt},
        {"Καλημέρα", QString("el")},
    };
    for (const auto& [text, language] : letters)
        EXPECT_EQ(LanguageDetection::detectLanguage(QString::fromUtf8(text)), language) << text;
    FakeTranslator translator;
    ReviewTranslations translations({"en"}, &translator);
    const CustomerReview review = ReviewBuilder("r").title("Super").body(kFrench);
    // Title and body are joined by a line feed, but an empty title must not leave one at the
    // start.
    EXPECT_EQ(ReviewTranslations::reviewText(review), "Super\n" + kFrench);
    EXPECT_EQ(ReviewTranslations::reviewText(ReviewBuilder("e").title("").body("b")), "b");
    offered(translations, review);
    offered(translations, review);
    // The two rounds ask four times in all, yet the translator is consulted once: the answer is
    // kept for the language pair or the review.
    EXPECT_EQ(translator.availabilityCalls, 1);
}

TEST(ReviewTranslations, NoOfferWhileTheTranslatorSaysUnsupportedOrIsMissing) {
    FakeTranslator translator;
    // The fake gives this answer for every pair of languages. The review is French as before, so
    // only the translator's answer holds the offer back.
    translator.pairs = Translator::Availability::unsupported;
    ReviewTranslations translations({"en"}, &translator);
    EXPECT_EQ(offered(translations, ReviewBuilder("r").body(kFrench)), std::nullopt);
    // A null translator is allowed and simply means that nothing is offered.
    ReviewTranslations none({"en"}, nullptr);
    EXPECT_EQ(offered(none, ReviewBuilder("r").body(kFrench)), std::nullopt);
}

// Title and body travel in one call, told apart by their identifiers, so they arrive together. The
// fake answers in upper case, which makes a translated text easy to tell from the original.
TEST(ReviewTranslations, TranslateStoresOneBatchAndSwitchesToTheOriginal) {
    FakeTranslator translator;
    ReviewTranslations translations({"en"}, &translator);
    QList<QMap<QString, QString>> signals;
    QObject::connect(&translations, &ReviewTranslations::translated,
                     [&](const QMap<QString, QString>& p) { signals.append(p); });
    CustomerReview review = ReviewBuilder("r").title("Génial").body(kFrench);
    offered(translations, review);
    translations.translate(review);
    translations.translate(review);  // already running: ignored
    ASSERT_EQ(translator.calls.size(), 1);
    EXPECT_TRUE(translations.isTranslating("r"));
    EXPECT_EQ(translator.calls[0].requests.size(), 2);
    EXPECT_EQ(translator.calls[0].requests[0].clientIdentifier, "title");
    EXPECT_EQ(translator.calls[0].requests[1].clientIdentifier, "body");
    EXPECT_EQ(translator.calls[0].from, "fr");
    EXPECT_EQ(translator.calls[0].to, "en");

    translator.answer(0);
    EXPECT_FALSE(translations.isTranslating("r"));
    EXPECT_EQ(translations.displayed(review).first, QStringLiteral("GÉNIAL"));
    // The signal carries only the source language, never the review's text.
    EXPECT_EQ(signals, (QList<QMap<QString, QString>>{{{"from", "fr"}}}));

    // Only switches what is shown; the stored translation is not asked for again.
    translations.showOriginal("r");
    EXPECT_EQ(translations.displayed(review).first, QStringLiteral("Génial"));
    // The text changed: the translation is stale and a new one shows again.
    review.body = kFrench + QStringLiteral(" Merci.");
    // The stored result belongs to the old body, so it must not be shown for the new one even
    // though the review id is the same.
    EXPECT_EQ(translations.translation(review), std::nullopt);
    translations.translate(review);
    translator.answer(1);
    // The reader had chosen the original, but asking for a new translation clears that choice;
    // otherwise the result would arrive unseen.
    EXPECT_FALSE(translations.isShowingOriginal("r"));
    EXPECT_EQ(translations.displayed(review).second, review.body->toUpper());
}

TEST(ReviewTranslations, FailureToastsOnceAndResetDropsAnswersSilently) {
    FakeTranslator translator;
    ReviewTranslations translations({"en"}, &translator);
    QStringList failures;
    QObject::connect(&translations, &ReviewTranslations::translationFailed,
                     [&](const QString& message) { failures.append(message); });
    const CustomerReview review = ReviewBuilder("r").body(kFrench);
    offered(translations, review);
    translations.translate(review);
    // The second argument makes the fake report a failure for that call. Nothing is stored, and
    // the review can be tried again, which becomes call 1.
    translator.answer(0, true);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(translations.translation(review), std::nullopt);

    translations.translate(review);
    // The call is still open here. Its answer belongs to reviews that are no longer shown, so it
    // must neither be stored nor raise a message.
    translations.reset();  // another app
    translator.answer(1);
    // Call 1 is answered twice, first with a result and then with a failure, to show that both are
    // dropped after a reset. The failure count stays at 1 from the earlier call.
    translator.answer(1, true);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(translations.translation(review), std::nullopt);
    EXPECT_FALSE(translations.isTranslating("r"));
}

// Language names are in the user's locale; the POSIX locale names no language, so English names
// stand in there rather than the bare codes.
TEST(ReviewTranslations, LanguageNamesAreNamesInEveryLocale) {
    // The default locale is shared by the whole process, so it is saved here and put back below.
    // The checks in between are EXPECT, which carry on after a failure; an ASSERT would return
    // early and leave the German locale set for later tests.
    const QLocale before;
    struct Case {
        QLocale locale;
        const char* english;
        const char* french;
        const char* chinese;
    };
    for (const Case& c :
         {Case{QLocale::c(), "English", "French", "Chinese"},
          Case{QLocale(QLocale::English, QLocale::UnitedStates), "English", "French", "Chinese"},
          Case{QLocale(QLocale::German, QLocale::Germany), "Englisch", "Französisch", "Chinesisch"}}) {
        QLocale::setDefault(c.locale);
        const std::string where = c.locale.name().toStdString();
        EXPECT_EQ(ReviewTranslations::languageName("en"), QString::fromUtf8(c.english)) << where;
        // Region and script are left out of the name: fr-CA is plain French and zh-Hant plain
        // Chinese.
        EXPECT_EQ(ReviewTranslations::languageName("fr-CA"), QString::fromUtf8(c.french)) << where;
        EXPECT_EQ(ReviewTranslations::languageName("zh-Hant"), QString::fromUtf8(c.chinese)) << where;
    }
    QLocale::setDefault(before);
    // A code no locale names stays the code.
    EXPECT_EQ(ReviewTranslations::languageName("qaa"), "qaa");
}
