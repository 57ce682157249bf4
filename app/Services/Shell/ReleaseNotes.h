#pragma once
// The application's own release notes: one HTML page compiled into the program, carrying its
// version in <meta name="release-notes-version" content="...">, and the rule that shows it once per
// new version in the What's New window when the application becomes active.
//
// "releaseNotesSeenVersion" (user defaults) is the version last shown, or skipped by a new user.
// A page that is missing, unreadable or without a version turns the feature off, silently.
#include <QString>
#include <QUrl>
#include <optional>

namespace orv {

struct ReleaseNotes {
    // The page inside the program's resources.
    static constexpr const char* resourcePath = ":/release-notes/release-notes.html";

    QUrl url;
    QString version;

    bool operator==(const ReleaseNotes&) const = default;

    // The program's notes, read once per process.
    static const std::optional<ReleaseNotes>& current();
    // The notes of a page file (or resource path); none when unreadable or without a version.
    static std::optional<ReleaseNotes> read(const QString& path);
    // The first <meta name="release-notes-version" content="..."> (name written first), its content
    // trimmed of spaces and tabs; none when absent or empty.
    static std::optional<QString> versionInHTML(const QString& html);

    // What the What's New rule looks at, besides the notes.
    struct Situation {
        std::optional<QString> seenVersion;
        bool onboardingActive = false;
        bool applicationActive = false;
        bool feedbackWindowOpen = false;
        // An active main window exists, is visible and has no sheet open.
        bool mainWindowReady = false;
    };
    // Notes present, a seen version other than theirs (older, newer or none), no onboarding, the
    // application active without the feedback window, and a main window ready.
    static bool shouldShowWhatsNew(const std::optional<ReleaseNotes>& notes, const Situation& situation);
};

}  // namespace orv
