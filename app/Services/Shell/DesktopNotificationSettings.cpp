#include "app/Services/Shell/DesktopNotificationSettings.h"

#include <QStandardPaths>
#include <QStringList>

#include "platform/ChildProcess.h"

namespace orv {

bool DesktopNotificationSettings::open() {
    const QList<QStringList> commands{
        {QStringLiteral("gnome-control-center"), QStringLiteral("notifications")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")}};
    for (const QStringList& command : commands) {
        const QString program = QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty() && ChildProcess::startDetached(program, command.mid(1))) return true;
    }
    return false;
}

}  // namespace orv
