#pragma once
// The work behind an AI sign-in prompt: the chat tool's own sign-in (a browser sign-in the tool runs,
// blocking) or the check of an OpenRouter API key and its storing, each on a worker through the
// operations given (the real ones by default). The key is stored only after OpenRouter accepted it,
// so a rejected replacement leaves the stored key alone.
//
// Owned by the controller that shows the prompt; the prompt paints this state and forwards its
// reports. Main thread. changed() fires after any state the prompt shows changed; finished() once at
// the end of every sign-in that started, and for a key the user declined to give (a failure).
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "utils/CancelToken.h"

namespace orv {

class AISignInModel : public QObject {
    Q_OBJECT
public:
    struct Work {
        // Runs the tool's sign-in (blocking, on a worker); `progress` gets the sign-in page's address
        // when the tool prints one. The error text, none on success.
        std::function<std::optional<QString>(AIBackend, std::function<void(const QString& url)> progress)>
            signIn;
        // Checks an OpenRouter key and stores it (blocking, on a worker); the error text, none on success.
        std::function<std::optional<QString>(const QString& key)> checkAndStoreKey;
        // Whether an OpenRouter key is stored (the prompt then offers to change it). Main thread.
        std::function<bool()> hasStoredKey;
        static Work real();
    };

    AISignInModel(AIBackend backend, Work work, QObject* parent = nullptr);
    ~AISignInModel() override;

    AIBackend backend() const { return m_backend; }
    bool hasStoredKey() const;
    bool isSigningIn() const { return m_signingIn; }
    // Whether the last sign-in succeeded (the prompt then offers no second one).
    bool didSucceed() const { return m_succeeded; }
    // The status line: what runs, or how the last sign-in ended; empty before the first.
    const QString& status() const { return m_status; }
    // Whether the last sign-in failed (its status is the error's text).
    bool didFail() const { return m_failed; }
    // While a browser sign-in runs: the sign-in page's address the tool printed, else empty.
    const QString& signInPage() const { return m_signInPage; }

    // Starts the tool's sign-in (not for OpenRouter); nothing while one runs.
    void signIn();
    // Starts the check of an OpenRouter key the user gave; nothing while one runs.
    void checkKey(const QString& key);
    // The user gave no key: the sign-in they asked for ends as a failure.
    void declineKey();

Q_SIGNALS:
    void changed();
    // isSigningIn() changed.
    void signingInChanged(bool signingIn);
    void finished(bool succeeded);

private:
    void begin(const QString& status);
    void finish(const std::optional<QString>& error);
    void offerSignInPage(const QString& url);

    AIBackend m_backend;
    Work m_work;
    bool m_signingIn = false;
    bool m_succeeded = false;
    bool m_failed = false;
    QString m_status;
    QString m_signInPage;
    // Cancelled by the destructor: a sign-in that ends after its prompt went is not applied.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
