#pragma once
// The Agents tab's rules for the backend, model and effort menus: the backend titles, the titles of
// models and effort levels, the model list to offer (with the saved model marked unavailable when
// the catalogue lacks it) and the model facts recorded in the settings. Pure; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIModelCatalog.h"
#include "Model/Metrics/SyncSettings.h"

namespace orv {

class AgentModelMenu {
public:
    AgentModelMenu() = delete;

    // "Claude Code", "Codex", "OpenRouter", each with " (Not Installed)" unless installed.
    static QStringList backendTitles(const QList<AIBackend>& installed);
    // The title of a model with no catalogue: the built-in name of the backend's default model
    // ("Claude Opus 5", "GPT-5.6 Sol", "OpenRouter Auto"), else the id itself.
    static QString fallbackModelTitle(AIBackend backend, const QString& id);
    // "XHigh" for "xhigh"; otherwise each word with an upper-case first letter.
    static QString effortTitle(const QString& level);
    // The levels of a model: none when it takes no effort; its own when it lists some; else the
    // default levels (also for a model missing from the catalogue).
    static std::optional<QStringList> effortLevels(const std::optional<AIModelChoice>& model);
    static std::optional<AIModelChoice> model(const std::optional<AIModelCatalog>& catalog,
                                              const QString& id);

    struct Selection {
        QString id;
        QList<AIModelChoice> models;
        // The settings were changed (the default model filled in, or the model's facts recorded).
        bool changed = false;
    };
    // The saved model of `backend` (the catalogue's default when none is saved, then stored in
    // `settings`), its facts recorded in `settings`, and the catalogue's models with "<id> — Unavailable"
    // appended when none of them has the id.
    static Selection resolveModelSelection(AIBackend backend, const AIModelCatalog& catalog,
                                           SyncSettings& settings);
    // Record or clear one fact of a model; whether anything changed. An inner map left empty goes.
    static bool setContextWindow(const std::optional<qint64>& window, const QString& model, AIBackend backend,
                                 SyncSettings& settings);
    static bool setSupportsEffort(const std::optional<bool>& supports, const QString& model,
                                  AIBackend backend, SyncSettings& settings);
};

}  // namespace orv
