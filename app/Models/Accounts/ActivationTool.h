#pragma once
// The texts of the two ways of activating analytics reports that keep the Admin key away from the
// application: the one-line command that runs our activation tool in a terminal, and a message for
// an Admin of the team that explains how to make a key and holds the same command.
//
// The tool is resources/tools/activate-reports.sh, published at a revision ("v1") under the build
// setting ORVENNA_ACTIVATION_TOOL_BASE_URL. The command downloads it to a temporary file, compares
// its SHA-256 with the value built into the application from the repository's copy, and only then
// runs it; every argument is single-quoted and stripped of control characters, so no app name or
// issuer can change what the command does.
//
// Pure; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orv {

class ActivationTool {
public:
    ActivationTool() = delete;

    // One app handed to the tool.
    struct App {
        QString id;
        QString name;
        // A new ONE_TIME_SNAPSHOT request is wanted although one exists.
        bool newHistory = false;
        bool operator==(const App&) const = default;
    };

    // Where the tool lives and what it must hash to; defaults() are the build's settings.
    struct Settings {
        QString scriptURL;
        // Lower-case hex.
        QString sha256;
        QUrl repositoryURL;
        QUrl apiKeysPageURL;
    };
    static const Settings& defaults();

    // "--issuer" <issuer>, then per app "--app" "<id>=<name>" and, for new history, "--new-history"
    // <id>. Control characters are removed from every value.
    static QStringList arguments(const QString& issuerID, const QList<App>& apps);
    // `text` in single quotes, each ' inside written as '\''.
    static QString shellQuoted(const QString& text);
    static QString activationCommand(const QString& issuerID, const QList<App>& apps,
                                     const Settings& settings = defaults());
    static QString adminMessage(const QString& issuerID, const QList<App>& apps,
                                const Settings& settings = defaults());
};

}  // namespace orv
