#pragma once
// The desktop's own page of notification settings: GNOME's Settings, else KDE's System Settings,
// whichever is installed (looked up on PATH), started detached. Onboarding's and Settings' "Open
// Notification Settings" both open it.
//
// Main thread.

namespace orv {

class DesktopNotificationSettings {
public:
    DesktopNotificationSettings() = delete;

    // False when neither program could be started; nothing else happens then.
    static bool open();
};

}  // namespace orv
