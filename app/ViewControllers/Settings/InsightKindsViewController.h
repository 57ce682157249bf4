#pragma once
// The sheet that chooses which insight kinds are shown: every titled kind with a checkbox (on while
// shown), a search over titles and category titles, "Show All" and "Done". Each toggle saves
// hiddenInsightKinds at once and posts dataStoreInsightsDidChange, so open insight lists follow;
// Done, Return and Escape only close it (nothing is undone). closed() is reported once, after it closed.
//
// A window-modal dialog over the settings window, deleted when closed. Main thread only.
#include <QDialog>

#include "app/Models/Settings/SettingsRules.h"
#include "app/ViewControllers/Settings/SettingsContext.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orv {

class InsightKindsViewController : public QDialog {
    Q_OBJECT
public:
    InsightKindsViewController(SettingsContext& context, QWidget* parent);

    QLineEdit* searchField() const { return m_searchField; }
    QTableWidget* tableView() const { return m_tableView; }
    QPushButton* showAllButton() const { return m_showAllButton; }
    QPushButton* doneButton() const { return m_doneButton; }
    const QList<SettingsRules::KindRow>& visibleKinds() const { return m_visibleKinds; }

    void searchChanged();
    void showAll();

Q_SIGNALS:
    // Once, after the sheet closed.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void reload();
    void setKindVisible(int row, bool visible);
    void updateShowAll();

    SettingsContext& m_context;
    QList<SettingsRules::KindRow> m_visibleKinds;
    QLineEdit* m_searchField;
    QTableWidget* m_tableView;
    QPushButton* m_showAllButton;
    QPushButton* m_doneButton;
    bool m_closed = false;
};

}  // namespace orv
