#pragma once
// The Insights tab: the new-insight notification, the automatic weekly, monthly and annual reports
// (the three written together) and the insight kinds sheet with the count of hidden kinds. Every
// control saves at once from the store's current settings; the controls follow the stored settings
// each time the tab appears. Main thread only.
#include <QPointer>

#include "app/ViewControllers/Settings/SettingsContext.h"
#include "app/ViewControllers/Settings/SettingsTab.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace orv {

class InsightKindsViewController;

class InsightsSettingsViewController : public SettingsTab {
    Q_OBJECT
public:
    explicit InsightsSettingsViewController(SettingsContext& context, QWidget* parent = nullptr);

    void willAppear() override;

    QCheckBox* insightCheckbox() const { return m_insightCheckbox; }
    QCheckBox* weeklyCheckbox() const { return m_weeklyCheckbox; }
    QCheckBox* monthlyCheckbox() const { return m_monthlyCheckbox; }
    QCheckBox* annualCheckbox() const { return m_annualCheckbox; }
    QLabel* hiddenKindsNote() const { return m_hiddenKindsNote; }
    QPushButton* chooseKindsButton() const { return m_chooseKindsButton; }
    // The kinds sheet while it is open.
    InsightKindsViewController* kindsSheet() const;

    void chooseKinds();

private:
    void reportCadenceChanged();
    void refreshHiddenKindsNote();

    SettingsContext& m_context;
    QCheckBox* m_insightCheckbox;
    QCheckBox* m_weeklyCheckbox;
    QCheckBox* m_monthlyCheckbox;
    QCheckBox* m_annualCheckbox;
    QLabel* m_hiddenKindsNote;
    QPushButton* m_chooseKindsButton;
    QPointer<InsightKindsViewController> m_sheet;
};

}  // namespace orv
