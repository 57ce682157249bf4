#include "Model/AI/AIModelChoice.h"

#include "platform/JsonCoding.h"

namespace orv {

QString AIModelChoice::menuTitle() const {
    if (id == QLatin1String("openrouter/auto")) return QStringLiteral("OpenRouter Auto");
    // The catalogue names OpenRouter models "Name  —  vendor/model"; menus show the name alone.
    const QString suffix = QStringLiteral("  \u2014  ") + id;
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
    if (preferred && levels.contains(*preferred)) return preferred;
    if (model && model->defaultEffort && levels.contains(*model->defaultEffort)) return model->defaultEffort;
    if (levels.contains(QStringLiteral("medium"))) return QStringLiteral("medium");
    return levels.first();
}

AIModelChoice AIModelChoice::fromJson(const json::Object& object) {
    AIModelChoice choice;
    choice.id = object.get<QString>(QStringLiteral("id"));
    choice.displayName = object.get<QString>(QStringLiteral("displayName"));
    choice.resolvedModelID = object.getOptional<QString>(QStringLiteral("resolvedModelID"));
    choice.contextWindow = object.getOptional<qint64>(QStringLiteral("contextWindow"));
    choice.supportsEffort = object.getOptional<bool>(QStringLiteral("supportsEffort"));
    choice.effortLevels = object.getOptional<QStringList>(QStringLiteral("effortLevels"));
    choice.defaultEffort = object.getOptional<QString>(QStringLiteral("defaultEffort"));
    return choice;
}

QJsonObject AIModelChoice::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("displayName"), displayName)
        .set(QStringLiteral("resolvedModelID"), resolvedModelID)
        .set(QStringLiteral("contextWindow"), contextWindow)
        .set(QStringLiteral("supportsEffort"), supportsEffort)
        .set(QStringLiteral("effortLevels"), effortLevels)
        .set(QStringLiteral("defaultEffort"), defaultEffort);
}

}  // namespace orv
