#pragma once
// One model a backend offers, as the model menus show it: the id stored in the settings and passed
// to the tool, its name, and what the tool said about it (the concrete model an alias stands for, the
// context window, whether and which reasoning efforts it takes, its own default effort).
//
// JSON: "id" and "displayName" always written and required; "resolvedModelID", "contextWindow"
// (integer), "supportsEffort" (boolean), "effortLevels" (array of strings) and "defaultEffort" written
// only when present and optional on reading.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct AIModelChoice {
    QString id;
    QString displayName;
    std::optional<QString> resolvedModelID;
    std::optional<qint64> contextWindow;
    std::optional<bool> supportsEffort;
    std::optional<QStringList> effortLevels;
    std::optional<QString> defaultEffort;

    bool operator==(const AIModelChoice&) const = default;

    // "low", "medium", "high", "xhigh", "max": the levels of a model that lists none.
    static const QStringList& defaultEffortLevels();

    // The effort to keep when the user picks `model` (none: a model missing from the catalogue) with
    // `preferred` stored: none when the model takes no effort (supportsEffort false); else `preferred`
    // when the model's levels (its own, or the default ones when it lists none or an empty list) hold
    // it, else the model's default effort when they hold that, else "medium" when they hold it, else
    // their first level.
    static std::optional<QString> effort(const std::optional<AIModelChoice>& model,
                                         const std::optional<QString>& preferred);

    // The label in model menus: "OpenRouter Auto" for "openrouter/auto", else the display name without
    // the tail of two spaces, an em dash, two spaces and the id that the OpenRouter catalogue adds
    // ("GPT-5  —  openai/gpt-5" -> "GPT-5"); any other display name as it is.
    QString menuTitle() const;

    static AIModelChoice fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
