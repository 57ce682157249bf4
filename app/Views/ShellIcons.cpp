#include "app/Views/ShellIcons.h"

#include <QHash>

namespace orv {

QIcon ShellIcons::icon(const QString& symbolName) {
    // The desktop's icon theme names of the symbols (Adwaita is installed as the fallback theme).
    static const QHash<QString, QString> themeNames{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("message"), QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-symbolic")},
    };
    const QString name = themeNames.value(symbolName, symbolName);
    return QIcon::fromTheme(name, QIcon::fromTheme(QString(name).remove(QStringLiteral("-symbolic"))));
}

}  // namespace orv
