/*
 * Registers the running executable as a link handler by writing a desktop entry file. install()
 * first builds the full text, then compares it with the file on disk and writes only on a
 * difference, so it can be called at each start. Failures end in a log line and a false result.
 */
#include "app/Services/DesktopEntry.h"

#include <QDir>

#include "app/Services/LoginAgentDefinition.h"
#include "platform/AppLog.h"
#include "platform/Error.h"
#include "utils/AtomicFile.h"

namespace orv {

std::optional<QByteArray> DesktopEntry::text(const QString& executablePath) {
    // The %u is the Desktop Entry field code for a single URL, which the launcher replaces with
    // the opened link; it has to stay in the written text.
    return LoginAgentDefinition::filled(QStringLiteral("[Desktop Entry]\n"
                                                       "Type=Application\n"
                                                       "Name=Orvenna\n"
                                                       "Comment=How your apps do on the App Store\n"
                                                       "Exec=%1 %u\n"
                                                       "Terminal=false\n"
                                                       "Categories=Development;\n"
                                                       "MimeType=x-scheme-handler/orvenna;\n"
                                                       "StartupWMClass=Orvenna\n"),
                                        LoginAgentDefinition::desktopExecQuoted(executablePath));
}

QString DesktopEntry::defaultFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative value falls back to the home folder, since the XDG rules accept
    // only absolute paths.
    if (!data.startsWith(u'/')) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/applications");
}

bool DesktopEntry::install(const QString& folder, const QString& executablePath) {
    const auto entry = text(executablePath);
    if (!entry) {
        ORV_LOG(QStringLiteral("DesktopEntry: the application's path cannot be written in a desktop entry"));
        return false;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
    QFile current(path);
    // A missing or unreadable file fails to open and falls through to the write.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == *entry) return true;
    try {
        qsw::AtomicFile::write(path, *entry, {0644, QString()});
    } catch (const Error& e) {
        ORV_LOG(QStringLiteral("DesktopEntry: could not write %1: %2")
                    .arg(QString::fromLatin1(fileName), e.description()));
        return false;
    }
    return true;
}

}  // namespace orv
