#include "app/Models/Accounts/ActivationTool.h"

#include "ActivationToolSettings.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

QString withoutControlCharacters(QString text) {
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text;
}

// The program the pasted command hands to sh: it downloads the tool ($1) to a temporary file that
// goes away on exit, refuses to run it unless its SHA-256 is $2, then runs it with the remaining
// arguments. It holds no single quote, so it can be quoted whole; what varies comes as arguments.
const char* const launcher =
    "f=$(mktemp) || exit 1; trap \"rm -f -- \\\"\\$f\\\"\" EXIT; "
    "curl -fsSL -o \"$f\" \"$1\" || exit 1; "
    "[ \"$(openssl dgst -sha256 -r \"$f\" | cut -c1-64)\" = \"$2\" ] || "
    "{ echo \"activate-reports: the download does not match the expected checksum; nothing was run.\" >&2; "
    "exit 1; }; shift 2; sh \"$f\" \"$@\"";

}  // namespace

const ActivationTool::Settings& ActivationTool::defaults() {
    static const Settings settings{
        QStringLiteral(ORV_ACTIVATION_TOOL_BASE_URL) + QStringLiteral("v1/activate-reports.sh"),
        QStringLiteral(ORV_ACTIVATION_TOOL_SHA256), QUrl(QStringLiteral(ORV_ACTIVATION_TOOL_REPOSITORY_URL)),
        // A page of the App Store Connect web site, whose address the site fixes.
        QUrl(QStringLiteral("https://appstoreconnect.apple.com/access/integrations/api"))};
    return settings;
}

QStringList ActivationTool::arguments(const QString& issuerID, const QList<App>& apps) {
    QStringList list{QStringLiteral("--issuer"), withoutControlCharacters(issuerID)};
    for (const App& app : apps) {
        const QString id = withoutControlCharacters(app.id);
        list << QStringLiteral("--app") << id + QLatin1Char('=') + withoutControlCharacters(app.name);
        if (app.newHistory) list << QStringLiteral("--new-history") << id;
    }
    return list;
}

QString ActivationTool::shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ActivationTool::activationCommand(const QString& issuerID, const QList<App>& apps,
                                          const Settings& settings) {
    QStringList parts{QStringLiteral("sh -c"), shellQuoted(QString::fromLatin1(launcher)),
                      QStringLiteral("activate-reports"), shellQuoted(settings.scriptURL),
                      shellQuoted(settings.sha256)};
    for (const QString& argument : arguments(issuerID, apps)) parts << shellQuoted(argument);
    return parts.join(QLatin1Char(' '));
}

QString ActivationTool::adminMessage(const QString& issuerID, const QList<App>& apps,
                                     const Settings& settings) {
    QStringList names;
    for (const App& app : apps) names << withoutControlCharacters(app.name);
    return QStringLiteral("Could you activate App Store Connect analytics reports for ") + joinedList(names) +
           QStringLiteral("? It needs an App Store Connect API key with the Admin role.") +
           QStringLiteral("\n\n") +
           QStringLiteral(
               "1. If you don’t have one, make an Admin key: in App Store Connect, go to Users and Access "
               "› Integrations › App Store Connect API (") +
           settings.apiKeysPageURL.toString() +
           QStringLiteral("), click +, choose the Admin role, then download the key file.") +
           QStringLiteral("\n\n") +
           QStringLiteral(
               "2. On a Mac or a Linux computer, open a terminal, paste this command, and press Return. It "
               "runs a small open-source tool that asks for your key file, shows what it will change, and "
               "asks before changing anything. Your key never leaves your computer.") +
           QStringLiteral("\n\n") + activationCommand(issuerID, apps, settings) + QStringLiteral("\n\n") +
           QStringLiteral("You can review the tool first: ") + settings.repositoryURL.toString();
}

}  // namespace orv
