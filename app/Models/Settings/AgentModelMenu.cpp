/*
 * Turns a backend's model catalogue and the saved settings into menu titles, effort levels and a
 * model selection. Nothing is kept here: resolveModelSelection and the two fact setters edit the
 * SyncSettings the caller passes in and report whether anything changed, so saving is left to the
 * caller. Both setters go through setFact, which works on a map of models inside a map of
 * backends.
 */
#include "app/Models/Settings/AgentModelMenu.h"

namespace orv {

namespace {

// Sets or clears one model's fact under the backend's raw value. The inner map is copied out,
// edited and put back, so the facts of the backend's other models survive.
template <class Value>
bool setFact(QMap<QString, QMap<QString, Value>>& facts, const std::optional<Value>& value,
             const QString& model, AIBackend backend) {
    const QString raw = backend.rawValue();
    QMap<QString, Value> inner = facts.value(raw);
    const bool has = inner.contains(model);
    // Nothing to clear, or the same value again: the maps stay untouched and the caller need not
    // save.
    if ((!has && !value) || (has && value && inner.value(model) == *value)) return false;
    if (value)
        inner.insert(model, *value);
    else
        inner.remove(model);
    if (inner.isEmpty())
        facts.remove(raw);
    else
        facts.insert(raw, inner);
    return true;
}

}  // namespace

QStringList AgentModelMenu::backendTitles(const QList<AIBackend>& installed) {
    QStringList titles;
    for (int value = 0; value < AIBackend::count; ++value) {
        const AIBackend backend(static_cast<AIBackend::Value>(value));
        titles << backend.displayName() +
                      (installed.contains(backend) ? QString() : QStringLiteral(" (Not Installed)"));
    }
    return titles;
}

QString AgentModelMenu::fallbackModelTitle(AIBackend backend, const QString& id) {
    if (id != backend.defaultModelID()) return id;
    switch (backend) {
        case AIBackend::claude:
            return QStringLiteral("Claude Opus 5");
        case AIBackend::codex:
            return QStringLiteral("GPT-5.6 Sol");
        case AIBackend::openRouter:
            return QStringLiteral("OpenRouter Auto");
    }
    // Reached only for a backend value outside the cases above.
    return id;
}

QString AgentModelMenu::effortTitle(const QString& level) {
    if (level == QLatin1String("xhigh")) return QStringLiteral("XHigh");
    QString title = level.toLower();
    bool wordStart = true;
    // Only white space starts a new word, so "very high" becomes "Very High" but "extra-high"
    // becomes "Extra-high".
    for (QChar& c : title) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return title;
}

std::optional<QStringList> AgentModelMenu::effortLevels(const std::optional<AIModelChoice>& model) {
    // Only a definite false hides the levels. A model with an empty list of its own gets the
    // defaults below, not an empty menu.
    if (model && model->supportsEffort == false) return std::nullopt;
    if (model && model->effortLevels && !model->effortLevels->isEmpty()) return *model->effortLevels;
    return AIModelChoice::defaultEffortLevels();
}

std::optional<AIModelChoice> AgentModelMenu::model(const std::optional<AIModelCatalog>& catalog,
                                                   const QString& id) {
    if (!catalog) return std::nullopt;
    for (const AIModelChoice& choice : catalog->models)
        if (choice.id == id) return choice;
    return std::nullopt;
}

AgentModelMenu::Selection AgentModelMenu::resolveModelSelection(AIBackend backend,
                                                                const AIModelCatalog& catalog,
                                                                SyncSettings& settings) {
    Selection selection;
    const QString raw = backend.rawValue();
    if (settings.aiModels.contains(raw)) {
        selection.id = settings.aiModels.value(raw);
    } else {
        selection.id = catalog.defaultModelID;
        settings.aiModels.insert(raw, selection.id);
        selection.changed = true;
    }
    if (const std::optional<AIModelChoice> known = model(catalog, selection.id)) {
        // Both setters are called before the results are joined: inside the || expression, a true
        // operand would skip the later call and leave its fact unrecorded.
        const bool window = setContextWindow(known->contextWindow, selection.id, backend, settings);
        const bool effort = setSupportsEffort(known->supportsEffort, selection.id, backend, settings);
        selection.changed = selection.changed || window || effort;
        selection.models = catalog.models;
    } else {
        // The saved id is kept, not replaced by the default, and facts recorded for it earlier
        // stay. The extra entry lets a menu still show it as the current model.
        selection.models = catalog.models;
        AIModelChoice missing;
        missing.id = selection.id;
        missing.displayName = selection.id + QStringLiteral(" — Unavailable");
        selection.models.append(missing);
    }
    return selection;
}

bool AgentModelMenu::setContextWindow(const std::optional<qint64>& window, const QString& model,
                                      AIBackend backend, SyncSettings& settings) {
    return setFact(settings.aiModelContextWindows, window, model, backend);
}

bool AgentModelMenu::setSupportsEffort(const std::optional<bool>& supports, const QString& model,
                                       AIBackend backend, SyncSettings& settings) {
    return setFact(settings.aiModelSupportsEffort, supports, model, backend);
}

}  // namespace orv
