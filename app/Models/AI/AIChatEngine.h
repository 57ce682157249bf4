#pragma once
// What the chat panel's model asks of the live side of a chat: the one conversation with the chosen AI
// tool, its turns and their events. AIChatSession is the one implementation; the model sees only this,
// so it stays below the services that run the tools and the data export.
//
// Signals fire on the main thread: status before each phase, assistantDelta and toolUse as the tool
// streams, turnCompleted exactly once per accepted send, resumeLost at most once per chat.
//
// Main thread.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "app/Models/AI/AIContext.h"

namespace orv {

class AIChatEngine : public QObject {
    Q_OBJECT
public:
    enum class State { idle, running };

    struct TurnFailure {
        QString message;
        AIBackend backend;
        bool isAuthFailure = false;
        // The tool's own error text; only for sign-in failures.
        std::optional<QString> detail;
        // A sign-in failure of a tool that keeps a sign-in on this computer (it expired); false when
        // the user never signed in.
        bool hadSignIn = true;
        bool operator==(const TurnFailure&) const = default;
    };

    using QObject::QObject;

    // Starts a turn; ignored while one runs.
    virtual void send(const QString& text, const AIContext& context) = 0;
    // Asks the tool to end the running turn; its end arrives as a turnCompleted.
    virtual void interrupt() = 0;
    // Ends the chat: the conversation's process ends and everything but the signal connections is
    // forgotten.
    virtual void reset() = 0;
    // Continue a saved chat's conversation with the next question (when its backend is still the
    // chat backend then). Nothing while a conversation is live.
    virtual void resume(const QString& id, AIBackend backend, const std::optional<QString>& modelID) = 0;
    // Runs the data export so the working folder is current before the first question.
    virtual void prewarm() = 0;

    virtual State state() const = 0;
    virtual std::optional<AIBackend> activeBackend() const = 0;
    virtual std::optional<QString> activeModelID() const = 0;
    virtual std::optional<QString> resumeID() const = 0;

    // The chat backend now: the setting over the installed tools.
    virtual std::optional<AIBackend> chatBackend() const = 0;
    // Calls `found` on the main thread as each tool's search has ended (chatBackend() may then answer
    // otherwise), unless `context` went first.
    virtual void whenToolsSearched(QObject* context, std::function<void()> found) const = 0;

Q_SIGNALS:
    void assistantDelta(const QString& text);
    void toolUse(const QString& name);
    void status(const QString& text);
    void turnCompleted(const std::optional<orv::AIChatEngine::TurnFailure>& failure);
    void resumeLost();
};

}  // namespace orv

Q_DECLARE_METATYPE(orv::AIChatEngine::TurnFailure)
