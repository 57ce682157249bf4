/*
 * Sends the request with the tab as its owner; a denied answer raises the alert, whose button 0
 * opens the desktop's notification settings.
 */
#include "app/ViewControllers/Settings/NotificationPermission.h"

#include <QPointer>
#include <QWidget>

#include "app/ViewControllers/Settings/SettingsContext.h"
#include "utils/ui/Alert.h"

namespace orv {

void NotificationPermission::request(const SettingsContext& context, QWidget* tab) {
    if (!context.requestNotificationAuthorization) return;
    // The answer comes later, when the tab may be gone; the guarded pointer then reads null and
    // the callback returns before touching the window.
    QPointer<QWidget> owner(tab);
    // Copied so that the callbacks need no reference to `context` after this call returns. It may
    // be empty, hence the test at the button.
    std::function<void()> openSettings = context.openNotificationSettings;
    context.requestNotificationAuthorization(tab, [owner, openSettings](bool denied) {
        if (!denied || !owner) return;
        qsw::Alert alert = qsw::Alert::confirmation(
            qsw::Alert::Icon::information, QStringLiteral("Notifications are turned off"),
            QStringLiteral("Orvenna can’t show notifications until you allow them for Orvenna Agent in "
                           "your desktop’s settings, under Notifications."),
            QStringLiteral("Open Notification Settings"));
        alert.objectName = QStringLiteral("NotificationsOffAlert");
        qsw::showAlert(alert, owner->window(), owner, [openSettings](int button) {
            if (button == 0 && openSettings) openSettings();
        });
    });
}

}  // namespace orv
