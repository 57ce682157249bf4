// The release notes' version and the What's New rule.
#include <gtest/gtest.h>

#include "app/Services/Shell/ReleaseNotes.h"

namespace {

using orv::ReleaseNotes;

TEST(ReleaseNotesTest, TheVersionComesFromTheMetaElement) {
    // Any whitespace may separate the attributes, and the version is trimmed, so " 2.0" with a tab
    // after it gives 2.0. Attributes in the other order, a blank version or a name in other letter
    // case all give no version.
    const std::vector<std::pair<const char*, std::optional<QString>>> cases = {
        {R"(<meta name="release-notes-version" content="1.4">)", QStringLiteral("1.4")},
        {"<meta\n  name=\"release-notes-version\"\tcontent=\" 2.0\t\">", QStringLiteral("2.0")},
        {R"(<meta content="1.4" name="release-notes-version">)", std::nullopt},
        {R"(<meta name="release-notes-version" content="   ">)", std::nullopt},
        {R"(<meta name="Release-Notes-Version" content="1.4">)", std::nullopt},
        {"<p>no version</p>", std::nullopt},
    };
    for (const auto& [html, version] : cases)
        EXPECT_EQ(ReleaseNotes::versionInHTML(QString::fromUtf8(html)), version) << html;
    // The program's own page carries one.
    ASSERT_TRUE(ReleaseNotes::current());
    // Dereferenced only after the assertion above has shown that notes exist.
    EXPECT_EQ(ReleaseNotes::current()->url.scheme(), QStringLiteral("qrc"));
}

// Starts from a situation in which the notes do show, then changes one condition at a time, so
// each refusal has a single cause.
TEST(ReleaseNotesTest, WhatsNewShowsOncePerVersionWhenNothingElseIsInTheWay) {
    const std::optional<ReleaseNotes> notes =
        ReleaseNotes{QUrl(QStringLiteral("qrc:/notes.html")), QStringLiteral("1.4")};
    ReleaseNotes::Situation ready;
    // The fields not set here keep their defaults, which must not stand in the way: the first
    // expectation depends on that.
    ready.applicationActive = true;
    ready.mainWindowReady = true;
    EXPECT_TRUE(ReleaseNotes::shouldShowWhatsNew(notes, ready));
    EXPECT_FALSE(ReleaseNotes::shouldShowWhatsNew(std::nullopt, ready));

    // Works on a copy of ready, so no change carries over into the next check.
    const auto changed = [&](auto change) {
        ReleaseNotes::Situation situation = ready;
        change(situation);
        return ReleaseNotes::shouldShowWhatsNew(notes, situation);
    };
    EXPECT_FALSE(changed([](auto& s) { s.seenVersion = QStringLiteral("1.4"); }));
    // Only equality counts: an older or a newer seen version shows the notes.
    EXPECT_TRUE(changed([](auto& s) { s.seenVersion = QStringLiteral("1.3"); }));
    EXPECT_TRUE(changed([](auto& s) { s.seenVersion = QStringLiteral("2.0"); }));
    EXPECT_FALSE(changed([](auto& s) { s.onboardingActive = true; }));
    EXPECT_FALSE(changed([](auto& s) { s.applicationActive = false; }));
    EXPECT_FALSE(changed([](auto& s) { s.feedbackWindowOpen = true; }));
    EXPECT_FALSE(changed([](auto& s) { s.mainWindowReady = false; }));
}

}  // namespace
