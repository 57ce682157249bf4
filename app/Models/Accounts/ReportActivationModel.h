#pragma once
// The model behind the report activation sheet: for one account and some of its apps it finds out
// which apps still lack their analytics report requests, activates them with an Admin key file that
// is used once and never stored, prepares the terminal command and the message for an Admin, and
// re-checks with Apple after someone acted. Apps whose requests changed are handed to the agent for
// an immediate refresh.
//
// Every App Store Connect call runs on a worker thread through a client the model makes there and
// drops there; the Admin key's text lives only in the one-time client of one activation. The state
// lives on the main thread; `changed` fires once per change of the observed state. An answer that
// arrives after the model is gone is dropped.
//
// Main thread only.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Model/ASC/ASCReportRequest.h"
#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Services/ASC/ASCServerInterface.h"
#include "app/Models/Accounts/ActivationTool.h"
#include "app/Models/Accounts/ReportActivationNeed.h"
#include "utils/CancelToken.h"

namespace orv {

class ReportActivationModel : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { failed, loading, ready, checking, activating };
        Kind kind = Kind::loading;
        // The failure's text (failed only).
        QString message;
        bool operator==(const Phase&) const = default;
    };

    struct Row {
        TrackedApp app;
        // What the app lacked at load, what it still lacks, its requests as read at load, the last
        // activation's problem, and what was asked for with an Admin key and not yet confirmed.
        ReportActivationNeed need;
        ReportActivationNeed remaining;
        QList<ASCReportRequest> before;
        std::optional<QString> problem;
        ReportActivationNeed requested;
        bool operator==(const Row&) const = default;
        bool isPending() const { return !remaining.isEmpty(); }
    };

    struct Operations {
        // The client that reads requests with the account's own key; called on a worker thread.
        std::function<std::unique_ptr<ASCServerInterface>()> makeInterface;
        // A client that signs with the one-time key instead of the keychain; worker thread.
        std::function<std::unique_ptr<ASCServerInterface>(const ASCServerInterface::OnceKey&)>
            makeAdminInterface;
        // The tracked app with this App Store identifier, or none.
        std::function<std::optional<TrackedApp>(const QString&)> trackedApp;
        // Whether the app's sync state asks for its history to be switched on.
        std::function<bool(const QString&)> historyNeedsSwitchingOn;
        // Asks the agent to refresh one app now (fire and forget).
        std::function<void(const QString& appID)> refreshApp;
        // Puts plain text on the clipboard.
        std::function<void(const QString&)> copyText;
        ActivationTool::Settings toolSettings = ActivationTool::defaults();
    };

    ReportActivationModel(Account account, QStringList appIDs, Operations operations,
                          QObject* parent = nullptr);
    ~ReportActivationModel() override;

    const Account& account() const { return m_account; }
    const QStringList& appIDs() const { return m_appIDs; }
    const ActivationTool::Settings& toolSettings() const { return m_ops.toolSettings; }
    const Phase& phase() const { return m_phase; }
    const QList<Row>& rows() const { return m_rows; }
    const std::optional<QString>& checkProblem() const { return m_checkProblem; }
    bool hasChecked() const { return m_hasChecked; }
    const std::optional<QString>& keyFileAwaitingID() const { return m_keyFileAwaitingID; }
    // The view's Cancel of the Key ID entry.
    void setKeyFileAwaitingID(const std::optional<QString>& path);
    const std::optional<QString>& keyProblem() const { return m_keyProblem; }
    bool activatedWithAdminKey() const { return m_activatedWithAdminKey; }

    // ---- derived ----
    QList<Row> pendingRows() const;
    // Some row lacks something that was not asked for yet.
    bool needsActivation() const;
    QList<ActivationTool::App> toolApps() const;

    // ---- operations (the asynchronous ones return at once; their work ends on the main thread) ----
    void load();
    void checkAgain();
    // The Admin key file the user chose (a path).
    void useKeyFile(const QString& path);
    // The key ID typed for the file that waits for one.
    void activate(const QString& keyID);
    void activate(const QString& keyFile, const QString& keyID);
    void copyCommand();
    void copyMessageForAdmin();

    // Asynchronous work in flight (for tests and the view's enabling).
    bool isBusy() const { return m_busy > 0; }

Q_SIGNALS:
    void changed();
    // The sheet is to close (its Done button).
    void closeRequested();

private:
    void setPhase(Phase phase);
    void log(const QString& message, const char* function) const;
    QString accountReference() const;

    Account m_account;
    QStringList m_appIDs;
    Operations m_ops;
    Phase m_phase;
    QList<Row> m_rows;
    std::optional<QString> m_checkProblem;
    bool m_hasChecked = false;
    std::optional<QString> m_keyFileAwaitingID;
    std::optional<QString> m_keyProblem;
    bool m_activatedWithAdminKey = false;
    int m_busy = 0;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
