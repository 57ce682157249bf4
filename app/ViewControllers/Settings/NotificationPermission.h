#pragma once
// What the General and Insights tabs do after a notification setting was turned on: ask the agent
// for permission and, when it answers that notifications are denied, say so in the alert
// "Notifications are turned off" over the tab's window. No answer shows nothing; the setting stays
// saved either way. Main thread.
class QWidget;

namespace orv {

struct SettingsContext;

class NotificationPermission {
public:
    NotificationPermission() = delete;
    static void request(const SettingsContext& context, QWidget* tab);
};

}  // namespace orv
