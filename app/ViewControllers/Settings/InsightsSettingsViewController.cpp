/*
 * Lays the notification, report and insight-kind controls out in one column and ties them to the
 * settings. Values come in through willAppear, which copies the stored settings into the boxes,
 * and go out through changeSettings when the user clicks. The boxes listen to clicked, which
 * setChecked does not emit, so filling them writes nothing back. The kinds sheet works on the same
 * context by itself; this tab hears of its closing and then reads the note again.
 */
#include "app/ViewControllers/Settings/InsightsSettingsViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "Services/Storage/DataStore.h"
#include "app/Models/Settings/SettingsRules.h"
#include "app/ViewControllers/Settings/InsightKindsViewController.h"
#include "app/ViewControllers/Settings/NotificationPermission.h"
#include "app/Views/Settings/SettingsSections.h"

namespace orv {

// Null before the first opening and again once the sheet is deleted, as the QPointer clears
// itself. It is defined here because turning the QPointer into a plain pointer needs the full
// class.
InsightKindsViewController* InsightsSettingsViewController::kindsSheet() const {
    return m_sheet;
}

InsightsSettingsViewController::InsightsSettingsViewController(SettingsContext& context, QWidget* parent)
    : SettingsTab(parent),
      m_context(context),
      m_insightCheckbox(new QCheckBox(QStringLiteral("Notify when a new insight is found"), this)),
      m_weeklyCheckbox(new QCheckBox(QStringLiteral("Weekly"), this)),
      m_monthlyCheckbox(new QCheckBox(QStringLiteral("Monthly"), this)),
      m_annualCheckbox(new QCheckBox(QStringLiteral("Annually"), this)),
      m_hiddenKindsNote(SettingsSections::makeNoteLabel(QString(), this)),
      m_chooseKindsButton(new QPushButton(QStringLiteral("Choose Insights to Show…"), this)) {
    QVBoxLayout* column = SettingsSections::makePage(this);
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Notifications"), this));
    QVBoxLayout* notifications = SettingsSections::addGroup(column, 4);
    notifications->addWidget(m_insightCheckbox);
    notifications->addWidget(SettingsSections::makeNoteLabel(
        QStringLiteral("Orvenna can alert you when it finds a new problem, opportunity, or milestone."),
        this));
    column->addWidget(SettingsSections::makeSeparator(this));
    // addSpacing comes on top of the column's own spacing, so that is taken off first: a wanted
    // gap of 20 with a spacing of 8 would add 12.
    column->addSpacing(SettingsSections::afterGroup - column->spacing());

    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Automatic reports"), this));
    QVBoxLayout* reports = SettingsSections::addGroup(column, 10);
    reports->addWidget(SettingsSections::makeNoteLabel(
        QStringLiteral("Create a weekly, monthly, or annual report after the time period’s data arrives. "
                       "Reports appear as cards in Insights."),
        this));
    auto* cadences = new QVBoxLayout;
    cadences->setSpacing(6);
    // "Weekly" alone says little to a screen reader, so the spoken name becomes "Weekly reports".
    for (QCheckBox* box : {m_weeklyCheckbox, m_monthlyCheckbox, m_annualCheckbox}) {
        box->setAccessibleName(box->text() + QStringLiteral(" reports"));
        cadences->addWidget(box);
        connect(box, &QCheckBox::clicked, this, &InsightsSettingsViewController::reportCadenceChanged);
    }
    reports->addLayout(cadences);
    column->addWidget(SettingsSections::makeSeparator(this));
    column->addSpacing(SettingsSections::afterGroup - column->spacing());

    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(10);
    kinds->addWidget(m_chooseKindsButton);
    kinds->addWidget(m_hiddenKindsNote, 1);
    column->addLayout(kinds);
    column->addStretch(1);

    m_insightCheckbox->setAccessibleName(m_insightCheckbox->text());
    m_chooseKindsButton->setAccessibleName(QStringLiteral("Choose Insights to Show"));
    m_hiddenKindsNote->setAccessibleName(QStringLiteral("Hidden insight kinds"));
    // The choice is stored first; the permission is asked for only when the box goes on.
    connect(m_insightCheckbox, &QCheckBox::clicked, this, [this](bool on) {
        m_context.changeSettings([on](SyncSettings& settings) { settings.notifyOnNewInsight = on; });
        if (on) NotificationPermission::request(m_context, this);
    });
    connect(m_chooseKindsButton, &QPushButton::clicked, this, &InsightsSettingsViewController::chooseKinds);
    willAppear();
}

void InsightsSettingsViewController::willAppear() {
    const SyncSettings& settings = m_context.store.settings();
    m_insightCheckbox->setChecked(settings.notifyOnNewInsight);
    m_weeklyCheckbox->setChecked(settings.weeklyReports);
    m_monthlyCheckbox->setChecked(settings.monthlyReports);
    m_annualCheckbox->setChecked(settings.annualReports);
    refreshHiddenKindsNote();
}

// Reads all three boxes whichever was clicked, and stores them in one change. With Weekly on and
// the others off, a click on Monthly stores true, true, false.
void InsightsSettingsViewController::reportCadenceChanged() {
    const bool weekly = m_weeklyCheckbox->isChecked();
    const bool monthly = m_monthlyCheckbox->isChecked();
    const bool annual = m_annualCheckbox->isChecked();
    m_context.changeSettings([=](SyncSettings& settings) {
        settings.weeklyReports = weekly;
        settings.monthlyReports = monthly;
        settings.annualReports = annual;
    });
}

// Without a note the label is emptied and hidden.
void InsightsSettingsViewController::refreshHiddenKindsNote() {
    const std::optional<QString> note = SettingsRules::hiddenKindsNote(m_context.store.settings());
    m_hiddenKindsNote->setText(note.value_or(QString()));
    m_hiddenKindsNote->setVisible(note.has_value());
}

// A second call while the sheet exists does nothing. open() returns at once, so the note cannot be
// refreshed after it; the closed signal does that.
void InsightsSettingsViewController::chooseKinds() {
    if (m_sheet) return;
    m_sheet = new InsightKindsViewController(m_context, window());
    connect(m_sheet, &InsightKindsViewController::closed, this,
            &InsightsSettingsViewController::refreshHiddenKindsNote);
    m_sheet->open();
}

}  // namespace orv
