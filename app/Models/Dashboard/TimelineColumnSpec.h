#pragma once
// The fixed catalogue of the dashboard timeline's 41 columns, split over its three sections (App
// Store metrics, sales and subscriptions, usage): each column's stable id (what a tracked app's
// column choice stores), header title, the metric it shows and graphs, help texts, whether the
// section shows it by default, and its widths. Also the rules that turn an app's stored choice into
// a section's visible columns and back, and the list edits the launch migrations make.
//
// The integration columns (figures of a connected analytics provider) are offered only when the
// caller says the app has integration data and some provider is available; their titles end in the
// provider's source tag ("DAU [GA]").
//
// Constant data built once on first use (thread-safe) and pure lookups; any thread.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Notices/TimelineSection.h"
#include "app/Models/Common/GraphableColumn.h"

namespace orv {

struct TrackedApp;

struct TimelineColumnSpec {
    QString id;
    QString title;
    GraphableColumn column;
    TimelineSection section;
    std::optional<QString> headerToolTip;
    // The help text; every catalogue entry has one.
    std::optional<QString> info;
    bool hiddenByDefault = false;
    // Widths in points (logical pixels).
    double minWidth = 0;
    double defaultWidth = 0;
    // No catalogue entry has a maximum.
    std::optional<double> maxWidth;

    // The 41 entries: appStore 1-13, sales 14-25, usage 26-41.
    static const QList<TimelineColumnSpec>& catalogue();
    // "activeUsers", "activeUsers7Day", "activeUsers28Day", "arpu", "stickiness", "activationRate",
    // "sessionsPerUser", "timePerSession".
    static const QSet<QString>& integrationColumnIDs();
    // "[" + the Google Analytics provider's short name + "]".
    static const QString& integrationSourceTag();

    // The entry with exactly this id; null for any other text.
    static const TimelineColumnSpec* spec(const QString& id);

    // The ids a section offers, in catalogue order. Integration columns only when
    // `includeIntegrationColumns` and a provider is available (`providersAvailable`; by default the
    // provider registry's answer).
    static QStringList columns(TimelineSection section, bool includeIntegrationColumns);
    static QStringList columns(TimelineSection section, bool includeIntegrationColumns,
                               bool providersAvailable);
    // columns() without the entries hidden by default.
    static QStringList defaultColumns(TimelineSection section, bool includeIntegrationColumns);
    static QStringList defaultColumns(TimelineSection section, bool includeIntegrationColumns,
                                      bool providersAvailable);
    // What the section shows for the app: its defaults without a stored choice, else the stored ids
    // the section offers, in stored order.
    static QStringList visibleColumns(const TrackedApp& app, TimelineSection section,
                                      bool includeIntegrationColumns);
    static QStringList visibleColumns(const TrackedApp& app, TimelineSection section,
                                      bool includeIntegrationColumns, bool providersAvailable);
    // The app's whole new stored list after the user set one section's columns to `sectionColumns`:
    // sections in order, each its visible list followed by the withheld integration ids the user had
    // chosen (kept so they come back once integration data is offered). Unknown ids are dropped.
    static QStringList combinedColumns(const TrackedApp& app, TimelineSection section,
                                       const QStringList& sectionColumns, bool includeIntegrationColumns);
    static QStringList combinedColumns(const TrackedApp& app, TimelineSection section,
                                       const QStringList& sectionColumns, bool includeIntegrationColumns,
                                       bool providersAvailable);

    // ---- list edits ----
    // The list unchanged when it holds `column`; else with it just before the first `before`, or at
    // the end without that anchor.
    static QStringList insertColumn(const QString& column, const std::optional<QString>& before,
                                    QStringList in);
    // Every `column` removed, then one put just after the first `after` (at the end without it).
    static QStringList insertRatingsColumn(const QString& column, const QString& after, QStringList in);
};

}  // namespace orv
