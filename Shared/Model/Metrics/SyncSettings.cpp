/*
 * Turns the settings record into JSON and back, and edits its list of hidden insight kinds.
 * Reading begins with a default-built record, so the defaults stand in one place, the field
 * initialisers, and a key that is not there falls back to them. Reading and writing spell the key
 * texts separately: a field added to one side only is either lost on saving or ignored on loading.
 */
#include "Model/Metrics/SyncSettings.h"

#include <set>

#include "platform/JsonCoding.h"

namespace orv {

// Passes the list through a std::set, which does the sorting and drops repeats. From [b, a, b],
// hiding c gives [a, b, c] and showing b gives [a]. Even a call that changes no kind's visibility
// may reorder an unsorted list, and the record then compares unequal to its former self.
void SyncSettings::setInsightKind(Insight::Kind kind, bool visible) {
    std::set<QString> hidden(hiddenInsightKinds.begin(), hiddenInsightKinds.end());
    if (visible) {
        hidden.erase(kind.rawValue());
    } else {
        hidden.insert(kind.rawValue());
    }
    hiddenInsightKinds = QStringList(hidden.begin(), hidden.end());
}

SyncSettings SyncSettings::fromJson(const json::Object& o) {
    // Supplies the fallback values below, so changing a field's initialiser also changes what
    // older files load as.
    const SyncSettings d;
    SyncSettings s;
    s.refreshIntervalSeconds =
        o.get<double>(QStringLiteral("refreshIntervalSeconds"), d.refreshIntervalSeconds);
    s.notifyOnNewData = o.get<bool>(QStringLiteral("notifyOnNewData"), d.notifyOnNewData);
    s.notifyOnNewInsight = o.get<bool>(QStringLiteral("notifyOnNewInsight"), d.notifyOnNewInsight);
    s.notifyOnNewReviews = o.get<bool>(QStringLiteral("notifyOnNewReviews"), d.notifyOnNewReviews);
    s.launchAgentAtLogin = o.get<bool>(QStringLiteral("launchAgentAtLogin"), d.launchAgentAtLogin);
    s.showMenuExtra = o.get<bool>(QStringLiteral("showMenuExtra"), d.showMenuExtra);
    // Stays optional instead of taking a default text, because an absent backend and the stored
    // text "none" mean different things.
    s.aiBackend = o.getOptional<QString>(QStringLiteral("aiBackend"));
    // The maps and the list fall back to empty, which is also their value in a default record.
    s.aiModels = o.get<QMap<QString, QString>>(QStringLiteral("aiModels"), {});
    s.aiModelContextWindows =
        o.get<QMap<QString, QMap<QString, qint64>>>(QStringLiteral("aiModelContextWindows"), {});
    s.aiReasoningEfforts = o.get<QMap<QString, QString>>(QStringLiteral("aiReasoningEfforts"), {});
    s.aiModelSupportsEffort =
        o.get<QMap<QString, QMap<QString, bool>>>(QStringLiteral("aiModelSupportsEffort"), {});
    s.weeklyReports = o.get<bool>(QStringLiteral("weeklyReports"), d.weeklyReports);
    s.monthlyReports = o.get<bool>(QStringLiteral("monthlyReports"), d.monthlyReports);
    s.annualReports = o.get<bool>(QStringLiteral("annualReports"), d.annualReports);
    s.autoImportVersionEvents =
        o.get<bool>(QStringLiteral("autoImportVersionEvents"), d.autoImportVersionEvents);
    s.allowExternalMCP = o.get<bool>(QStringLiteral("allowExternalMCP"), d.allowExternalMCP);
    s.hiddenInsightKinds = o.get<QStringList>(QStringLiteral("hiddenInsightKinds"), {});
    s.debugWithholdsAnalytics =
        o.get<bool>(QStringLiteral("debugWithholdsAnalytics"), d.debugWithholdsAnalytics);
    return s;
}

// Key texts must match those in fromJson letter for letter, since a misspelt one would be read
// back as missing and silently become the default.
QJsonObject SyncSettings::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("refreshIntervalSeconds"), refreshIntervalSeconds)
        .set(QStringLiteral("notifyOnNewData"), notifyOnNewData)
        .set(QStringLiteral("notifyOnNewInsight"), notifyOnNewInsight)
        .set(QStringLiteral("notifyOnNewReviews"), notifyOnNewReviews)
        .set(QStringLiteral("launchAgentAtLogin"), launchAgentAtLogin)
        .set(QStringLiteral("showMenuExtra"), showMenuExtra)
        .set(QStringLiteral("aiBackend"), aiBackend)
        .set(QStringLiteral("aiModels"), aiModels)
        .set(QStringLiteral("aiModelContextWindows"), aiModelContextWindows)
        .set(QStringLiteral("aiReasoningEfforts"), aiReasoningEfforts)
        .set(QStringLiteral("aiModelSupportsEffort"), aiModelSupportsEffort)
        .set(QStringLiteral("weeklyReports"), weeklyReports)
        .set(QStringLiteral("monthlyReports"), monthlyReports)
        .set(QStringLiteral("annualReports"), annualReports)
        .set(QStringLiteral("autoImportVersionEvents"), autoImportVersionEvents)
        .set(QStringLiteral("allowExternalMCP"), allowExternalMCP)
        .set(QStringLiteral("hiddenInsightKinds"), hiddenInsightKinds)
        .set(QStringLiteral("debugWithholdsAnalytics"), debugWithholdsAnalytics);
}

}  // namespace orv
