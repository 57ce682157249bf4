#pragma once
// The sheet in which the user chooses which apps of one App Store Connect account are tracked: the
// apps the account's key sees, each with a check box (tracked apps start checked). Save adds every
// checked app not yet tracked, removes every tracked app of the account that was unchecked,
// refreshes icons and tells the agent about the new apps. When the account's key was tested to read
// analytics but not the listing, Save first asks Apple whether reports are being made for the new
// apps and offers to activate them where they are not.
//
// 600 by 360; window-modal over the presenter's window. Keyboard: Tab moves between the list (Space
// toggles the current app's box), Select All (Ctrl+A), Cancel (Escape) and Save (Return).
//
// App Store Connect calls run on worker threads; everything else on the main thread.
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

#include "Model/ASC/ASCApp.h"
#include "Model/Accounts/Account.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "utils/CancelToken.h"

class QLabel;
class QMessageBox;
class QPushButton;
class QTableWidget;

namespace orv {

class CircularSpinner;

class AppPickerViewController : public QDialog {
    Q_OBJECT

public:
    AppPickerViewController(AccountSetupContext context, Account account,
                            std::optional<QList<ASCApp>> ascApps = std::nullopt, QWidget* parent = nullptr);
    ~AppPickerViewController() override;

    // Shows the picker window-modal over `from`'s window; it deletes itself when it closes. `onSaved`
    // runs on saved().
    static AppPickerViewController* present(const AccountSetupContext& context, const Account& account,
                                            std::optional<QList<ASCApp>> ascApps, QWidget* from,
                                            std::function<void()> onSaved = {});

    // Opens the report activation sheet for apps added with "Add and Activate…". Default: the
    // activation sheet over `presenter`.
    std::function<void(const Account&, const QStringList& appIDs, QWidget* presenter)> activateReports;

    const Account& account() const { return m_account; }
    const std::optional<QList<ASCApp>>& ascApps() const { return m_ascApps; }
    const QSet<QString>& checkedIDs() const { return m_checkedIDs; }
    void setChecked(const QString& appID, bool checked);

    QTableWidget* tableView() const { return m_table; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QMessageBox* activationAlert() const { return m_alert; }
    // The question before apps are no longer tracked, while it is open.
    QMessageBox* stopTrackingAlert() const { return m_stopAlert; }
    bool isChecking() const { return m_checking; }
    bool isLoading() const { return m_loading; }

    void selectAllApps();
    // Apps that were tracked and are unchecked now are removed with their files only after a
    // question ("Stop Tracking" / "Cancel"); Cancel leaves the sheet open as it was.
    void save();
    void cancel();

protected:
    void reject() override;
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    // Once after a committed save, once the sheet is closing.
    void saved();

private:
    void loadApps();
    void showApps();
    void updateSelectAllButton();
    // The bundle identifiers in the secondary colour of the sheet's own appearance, which is its
    // window's (onboarding's light one whatever the application's) once it is presented.
    void tintBundleIDs();
    void checkReportActivation(const QList<ASCApp>& newApps);
    void askToActivate(const QList<ASCApp>& newApps, const QStringList& off);
    void commitSave();
    void saveConfirmed();

    AccountSetupContext m_context;
    QPointer<QMessageBox> m_stopAlert;
    Account m_account;
    std::optional<QList<ASCApp>> m_ascApps;
    QSet<QString> m_checkedIDs;
    QTableWidget* m_table;
    CircularSpinner* m_spinner;
    QLabel* m_status;
    QPushButton* m_selectAll;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPointer<QMessageBox> m_alert;
    bool m_loading = false;
    bool m_checking = false;
    // Bumped by Cancel: a check that ends afterwards is ignored.
    int m_checkGeneration = 0;
    bool m_filling = false;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancelWork;
};

}  // namespace orv
