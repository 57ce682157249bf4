#pragma once
// The inline prompt that asks the user to sign in to the chat's AI tool, or to add (or change) the
// OpenRouter API key: the message (red for a failure, else neutral), an optional detail, a button
// ("Sign In…", "Add API Key…", "Change API Key…"), a spinner with a status line, and, while a browser
// sign-in runs, a link to the sign-in page in case the browser did not open.
//
// The sign-in and the key check run on a worker through the operations given (the real ones by
// default); the key is stored only after OpenRouter accepted it, so a rejected replacement leaves the
// stored key alone. `signedIn` fires once on success, on the main thread.
//
// Main thread.
#include <QFutureWatcher>
#include <QWidget>
#include <functional>
#include <optional>

#include "Model/AI/AIBackend.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace orv {

class CircularSpinner;

class AISignInPromptView : public QWidget {
    Q_OBJECT
public:
    struct Operations {
        // Runs the tool's sign-in (blocking, on a worker); the error text, none on success.
        std::function<std::optional<QString>(AIBackend, std::function<void(const QString& url)> progress)>
            signIn;
        // Checks an OpenRouter key and stores it (blocking, on a worker); the error text, none on success.
        std::function<std::optional<QString>(const QString& key)> checkAndStoreKey;
        // Whether an OpenRouter key is stored (chooses "Change API Key…").
        std::function<bool()> hasStoredKey;
        // Asks for a key (window-modal); none when cancelled.
        std::function<void(QWidget* window, bool isChange, std::function<void(std::optional<QString>)>)>
            askForKey;
        std::function<void(const QUrl&)> openURL;
        static Operations real();
    };

    AISignInPromptView(AIBackend backend, const QString& message, bool isFailure,
                       const std::optional<QString>& detail, Operations operations,
                       QWidget* parent = nullptr);
    ~AISignInPromptView() override;

    // Onboarding's look: the texts and the button row centred, the button as wide as its title.
    void setCentred();
    bool isSigningIn() const { return m_signingIn; }
    // Runs once when the sign-in started next ends: whether it succeeded (a cancelled key alert is a
    // failure). Cleared before it runs.
    std::function<void(bool succeeded)> completion;
    void signIn();
    QPushButton* button() const { return m_button; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* linkLabel() const { return m_link; }

Q_SIGNALS:
    void signedIn();
    // isSigningIn() changed.
    void signingInChanged(bool signingIn);

private:
    void begin(const QString& status);
    void finish(const std::optional<QString>& error);
    void showLink(const QString& url);
    void complete(bool succeeded);

    AIBackend m_backend;
    Operations m_operations;
    QPushButton* m_button;
    CircularSpinner* m_spinner;
    QLabel* m_status;
    QLabel* m_link;
    QLabel* m_message = nullptr;
    QHBoxLayout* m_row = nullptr;
    bool m_signingIn = false;
    QFutureWatcher<std::optional<QString>> m_watcher;
};

}  // namespace orv
