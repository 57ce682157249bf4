#pragma once
// Short titles for saved chats from an on-device language model. This platform has none, so
// isAvailable() is false and title() gives no title: chats keep the first line of their first
// question. The prompt and the cleaning of a model's guess are kept here so a model can be plugged in
// through `Model` without touching the panel.
//
// Pure; any thread.
#include <QString>
#include <functional>
#include <optional>

namespace orv {

class AIChatTitler {
public:
    AIChatTitler() = delete;

    // A model's answer to the prompt (blocking); none on failure.
    using Model = std::function<std::optional<QString>(const QString& prompt)>;

    static bool isAvailable(const Model& model = {}) { return bool(model); }
    // The prompt: the question and the answer, each cut to its first 1,500 characters.
    static QString prompt(const QString& question, const QString& answer);
    // The cleaned title of the model's guess; none without a model, for a failure, or when nothing
    // but "New chat" is left.
    static std::optional<QString> title(const QString& question, const QString& answer,
                                        const Model& model = {});
};

}  // namespace orv
