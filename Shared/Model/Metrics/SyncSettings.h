#pragma once
// The user's settings, kept under "settings" in config.json and held by the data store of every
// program: the agent reads its schedules, notifications, menu-bar extra and AI reports from it, the
// MCP server whether to answer clients it did not start, the application its settings window,
// insight filtering and AI features. The application changes it.
//
// JSON: one object, every key under its field name. Every key may be missing or null and then takes
// its default, so files of older versions load unchanged; a value of the wrong type fails the record
// (and with it config.json). Unknown keys are ignored. Writing emits every key, except "aiBackend"
// when it is absent. The record built with no arguments is the default record.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Insights/Insight.h"

namespace orv {

namespace json {
class Object;
}

struct SyncSettings {
    // Seconds between the agent's sweeps of all apps; no timer when 0 or less.
    double refreshIntervalSeconds = 14400;
    bool notifyOnNewData = true;
    // New insights, newly available App Store Connect apps and finished AI reports.
    bool notifyOnNewInsight = true;
    bool notifyOnNewReviews = true;
    // At its own start the agent exits when this is off and the application is not running.
    bool launchAgentAtLogin = true;
    bool showMenuExtra = true;
    // An AI backend's raw value ("claude", "codex", "openrouter") or "none" for no AI features;
    // absent: the first installed tool.
    std::optional<QString> aiBackend;
    // Per backend raw value: the chosen model.
    QMap<QString, QString> aiModels;
    // Per backend raw value, per model: its context window in tokens.
    QMap<QString, QMap<QString, qint64>> aiModelContextWindows;
    // Per backend raw value: the chosen reasoning effort.
    QMap<QString, QString> aiReasoningEfforts;
    // Per backend raw value, per model: whether it takes a reasoning effort.
    QMap<QString, QMap<QString, bool>> aiModelSupportsEffort;
    bool weeklyReports = true;
    bool monthlyReports = true;
    bool annualReports = true;
    // Import each app's public version history as timeline events.
    bool autoImportVersionEvents = true;
    // Answer MCP clients that neither the application nor the agent started.
    bool allowExternalMCP = false;
    // Raw values of the insight kinds the user hid (not shown, not notified); kept sorted by
    // setInsightKind.
    QStringList hiddenInsightKinds;
    bool debugWithholdsAnalytics = false;

    // Field by field; the interval as a floating-point number (a NaN interval is never equal) and
    // the hidden kinds as an ordered list. The data store tells changes apart with it.
    bool operator==(const SyncSettings&) const = default;

    // Hides or shows one kind; the list comes out sorted and without repeats whatever it held.
    void setInsightKind(Insight::Kind kind, bool visible);

    static SyncSettings fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
