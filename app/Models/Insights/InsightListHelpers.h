#pragma once
// Where the views get an app's insights: gathered from their sources (the app's insights file, its
// error cards and the help cards not dismissed; the demo app's own list instead), without the kinds
// the user switched off, ordered by the user's chosen sort, with flags for unseen and error cards,
// marking them seen (with a usage signal per newly seen card) and fetching the document behind a
// report card. Reads the stores on every call and keeps nothing.
//
// The demo app's insights, seen-through date and reports, the error cards and the usage signal belong
// to other parts of the application, which fill in the functions of Sources; an unset function reads
// as nothing (no demo insights, no error cards, no signal).
//
// Main thread (the stores and the UI state live there).
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

#include "Catalog/ReportPeriod.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "app/Models/Insights/InsightSort.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;
class UIStateChanges;

class InsightListHelpers {
public:
    struct Sources {
        std::function<QList<Insight>(const QString& appID)> demoInsights;
        std::function<std::optional<QDateTime>(const QString& appID)> demoSeenThrough;
        // Records the demo app's seen-through date; true when it changed.
        std::function<bool(const QString& appID)> markDemoSeen;
        std::function<QList<Insight>(const QString& appID)> errorCards;
        // The demo app's report text of a period, by its cadence.
        std::function<std::optional<QString>(const ReportPeriod& period)> demoReport;
        // Sends a usage signal (the sender adds what every signal carries).
        std::function<void(const QString& name, const QMap<QString, QString>& parameters)> sendSignal;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    InsightListHelpers(DataStore& store, UIStateChanges& changes, qsw::UserDefaults& defaults,
                       Sources sources);

    // Error cards, then help cards not dismissed, then the file's shown insights; the demo app's own
    // list for the demo app. Unsorted.
    QList<Insight> allInsights(const TrackedApp& app);
    // Without the kinds the user switched off in the settings (only kinds with a settings title).
    QList<Insight> visibleInsights(const TrackedApp& app);
    bool visibleInsightsIncludeErrors(const TrackedApp& app);
    // Whether a visible insight was created after the app's seen-through date (any, without one).
    bool hasUnseenInsights(const TrackedApp& app);
    // Moves the seen-through date to the newest visible insight; true when it moved, after sending
    // "Insight.shown" for each insight newly seen.
    bool markInsightsSeen(const TrackedApp& app);
    // The report card's Markdown; nothing for another kind or a missing document.
    std::optional<QString> loadReport(const Insight& insight, const TrackedApp& app);

    // The later of `previous` and the newest createdAt; `previous` unchanged for no insights.
    static std::optional<QDateTime> newSeenThroughDate(const QList<Insight>& insights,
                                                       const std::optional<QDateTime>& previous);
    // Errors first, then notices, then by the sort (creation days taken in `zone`), then help cards in
    // their fixed order, then Insight::sortsBefore. A strict weak order.
    static QList<Insight> sortedInsights(QList<Insight> insights, InsightSort sort, const QTimeZone& zone);

private:
    DataStore& m_store;
    UIStateChanges& m_changes;
    qsw::UserDefaults& m_defaults;
    Sources m_sources;
};

}  // namespace orv
