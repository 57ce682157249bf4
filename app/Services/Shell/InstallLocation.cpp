#include "app/Services/Shell/InstallLocation.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "platform/AppLog.h"
#include "platform/ProgramBundle.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// The folder itself counts: the programs may lie straight in Downloads.
bool isWithin(const QString& path, const QString& folder) {
    return !folder.isEmpty() && (path + u'/').startsWith(folder + u'/');
}

// Shows an item selected in the desktop's file manager (org.freedesktop.FileManager1), else opens the
// folder that holds it.
void revealInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (answer.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

InstallLocation::Environment InstallLocation::standardEnvironment() {
    Environment environment;
    environment.bundlePath = ProgramBundle::bundleDirectory();
    environment.downloadsPath = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    environment.homePath = QDir::homePath();
    environment.ask = [](const Alert& alert, std::function<void(bool)> answered) {
        qsw::Alert question =
            qsw::Alert::notice(qsw::Alert::Icon::information, alert.message, alert.informativeText);
        question.buttons = {{alert.quitButton, qsw::Alert::Button::Role::accept},
                            {alert.continueButton, qsw::Alert::Button::Role::reject}};
        question.defaultButton = 0;
        question.escapeButton = 1;
        // No window exists yet: the box itself bounds the answer's life.
        qsw::showAlert(question, nullptr, nullptr,
                       [answered = std::move(answered)](int button) { answered(button == 0); });
    };
    environment.reveal = revealInFileManager;
    environment.terminate = [] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return environment;
}

std::optional<InstallLocation::Placement> InstallLocation::placement(const Environment& environment) {
    if (environment.downloadsPath.isEmpty() || environment.bundlePath.isEmpty()) return std::nullopt;
    const QString downloads = cleanAbsolute(environment.downloadsPath);
    if (downloads == cleanAbsolute(environment.homePath) || downloads == QStringLiteral("/"))
        return std::nullopt;
    const QString bundle = cleanAbsolute(environment.bundlePath);
    // The bundle path is resolved; the download folder may be reached through a link.
    const QString resolvedDownloads = QFileInfo(downloads).canonicalFilePath();
    if (!isWithin(bundle, downloads) && !isWithin(bundle, resolvedDownloads)) return std::nullopt;
    // Programs straight in the download folder: the application itself is what the user moves.
    if (bundle == downloads || bundle == resolvedDownloads)
        return Placement{bundle + u'/' + QString::fromLatin1(ProgramBundle::applicationName)};
    return Placement{bundle};
}

InstallLocation::Alert InstallLocation::alert(const Placement& placement) {
    Alert alert;
    alert.message = QStringLiteral("Move Orvenna out of your Downloads folder");
    const QString moveAdvice = QStringLiteral(
        "Quit, move the Orvenna folder to where your programs live (such as /opt or ~/.local/lib), and "
        "open it from there.");
    if (placement.originalPath) {
        const QString folder = QFileInfo(QFileInfo(*placement.originalPath).absolutePath()).fileName();
        alert.informativeText = QStringLiteral("Orvenna can’t update reliably from ") + folder +
                                QStringLiteral(". ") + moveAdvice;
        alert.quitButton = QStringLiteral("Quit and Show in File Manager");
    } else {
        alert.informativeText =
            QStringLiteral("Orvenna can’t update reliably from where it was downloaded. ") + moveAdvice;
        alert.quitButton = QStringLiteral("Quit");
    }
    alert.continueButton = QStringLiteral("Continue Anyway");
    return alert;
}

void InstallLocation::runIfNeeded(const Environment& environment, std::function<void(bool goOn)> proceed) {
    const std::optional<Placement> found = placement(environment);
    if (!found) {
        proceed(true);
        return;
    }
    ORV_LOG(QStringLiteral("InstallLocation: running from ") +
            found->originalPath.value_or(environment.bundlePath));
    environment.ask(alert(*found), [environment, found, proceed = std::move(proceed)](bool quit) {
        if (quit) {
            if (found->originalPath && environment.reveal) environment.reveal(*found->originalPath);
            if (environment.terminate) environment.terminate();
        }
        proceed(!quit);
    });
}

}  // namespace orv
