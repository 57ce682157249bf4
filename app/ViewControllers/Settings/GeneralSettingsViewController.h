#pragma once
// The General tab: update checks (off and disabled: this build has no updater), appearance, table
// events, the refresh interval, new-data and new-review notifications, version events, the agent's
// launch at login and its tray icon. Every control saves at once: the settings of config.json start
// from the store's current copy each time, so changes made elsewhere are never overwritten.
//
// Main thread only.
#include <QUuid>

#include "app/ViewControllers/Settings/SettingsContext.h"
#include "app/ViewControllers/Settings/SettingsTab.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace orv {

class GeneralSettingsViewController : public SettingsTab {
    Q_OBJECT
public:
    explicit GeneralSettingsViewController(SettingsContext& context, QWidget* parent = nullptr);
    ~GeneralSettingsViewController() override;

    void willAppear() override;
    void willDisappear() override;

    QComboBox* intervalPopup() const { return m_popup; }
    QComboBox* appearancePopup() const { return m_appearancePopup; }
    QCheckBox* tableEventsCheckbox() const { return m_tableEventsCheckbox; }
    QCheckBox* notifyCheckbox() const { return m_notifyCheckbox; }
    QCheckBox* notifyReviewsCheckbox() const { return m_notifyReviewsCheckbox; }
    QCheckBox* autoVersionEventsCheckbox() const { return m_autoVersionEventsCheckbox; }
    QCheckBox* launchAtLoginCheckbox() const { return m_launchAtLoginCheckbox; }
    QCheckBox* menuExtraCheckbox() const { return m_menuExtraCheckbox; }
    QCheckBox* updateCheckbox() const { return m_updateCheckbox; }
    QPushButton* checkForUpdatesButton() const { return m_checkForUpdatesButton; }

Q_SIGNALS:
    // The appearance stored under "appearancePreference" changed; the owner applies it.
    void appearancePreferenceChanged();

private:
    void intervalChanged(int index);
    void appearanceChanged(int index);
    void updateAgentStatus();

    SettingsContext& m_context;
    QComboBox* m_popup;
    QComboBox* m_appearancePopup;
    QCheckBox* m_tableEventsCheckbox;
    QCheckBox* m_notifyCheckbox;
    QCheckBox* m_notifyReviewsCheckbox;
    QCheckBox* m_autoVersionEventsCheckbox;
    QCheckBox* m_launchAtLoginCheckbox;
    QCheckBox* m_menuExtraCheckbox;
    QCheckBox* m_updateCheckbox;
    QPushButton* m_checkForUpdatesButton;
    QMetaObject::Connection m_availabilityConnection;
};

}  // namespace orv
