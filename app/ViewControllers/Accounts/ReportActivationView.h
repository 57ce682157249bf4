#pragma once
// The sheet that shows which of an account's apps still need their analytics reports activated and
// walks the user through one of three ways: an Admin key file used once by the application, a
// terminal command that runs our open-source tool (the key never reaches the application), or a
// message for an Admin. Checking, activating and copying are the model's; the sheet shows its state,
// offers the controls its phase allows, and hands the user's actions to it.
//
// Opened by the app picker ("Add and Activate…") and, later, the dashboard's notice. Done is the only
// control that closes it (Escape presses Done; Return the primary button).
//
// Main thread only.
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/Models/Accounts/ReportActivationModel.h"
#include "app/Services/Common/TaskClock.h"
#include "app/Views/Common/SetupSheet.h"

class QUrl;

namespace orv {

struct AccountSetupContext;
class CircularSpinner;
class RoleLabel;
class SetupChoiceCard;

class ReportActivationView : public SetupSheet {
    Q_OBJECT

public:
    enum class Page { choose, steps };
    enum class Method { adminKey, terminal, askAdmin };
    static QList<Method> allMethods() { return {Method::adminKey, Method::terminal, Method::askAdmin}; }
    static QString title(Method method);

    struct Environment {
        std::function<void(const QUrl&)> openURL;
        // Asks for the Admin key file; its path, or nothing when cancelled. Default: a file dialog.
        std::function<std::optional<QString>(QWidget* parent)> chooseFile;
        // The app's icon, when there is one.
        std::function<QImage(const QString& appID)> icon;
        // For the 2-second "Copied" state. Default: TaskClock::system().
        TaskClock* clock = nullptr;
    };

    // The view takes the model as its child.
    ReportActivationView(ReportActivationModel* model, Environment environment, QWidget* parent = nullptr);
    ~ReportActivationView() override;

    // Nothing (and null) when the presenter is in no window, its window already shows a sheet, or no
    // identifiers are given. Otherwise makes the model over the context's clients, shows the sheet
    // and starts the first check.
    static ReportActivationView* presentSheet(const AccountSetupContext& context, const Account& account,
                                              const QStringList& appIDs, QWidget* presenter);

    // The row's status text; empty for none.
    static QString statusText(const ReportActivationModel::Row& row);

    ReportActivationModel& model() const { return *m_model; }
    Page page() const { return m_page; }
    Method method() const { return m_method; }
    void setMethod(Method method);
    bool isCopied() const { return m_copied; }
    // Whether the steps page is what the sheet shows.
    bool showsSteps() const;
    bool showsCheckAgain() const;
    void go(Page page, bool back);
    void submitKeyID();
    void chooseKeyFile();

    // ---- controls (for the keyboard and tests) ----
    QPushButton* backButton() const { return m_back; }
    QPushButton* checkAgainButton() const { return m_checkAgain; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* primaryButton() const { return m_primary; }
    QLineEdit* keyIDField() const { return m_keyID; }
    QPushButton* activateButton() const { return m_activate; }
    SetupChoiceCard* card(Method method) const;
    // The status line beside the spinner ("Checking…", "Asking Apple…"); empty when hidden.
    QString footerStatus() const;
    // The command or message text box's text on the steps page; empty when none.
    QString textBoxText() const;
    // Every text of the page shown, in order (for tests).
    QStringList pageTexts() const;

protected:
    // Escape and the close button: Done.
    void reject() override;

private:
    QWidget* buildFirstPage();
    QWidget* buildStepsPage();
    QWidget* buildRows();
    QWidget* buildKeyIDEntry();
    void rebuild(bool animated, bool goingBack);
    void refreshFooter();
    void modelChanged();
    void scheduleRebuild();
    void copied();

    ReportActivationModel* m_model;
    Environment m_environment;
    Page m_page = Page::choose;
    Method m_method = Method::adminKey;
    bool m_copied = false;
    bool m_lastActivated = false;
    bool m_lastShowsSteps = false;
    bool m_rebuildPending = false;
    bool m_pendingSlideBack = false;
    QString m_enteredKeyID;
    std::vector<std::unique_ptr<TaskClock::Wait>> m_copiedWaits;

    QPushButton* m_back;
    CircularSpinner* m_spinner;
    RoleLabel* m_status;
    QPushButton* m_checkAgain;
    QPushButton* m_done;
    QPushButton* m_primary;
    QList<std::pair<Method, SetupChoiceCard*>> m_cards;
    QPointer<QLineEdit> m_keyID;
    QPointer<QPushButton> m_activate;
    QPointer<QWidget> m_textBox;
};

}  // namespace orv
