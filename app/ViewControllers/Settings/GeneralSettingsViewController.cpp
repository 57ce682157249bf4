/*
 * Builds the General page once, fills its controls from the store and the defaults, and then
 * connects them, so a user action is what triggers a write. Settings of the config go through the
 * context's changeSettings, while the appearance and the table events go to the defaults instead.
 * Launch at login has a path of its own: the context's function does the change and the box is
 * then set again from the store. Between willAppear and willDisappear one connection keeps that
 * box in step with the agent.
 */
#include "app/ViewControllers/Settings/GeneralSettingsViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "Services/Storage/DataStore.h"
#include "app/Models/Common/Appearance.h"
#include "app/Models/Dashboard/EventsInTablesPreference.h"
#include "app/Models/Settings/SettingsRules.h"
#include "app/ViewControllers/Settings/NotificationPermission.h"
#include "app/Views/Settings/SettingsSections.h"
#include "utils/UserDefaults.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Called from the constructor's initializer list with the tab as parent, so the tab owns the box
// from the start. The title doubles as the name that screen readers announce.
QCheckBox* checkbox(const QString& title, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setAccessibleName(title);
    return box;
}

}  // namespace

GeneralSettingsViewController::GeneralSettingsViewController(SettingsContext& context, QWidget* parent)
    : SettingsTab(parent),
      m_context(context),
      m_popup(new QComboBox(this)),
      m_appearancePopup(new QComboBox(this)),
      m_tableEventsCheckbox(checkbox(QStringLiteral("Show events in tables"), this)),
      m_notifyCheckbox(checkbox(QStringLiteral("Notify when new data arrives"), this)),
      m_notifyReviewsCheckbox(checkbox(QStringLiteral("Notify when new reviews arrive"), this)),
      m_autoVersionEventsCheckbox(checkbox(QStringLiteral("Import App Version Events Automatically"), this)),
      m_launchAtLoginCheckbox(checkbox(QStringLiteral("Launch the background agent at login"), this)),
      m_menuExtraCheckbox(checkbox(QStringLiteral("Show Orvenna in the system tray"), this)),
      m_updateCheckbox(checkbox(QStringLiteral("Automatically check for updates"), this)),
      m_checkForUpdatesButton(new QPushButton(QStringLiteral("Check Now…"), this)) {
    // The page is assembled from top to bottom, so the order of the calls below is the order on
    // screen.
    QVBoxLayout* column = SettingsSections::makePage(this);

    auto* updates = new QHBoxLayout;
    updates->setSpacing(8);
    updates->addWidget(m_updateCheckbox);
    updates->addStretch(1);
    updates->addWidget(m_checkForUpdatesButton);
    column->addLayout(updates);
    // This build has no updater: the row stays off and disabled.
    m_updateCheckbox->setChecked(false);
    // A disabled check box can't be clicked, which is why neither this box nor the button is
    // connected to anything below.
    m_updateCheckbox->setEnabled(false);
    m_checkForUpdatesButton->setEnabled(false);
    m_checkForUpdatesButton->setAccessibleName(QStringLiteral("Check Now"));

    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Appearance"), this));
    QVBoxLayout* appearance = SettingsSections::addGroup(column, 5);
    // The position of each entry is also its numeric AppearancePreference value: the stored value
    // is cast to an index further down, and appearanceChanged casts the index back. Reordering the
    // entries would store the wrong choice.
    m_appearancePopup->addItems({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")});
    m_appearancePopup->setFixedWidth(210);
    m_appearancePopup->setAccessibleName(QStringLiteral("Appearance"));
    appearance->addWidget(m_appearancePopup);
    // The layout still adds its own spacing once between the two widgets, so the spacer supplies
    // only the rest of the 12 pixels. With a spacing of 5 the spacer is 7.
    appearance->addSpacing(12 - appearance->spacing());
    appearance->addWidget(m_tableEventsCheckbox);

    column->addWidget(SettingsSections::makeSeparator(this));
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Data collection"), this));
    QVBoxLayout* data = SettingsSections::addGroup(column, 5);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->setSpacing(10);
    auto* intervalLabel = qsw::plainLabel(QStringLiteral("&Refresh analytics:"), this);
    // The mnemonic in the label's text moves the focus to its buddy, here the combo box.
    intervalLabel->setBuddy(m_popup);
    // Entries are added in list order, so an index in the popup is also an index into
    // refreshIntervals(), which intervalChanged relies on.
    for (const SettingsRules::RefreshInterval& interval : SettingsRules::refreshIntervals())
        m_popup->addItem(interval.label);
    m_popup->setFixedWidth(210);
    m_popup->setAccessibleName(QStringLiteral("Refresh analytics"));
    intervalRow->addWidget(intervalLabel);
    intervalRow->addWidget(m_popup);
    intervalRow->addStretch(1);
    data->addLayout(intervalRow);
    data->addSpacing(12 - data->spacing());
    data->addWidget(m_notifyCheckbox);
    data->addWidget(m_notifyReviewsCheckbox);
    data->addSpacing(12 - data->spacing());
    data->addWidget(m_autoVersionEventsCheckbox);
    QLabel* versionNote = SettingsSections::makeNoteLabel(
        QStringLiteral("Adds each App Store release to the app’s timeline as a version event."), this);
    versionNote->setContentsMargins(0, 0, SettingsSections::indent, 0);
    data->addWidget(versionNote);

    column->addWidget(SettingsSections::makeSeparator(this));
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Background agent"), this));
    QVBoxLayout* agent = SettingsSections::addGroup(column, 5, 0);
    agent->addWidget(m_launchAtLoginCheckbox);
    agent->addWidget(m_menuExtraCheckbox);
    // Takes up the height left over, which keeps the groups together at the top of a tall window.
    column->addStretch(1);

    // The controls show what is stored when the tab is built; later only launch at login follows.
    const SyncSettings& settings = m_context.store.settings();
    m_popup->setCurrentIndex(SettingsRules::refreshIntervalIndex(settings.refreshIntervalSeconds));
    m_appearancePopup->setCurrentIndex(int(AppearancePreference::stored(m_context.defaults)));
    m_tableEventsCheckbox->setChecked(EventsInTablesPreference::showEventsInTables(m_context.defaults));
    m_notifyCheckbox->setChecked(settings.notifyOnNewData);
    m_notifyReviewsCheckbox->setChecked(settings.notifyOnNewReviews);
    m_autoVersionEventsCheckbox->setChecked(settings.autoImportVersionEvents);
    m_launchAtLoginCheckbox->setChecked(settings.launchAgentAtLogin);
    m_menuExtraCheckbox->setChecked(settings.showMenuExtra);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // showing a stored value never saves it again. It also fires when the current entry is picked
    // again.
    connect(m_popup, &QComboBox::activated, this, &GeneralSettingsViewController::intervalChanged);
    connect(m_appearancePopup, &QComboBox::activated, this,
            &GeneralSettingsViewController::appearanceChanged);
    connect(m_tableEventsCheckbox, &QCheckBox::clicked, this, [this](bool on) {
        EventsInTablesPreference::setShowEventsInTables(on, m_context.uiState, m_context.defaults);
    });
    // Like activated above, clicked is not emitted by setChecked. Permission is requested only on
    // switching on, after the setting has been handed over; switching off just stores false.
    connect(m_notifyCheckbox, &QCheckBox::clicked, this, [this](bool on) {
        m_context.changeSettings([on](SyncSettings& s) { s.notifyOnNewData = on; });
        if (on) NotificationPermission::request(m_context, this);
    });
    connect(m_notifyReviewsCheckbox, &QCheckBox::clicked, this, [this](bool on) {
        m_context.changeSettings([on](SyncSettings& s) { s.notifyOnNewReviews = on; });
        if (on) NotificationPermission::request(m_context, this);
    });
    connect(m_autoVersionEventsCheckbox, &QCheckBox::clicked, this, [this](bool on) {
        m_context.changeSettings([on](SyncSettings& s) { s.autoImportVersionEvents = on; });
    });
    connect(m_launchAtLoginCheckbox, &QCheckBox::clicked, this, [this](bool on) {
        // The function may be empty. The box is then put back to the stored value: with false
        // stored, a tick disappears again at once. The same happens whenever the call leaves the
        // stored setting as it was.
        if (m_context.setLaunchAgentAtLogin) m_context.setLaunchAgentAtLogin(on);
        updateAgentStatus();
    });
    connect(m_menuExtraCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { m_context.changeSettings([on](SyncSettings& s) { s.showMenuExtra = on; }); });
}

// Drops the connection while the members still exist, so that a late availability signal can't run
// updateAgentStatus on a half-destroyed tab.
GeneralSettingsViewController::~GeneralSettingsViewController() {
    willDisappear();
}

// The box is brought up to date on every call, but the connection is made only if none is held. A
// second one would overwrite the handle, and willDisappear could then no longer end the first.
void GeneralSettingsViewController::willAppear() {
    updateAgentStatus();
    if (m_availabilityConnection || !m_context.observeAgentAvailability) return;
    m_availabilityConnection = m_context.observeAgentAvailability(this, [this] { updateAgentStatus(); });
}

// May be called repeatedly, as the destructor does after a normal disappearance; without a
// connection it does nothing. The empty handle lets the next willAppear connect anew.
void GeneralSettingsViewController::willDisappear() {
    if (!m_availabilityConnection) return;
    disconnect(m_availabilityConnection);
    m_availabilityConnection = {};
}

// Reads the store rather than the agent. Setting the box here doesn't emit clicked, so it can't
// start another change of the setting.
void GeneralSettingsViewController::updateAgentStatus() {
    m_launchAtLoginCheckbox->setChecked(m_context.store.settings().launchAgentAtLogin);
}

// Turns the popup's index into seconds. An index outside the list, such as the -1 of an empty
// selection, is ignored. The lambda carries its own copy of the number.
void GeneralSettingsViewController::intervalChanged(int index) {
    const QList<SettingsRules::RefreshInterval>& intervals = SettingsRules::refreshIntervals();
    if (index < 0 || index >= intervals.size()) return;
    const double seconds = intervals.at(index).seconds;
    m_context.changeSettings([seconds](SyncSettings& s) { s.refreshIntervalSeconds = seconds; });
}

// The bounds match the three popup entries, so the cast gets 0, 1 or 2; a fourth entry needs a
// higher limit here. The value is stored before the signal goes out, so a slot that reads the
// defaults already finds the new choice.
void GeneralSettingsViewController::appearanceChanged(int index) {
    if (index < 0 || index > 2) return;
    const AppearancePreference choice(static_cast<AppearancePreference::Value>(index));
    m_context.defaults.setValue(QLatin1String(AppearancePreference::defaultsKey), choice.rawValue());
    Q_EMIT appearancePreferenceChanged();
}

}  // namespace orv
