#include "app/Services/Shell/DesktopEntry.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "app/Services/Agent/LoginAgentDefinition.h"
#include "platform/AppLog.h"
#include "platform/Error.h"
#include "utils/AtomicFile.h"

namespace orv {

std::optional<QByteArray> DesktopEntry::text(const QString& executablePath) {
    return LoginAgentDefinition::filled(QStringLiteral("[Desktop Entry]\n"
                                                       "Type=Application\n"
                                                       "Name=Orvenna\n"
                                                       "Comment=How your apps do on the App Store\n"
                                                       "Exec=%1 %u\n"
                                                       "Terminal=false\n"
                                                       "Categories=Development;\n"
                                                       "MimeType=x-scheme-handler/orvenna;\n"
                                                       "Icon=com.quistralworks.Orvenna\n"
                                                       "StartupWMClass=Orvenna\n"),
                                        LoginAgentDefinition::desktopExecQuoted(executablePath));
}

QString DesktopEntry::defaultDataFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(u'/')) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data;
}

namespace {

// The application's icon as the icon theme's files: the drawing itself, and a 48-pixel picture of it.
QList<std::pair<QString, QByteArray>> iconFiles() {
    QFile source(QStringLiteral(":/icons/Orvenna.svg"));
    if (!source.open(QIODevice::ReadOnly)) return {};
    const QByteArray drawing = source.readAll();
    const QString name = QString::fromLatin1(DesktopEntry::id);
    QList<std::pair<QString, QByteArray>> files{{QStringLiteral("scalable/apps/%1.svg").arg(name), drawing}};
    QImageReader reader(source.fileName());
    reader.setScaledSize(QSize(48, 48));
    const QImage picture = reader.read();
    if (picture.isNull()) return files;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, "PNG")) files.append({QStringLiteral("48x48/apps/%1.png").arg(name), png});
    return files;
}

// Writes `bytes` to `path` unless the file holds them already.
bool writeIfChanged(const QString& path, const QByteArray& bytes) {
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes) return true;
    try {
        qsw::AtomicFile::write(path, bytes, {0644, QString()});
    } catch (const Error& e) {
        ORV_LOG(QStringLiteral("DesktopEntry: could not write %1: %2")
                    .arg(QFileInfo(path).fileName(), e.description()));
        return false;
    }
    return true;
}

}  // namespace

bool DesktopEntry::install(const QString& dataFolder, const QString& executablePath) {
    const auto entry = text(executablePath);
    if (!entry) {
        ORV_LOG(QStringLiteral("DesktopEntry: the application's path cannot be written in a desktop entry"));
        return false;
    }
    const QDir data(dataFolder);
    bool written = writeIfChanged(
        data.filePath(QStringLiteral("applications/") + QString::fromLatin1(fileName)), *entry);
    for (const auto& [path, bytes] : iconFiles())
        written = writeIfChanged(data.filePath(QStringLiteral("icons/hicolor/") + path), bytes) && written;
    return written;
}

}  // namespace orv
