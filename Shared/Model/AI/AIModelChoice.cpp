/*
 * Works out a model's menu label and reasoning effort, and converts the model to and from JSON
 * through one field table. The effort is found in two steps: first the list of levels that applies
 * to the model, then the best candidate within it, so an effort that is returned is always one of
 * those levels.
 */
#include "Model/AI/AIModelChoice.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr json::RecordCodec aIModelChoiceCodec{
    json::field("id", &AIModelChoice::id),
    json::field("displayName", &AIModelChoice::displayName),
    json::field("resolvedModelID", &AIModelChoice::resolvedModelID),
    json::field("contextWindow", &AIModelChoice::contextWindow),
    json::field("supportsEffort", &AIModelChoice::supportsEffort),
    json::field("effortLevels", &AIModelChoice::effortLevels),
    json::field("defaultEffort", &AIModelChoice::defaultEffort)};

}  // namespace

QString AIModelChoice::menuTitle() const {
    if (id == QLatin1String("openrouter/auto")) return QStringLiteral("OpenRouter Auto");
    // The catalogue names OpenRouter models "Name  —  vendor/model"; menus show the name alone.
    const QString suffix = QStringLiteral("  \u2014  ") + id;
    // The id is part of the suffix, so only the model's own tail is cut: for "openai/gpt-5" that
    // is 17 characters, 5 for the separator and 12 for the id.
    if (displayName.endsWith(suffix)) return displayName.chopped(suffix.size());
    return displayName;
}

const QStringList& AIModelChoice::defaultEffortLevels() {
    static const QStringList levels{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
                                    QStringLiteral("xhigh"), QStringLiteral("max")};
    return levels;
}

std::optional<QString> AIModelChoice::effort(const std::optional<AIModelChoice>& model,
                                             const std::optional<QString>& preferred) {
    // supportsEffort has three states: only a stored false empties the list, while an absent value
    // goes on to the model's own levels.
    QStringList levels;
    if (!model)
        levels = defaultEffortLevels();
    else if (model->supportsEffort == false)
        levels = {};
    else if (model->effortLevels && !model->effortLevels->isEmpty())
        levels = *model->effortLevels;
    else
        levels = defaultEffortLevels();
    if (levels.isEmpty()) return std::nullopt;
    // With levels "low" and "high", "max" preferred and no default effort, the tests here and
    // below fail and the first level, "low", is the answer.
    if (preferred && levels.contains(*preferred)) return preferred;
    if (model && model->defaultEffort && levels.contains(*model->defaultEffort)) return model->defaultEffort;
    if (levels.contains(QStringLiteral("medium"))) return QStringLiteral("medium");
    return levels.first();
}

AIModelChoice AIModelChoice::fromJson(const json::Object& object) {
    return aIModelChoiceCodec.decode(object);
}

QJsonObject AIModelChoice::toJson() const {
    return aIModelChoiceCodec.encode(*this);
}

}  // namespace orv
