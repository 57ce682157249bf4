/*
 * Builds the prompt for naming a chat and turns the model's reply into a title; a missing model, a
 * failed answer and a leftover default title all give none.
 */
#include "app/Services/AI/AIChatTitler.h"

#include "app/Models/AI/AIChat.h"
#include "utils/StringExtras.h"

namespace orv {

QString AIChatTitler::prompt(const QString& question, const QString& answer) {
    const auto head = [](const QString& text) {
        // A text of 1,501 characters loses its last one; if no prefix comes back, the whole text
        // is used.
        return qsw::characterCount(text) <= 1500 ? text : qsw::checkedPrefix(text, 1500).value_or(text);
    };
    return QStringLiteral(
               "Name this conversation between an app developer and an App Store analytics assistant.\n\n"
               "Their question:\n") +
           head(question) + QStringLiteral("\n\nThe answer they got:\n") + head(answer);
}

std::optional<QString> AIChatTitler::title(const QString& question, const QString& answer,
                                           const Model& model) {
    // Calling an empty std::function throws, so this check must come before the call.
    if (!model) return std::nullopt;
    const std::optional<QString> guess = model(prompt(question, answer));
    if (!guess) return std::nullopt;
    const QString cleaned = AIChat::cleanTitle(*guess);
    if (cleaned == QLatin1String(AIChat::defaultTitle)) return std::nullopt;
    return cleaned;
}

}  // namespace orv
