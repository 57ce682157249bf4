// The start-up check of where the programs run from: only a place inside the download folder asks,
// and the answer decides whether start-up goes on.
#include <gtest/gtest.h>

#include "app/Services/Shell/InstallLocation.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

using orv::InstallLocation;

// One simulated start-up: an environment whose callbacks record what the check does instead of
// showing a dialog, opening a file manager or ending the process. Tests set the paths, call run()
// and then read the records.
struct Launch {
    InstallLocation::Environment environment;
    QList<InstallLocation::Alert> asked;
    QStringList revealed;
    int terminations = 0;
    // The answer given to the alert. It is read when the question is asked, so a test may set it
    // after construction.
    bool quits = false;

    // The callbacks capture this, so they write to the object they were made in. A Launch is
    // therefore used in place and not copied.
    Launch(const QString& bundle, const QString& downloads = QStringLiteral("/home/ann/Downloads")) {
        environment.bundlePath = bundle;
        environment.downloadsPath = downloads;
        environment.homePath = QStringLiteral("/home/ann");
        environment.ask = [this](const InstallLocation::Alert& alert, std::function<void(bool)> answered) {
            // The alert is kept first, then answered before ask returns, so run() already has its
            // result when runIfNeeded comes back.
            asked.append(alert);
            answered(quits);
        };
        environment.reveal = [this](const QString& path) { revealed.append(path); };
        environment.terminate = [this] { ++terminations; };
    }

    // Whether start-up went on (absent while it waits for an answer).
    std::optional<bool> run() {
        // Starts absent, so a callback that was never called can be told from one that said false.
        std::optional<bool> goesOn;
        InstallLocation::runIfNeeded(environment, [&](bool goOn) { goesOn = goOn; });
        return goesOn;
    }
};

TEST(InstallLocationTest, OnlyTheDownloadFolderAsks) {
    // Each row holds the bundle, the download folder and the expected original path. Downloads2
    // shares only a name prefix with the folder and must not count, a trailing slash on the folder
    // must not matter, and a bundle that is the folder itself is reported as the Orvenna entry
    // within it.
    const std::vector<std::tuple<const char*, const char*, std::optional<const char*>>> cases = {
        {"/opt/orvenna", "/home/ann/Downloads", std::nullopt},
        {"/home/ann/.local/lib/orvenna", "/home/ann/Downloads", std::nullopt},
        {"/home/ann/Downloads2/orvenna", "/home/ann/Downloads", std::nullopt},
        {"/home/ann/Downloads/orvenna-1.0", "/home/ann/Downloads", "/home/ann/Downloads/orvenna-1.0"},
        {"/home/ann/Downloads/tools/orvenna", "/home/ann/Downloads/", "/home/ann/Downloads/tools/orvenna"},
        {"/home/ann/Downloads", "/home/ann/Downloads", "/home/ann/Downloads/Orvenna"},
        // A download folder that is the home folder would make every place count.
        {"/home/ann/orvenna", "/home/ann", std::nullopt},
    };
    for (const auto& [bundle, downloads, original] : cases) {
        // The home folder is fixed at /home/ann, which is what makes the last row's download
        // folder equal to it.
        Launch run(QString::fromLatin1(bundle), QString::fromLatin1(downloads));
        const auto placement = InstallLocation::placement(run.environment);
        // Stops the test on a mismatch, so the placement read below is known to exist.
        ASSERT_EQ(placement.has_value(), original.has_value()) << bundle;
        if (original) {
            EXPECT_EQ(placement->originalPath, QString::fromLatin1(*original)) << bundle;
        }
    }
}

TEST(InstallLocationTest, TheAnswerDecidesStartUp) {
    orvtest::LogCapture log;
    Launch outside(QStringLiteral("/opt/orvenna"));
    EXPECT_EQ(outside.run(), true);
    EXPECT_TRUE(outside.asked.isEmpty());
    // Has to come before the next launch, which writes such a line into the same capture.
    EXPECT_FALSE(log.text().contains(QStringLiteral("InstallLocation:")));

    Launch carryOn(QStringLiteral("/home/ann/Downloads/orvenna-1.0"));
    EXPECT_EQ(carryOn.run(), true);
    ASSERT_EQ(carryOn.asked.size(), 1);
    const InstallLocation::Alert& alert = carryOn.asked.first();
    EXPECT_EQ(alert.message, QStringLiteral("Move Orvenna out of your Downloads folder"));
    EXPECT_TRUE(
        alert.informativeText.startsWith(QStringLiteral("Orvenna can’t update reliably from Downloads. ")));
    EXPECT_EQ(alert.quitButton, QStringLiteral("Quit and Show in File Manager"));
    EXPECT_EQ(alert.continueButton, QStringLiteral("Continue Anyway"));
    EXPECT_EQ(carryOn.terminations, 0);
    EXPECT_TRUE(
        log.text().contains(QStringLiteral("InstallLocation: running from /home/ann/Downloads/orvenna-1.0")));

    Launch quit(QStringLiteral("/home/ann/Downloads/orvenna-1.0"));
    quit.quits = true;
    // Quitting reports false to the caller, and also shows the original path and asks for
    // termination exactly once.
    EXPECT_EQ(quit.run(), false);
    EXPECT_EQ(quit.revealed, QStringList{QStringLiteral("/home/ann/Downloads/orvenna-1.0")});
    EXPECT_EQ(quit.terminations, 1);

    // Without an original path there is nothing to show, so the text names no folder and the
    // button only quits.
    const InstallLocation::Alert unknown = InstallLocation::alert({std::nullopt});
    EXPECT_TRUE(unknown.informativeText.startsWith(
        QStringLiteral("Orvenna can’t update reliably from where it was downloaded. ")));
    EXPECT_EQ(unknown.quitButton, QStringLiteral("Quit"));
}

}  // namespace
