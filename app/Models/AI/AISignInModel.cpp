/*
 * Runs one sign-in or key check at a time on a worker and turns its outcome into state and signals
 * on the main thread. Both kinds of run pass through begin and end in finish, and m_signingIn, set
 * between the two, turns away a second start. A page address can arrive in the middle of a browser
 * sign-in and is shown until the run ends.
 */
#include "app/Models/AI/AISignInModel.h"

#include <QPointer>
#include <QUrl>
#include <exception>

#include "Services/AI/AISignIn.h"
#include "Services/AI/OpenRouterClient.h"
#include "utils/Dispatch.h"
#include "utils/ErrorText.h"
#include "utils/WorkerCall.h"

namespace orv {

AISignInModel::Work AISignInModel::Work::real() {
    Work work;
    work.signIn = [](AIBackend backend, std::function<void(const QString&)> progress) {
        return AISignIn::signIn(backend, progress);
    };
    // The first failure ends the check with its text, so the keyring is written only once the
    // request has succeeded. A throwing keyring becomes an error text too.
    work.checkAndStoreKey = [](const QString& key) -> std::optional<QString> {
        const auto answer = OpenRouterClient::get(QStringLiteral("/key"), key);
        if (answer.failure) return answer.failure->message;
        try {
            OpenRouterClient::keychain().set(key, OpenRouterClient::keyAccount());
        } catch (const std::exception& error) {
            return QStringLiteral("Couldn\u2019t save the API key in your keyring: ") +
                   QString::fromUtf8(error.what());
        }
        return std::nullopt;
    };
    work.hasStoredKey = [] { return OpenRouterClient::storedAPIKey().has_value(); };
    return work;
}

AISignInModel::AISignInModel(AIBackend backend, Work work, QObject* parent)
    : QObject(parent), m_backend(backend), m_work(std::move(work)) {}

AISignInModel::~AISignInModel() {
    m_cancel.cancel();
}

bool AISignInModel::hasStoredKey() const {
    return m_work.hasStoredKey && m_work.hasStoredKey();
}

// State is set before the signals, so a slot reads the new status and no page address from an
// earlier run.
void AISignInModel::begin(const QString& status) {
    m_signingIn = true;
    m_status = status;
    m_signInPage.clear();
    Q_EMIT changed();
    Q_EMIT signingInChanged(true);
}

void AISignInModel::signIn() {
    if (m_signingIn || m_backend == AIBackend::openRouter || !m_work.signIn) return;
    begin(QStringLiteral("Opening your browser to sign in\u2026"));
    QPointer<AISignInModel> self(this);
    // The operation and backend are copied into the worker's lambda, so the blocking call needs
    // nothing from the model, which may be destroyed meanwhile.
    qsw::runOnWorker<std::optional<QString>>(
        this, m_cancel,
        [run = m_work.signIn, backend = m_backend, self] {
            return run(backend, [self](const QString& url) {
                // The address is reported from the worker, so it is handed to the main thread, and
                // `self` is tested only there, where the model lives.
                qsw::mainAsync(nullptr, [self, url] {
                    if (self) self->offerSignInPage(url);
                });
            });
        },
        [this](qsw::WorkerOutcome<std::optional<QString>> outcome) {
            // The value is itself an optional error text: an empty inner one means success, while
            // a missing outer one means the run gave no result and outcome.error is described
            // instead.
            finish(outcome.value ? *outcome.value : std::optional<QString>(qsw::describe(outcome.error)));
        });
}

void AISignInModel::checkKey(const QString& key) {
    if (m_signingIn || !m_work.checkAndStoreKey) return;
    begin(QStringLiteral("Checking the API key\u2026"));
    qsw::runOnWorker<std::optional<QString>>(
        this, m_cancel, [check = m_work.checkAndStoreKey, key] { return check(key); },
        [this](qsw::WorkerOutcome<std::optional<QString>> outcome) {
            finish(outcome.value ? *outcome.value : std::optional<QString>(qsw::describe(outcome.error)));
        });
}

// No run has started, so the state stays as it is and only finished is emitted.
void AISignInModel::declineKey() {
    if (m_signingIn) return;
    Q_EMIT finished(false);
}

void AISignInModel::offerSignInPage(const QString& url) {
    // Only while the sign-in that printed it runs; an address without a scheme is no page.
    const QUrl target(url);
    if (!m_signingIn || !target.isValid() || target.scheme().isEmpty()) return;
    m_signInPage = url;
    Q_EMIT changed();
}

void AISignInModel::finish(const std::optional<QString>& error) {
    m_signingIn = false;
    m_signInPage.clear();
    m_failed = error.has_value();
    m_succeeded = !m_failed;
    m_status = error
                   ? *error
                   : (m_backend == AIBackend::openRouter
                          ? QStringLiteral("OpenRouter API key saved.")
                          : QStringLiteral("Signed in to ") + m_backend.displayName() + QStringLiteral("."));
    // A slot may delete the model, so `self` is tested before each further signal; m_succeeded is
    // read only after that test.
    QPointer<AISignInModel> self(this);
    Q_EMIT changed();
    if (self) Q_EMIT signingInChanged(false);
    if (self) Q_EMIT finished(m_succeeded);
}

}  // namespace orv
