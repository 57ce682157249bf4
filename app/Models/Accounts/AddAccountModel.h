#pragma once
// The model behind the add-account sheet: how the keys are arranged (one Admin key, or a Sales and
// Reports key with an optional Marketing key), the Issuer ID, a name and the key files. Every key is
// tested against App Store Connect before anything is stored; the tested access decides whether the
// key fits its slot, and only then are the keys saved (keychain first, then config.json). The
// outcome goes to whoever presented the sheet; every decision writes one log line and a usage
// signal.
//
// Two key slots: the main one (the key that must read analytics reports) and the listing one (the
// Marketing key, used only with limitedKeys). Operations on one slot take `listing`.
//
// The key texts live only in memory here and leave only through `check` and `commit`. The check
// runs on a worker thread (it blocks on the network); the model and the save stay on the main
// thread. `changed` fires once per change of any observed field; writing the value a field already
// has fires nothing. A check that ends after the model is gone is dropped.
//
// Main thread only.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Model/ASC/ASCApp.h"
#include "Model/Accounts/Account.h"
#include "Services/ASC/ASCKeyCheck.h"
#include "platform/Error.h"
#include "utils/CancelToken.h"

namespace orv {

class AddAccountModel : public QObject {
    Q_OBJECT

public:
    enum class Method { adminKey, limitedKeys };
    static QList<Method> allMethods() { return {Method::adminKey, Method::limitedKeys}; }

    struct KeyFile {
        QString fileName;
        QString pem;
        bool idFromName = false;
        bool operator==(const KeyFile&) const = default;
    };

    // The key test: the key's text, the Issuer ID, the key ID and the app IDs to look for. Runs on
    // a worker thread and blocks; throws what made the test fail.
    using Check = std::function<ASCKeyCheck(const QString& pem, const QString& issuer, const QString& keyID,
                                            const QStringList& trackedAppIDs)>;
    // The save of the new account with its main and optional listing key; main thread; throws
    // orv::Error (its description follows "Couldn’t save the keys ..." in the sheet).
    using Commit = std::function<void(const Account& account, const QString& mainPEM,
                                      const std::optional<QString>& listingPEM)>;
    // A usage signal by name ("Account.added", ...) with its own parameters.
    using Send = std::function<void(const QString& signal, const QMap<QString, QString>& parameters)>;

    struct Operations {
        Check check;
        Commit commit;
        Send send;
    };

    explicit AddAccountModel(Operations operations, QObject* parent = nullptr);
    ~AddAccountModel() override;

    // ---- observed fields ----
    Method method() const { return m_method; }
    // A new method clears both slot problems; files, IDs and the save problem stay.
    void setMethod(Method method);
    QString issuer() const { return m_issuer; }
    void setIssuer(const QString& issuer);
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString keyID(bool listing) const { return listing ? m_listingKeyID : m_mainKeyID; }
    void setKeyID(const QString& keyID, bool listing);
    const std::optional<KeyFile>& keyFile(bool listing) const { return listing ? m_listingKey : m_mainKey; }
    void setKeyFile(const std::optional<KeyFile>& file, bool listing);
    std::optional<QString> problem(bool listing) const { return listing ? m_listingProblem : m_mainProblem; }
    void setProblem(const std::optional<QString>& problem, bool listing);
    std::optional<QString> saveProblem() const { return m_saveProblem; }
    bool isAdding() const { return m_isAdding; }
    bool isConfirmingNoListingKey() const { return m_isConfirmingNoListingKey; }
    // The question was answered (either button): it goes away.
    void dismissNoListingKeyQuestion();

    // ---- operations ----
    // Whether Add Account is enabled.
    bool canAdd() const;
    // The slot's key ID without spaces and tabs at either end, in upper case.
    QString trimmedKeyID(bool listing) const;
    // The text and name of a key file chosen for a slot: refused (the slot's problem) unless it is a
    // usable private key; otherwise it becomes the slot's file, its key ID the one in the name (or
    // empty), and the problem goes.
    void loadKey(const QString& pem, const QString& fileName, bool listing);
    // The Marketing key's remove button: its file, ID and problem go.
    void removeListingKey();
    // Tests the keys and saves the account. Returns at once; the work ends later on the main
    // thread, when isAdding() turns false again.
    void add(bool confirmedNoListingKey);
    // "Account.addCancelled", then closeRequested.
    void cancel();

    // The data store could not write config.json; the previous file is unchanged.
    static Error configNotSaved();

    // "…" + the last four characters of the key ID, or "none".
    static QString keyReference(const QString& keyID);

Q_SIGNALS:
    void changed();
    // The sheet is to close: cancelled, or the account was saved (before added).
    void closeRequested();
    // The saved account and the apps its main key sees; the presenter listens.
    void added(const Account& account, const QList<ASCApp>& apps);

private:
    struct Attempt;

    template <typename T>
    void assign(T& field, const T& value);
    void log(const QString& message, const char* function) const;
    void send(const QString& signal, const QMap<QString, QString>& parameters) const;
    void runCheck(const QString& pem, const QString& issuer, const QString& keyID, const QStringList& appIDs,
                  std::function<void(const ASCKeyCheck&)> next, bool listing);
    void mainChecked(const std::shared_ptr<Attempt>& attempt, const ASCKeyCheck& check);
    void listingChecked(const std::shared_ptr<Attempt>& attempt, const ASCKeyCheck& check);
    void save(const std::shared_ptr<Attempt>& attempt, const std::optional<QString>& listingKeyID);
    void refuse(bool listing, const QString& message, const QString& logText);
    void fail(bool listing, const QString& keyID, const std::exception_ptr& error);

    Operations m_ops;
    Method m_method = Method::adminKey;
    QString m_issuer;
    QString m_name;
    QString m_mainKeyID;
    QString m_listingKeyID;
    std::optional<KeyFile> m_mainKey;
    std::optional<KeyFile> m_listingKey;
    std::optional<QString> m_mainProblem;
    std::optional<QString> m_listingProblem;
    std::optional<QString> m_saveProblem;
    bool m_isAdding = false;
    bool m_isConfirmingNoListingKey = false;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
