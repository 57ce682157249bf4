#pragma once
// The inline prompt that asks the user to sign in to the chat's AI tool, or to add (or change) the
// OpenRouter API key: the message (red for a failure, else neutral), an optional detail, a button
// ("Sign In…", "Add API Key…", "Change API Key…"), a spinner with a status line, and, while a browser
// sign-in runs, a link to the sign-in page in case the browser did not open.
//
// The sign-in itself is the model's (AISignInModel, owned by the controller that shows the prompt):
// the prompt paints its state, asks for an OpenRouter key through the operations given, and forwards
// the model's reports: finished() once at the end of every sign-in that started (a cancelled key
// alert is a failure), signingInChanged() as it starts and ends.
//
// Main thread.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "app/Models/AI/AISignInModel.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace orv {

class CircularSpinner;

class AISignInPromptView : public QWidget {
    Q_OBJECT
public:
    // What a controller hands to the prompts it shows: the model's work, and the prompt's own two
    // actions.
    struct Operations : AISignInModel::Work {
        // Asks for a key (window-modal); none when cancelled.
        std::function<void(QWidget* window, bool isChange, std::function<void(std::optional<QString>)>)>
            askForKey;
        std::function<void(const QUrl&)> openURL;
        static Operations real();
    };

    AISignInPromptView(AISignInModel& model, const QString& message, bool isFailure,
                       const std::optional<QString>& detail, const Operations& operations,
                       QWidget* parent = nullptr);

    // Onboarding's look: the texts and the button row centred, the button as wide as its title.
    void setCentred();
    bool isSigningIn() const { return m_model && m_model->isSigningIn(); }
    // The button's action: asks for the OpenRouter key, or starts the tool's sign-in.
    void signIn();
    QPushButton* button() const { return m_button; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* linkLabel() const { return m_link; }

Q_SIGNALS:
    // A sign-in that started ended: whether it succeeded.
    void finished(bool succeeded);
    // isSigningIn() changed.
    void signingInChanged(bool signingIn);

private:
    void render();

    QPointer<AISignInModel> m_model;
    std::function<void(QWidget*, bool, std::function<void(std::optional<QString>)>)> m_askForKey;
    std::function<void(const QUrl&)> m_openURL;
    QPushButton* m_button;
    CircularSpinner* m_spinner;
    QLabel* m_status;
    QLabel* m_link;
    QLabel* m_message = nullptr;
    QHBoxLayout* m_row = nullptr;
};

}  // namespace orv
