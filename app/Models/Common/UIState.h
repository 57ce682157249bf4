#pragma once
// The application's persisted interface state: one JSON record under the user-defaults key "uiState"
// (the selected app, open graph and comparison tabs, sidebar, per-app view choices, column widths,
// sorts, and the per-app dates behind unseen marks, confetti and help cards).
//
// There is no copy of the record here: every accessor loads and decodes it from the store, and every
// change stores the whole record back, so a value written from one window is seen at once by every
// other. The store keeps it in memory at once and writes its file behind, on its own thread, so no
// change waits for the disk. Nothing here throws or reports an error.
//
// Stored form: the value under "uiState" is a string holding the record's compact JSON text (the
// store keeps JSON; a value of another kind counts as missing). Dates are numbers of seconds since
// 2001-01-01 00:00:00 UTC, fractions allowed; widths are points. A field without a value is left out,
// except "tabs", which every record carries. A record that does not decode as a whole (no "tabs", a
// tab with two keys, an unknown column, a mode outside 0...4, ...) reads as the empty state, and the
// next save replaces it.
//
// Main thread only: each operation is one unguarded read-modify-write of the record.
#include <QByteArray>
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "Model/Insights/Insight.h"
#include "Model/Notices/TimelineSection.h"
#include "app/Models/Dashboard/HeaderHighlightPreference.h"
#include "app/Models/Dashboard/TimelineMode.h"
#include "app/Models/Insights/InsightSort.h"
#include "app/Models/Shell/RestorableTab.h"
#include "app/Models/Territories/TerritoryReport.h"
#include "platform/AppEnvironment.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class UIStateChanges;

struct UIState {
    using Widths = std::map<QString, double>;
    using Dates = std::map<QString, QDateTime>;

    static constexpr QLatin1String defaultsKey{"uiState"};

    std::optional<QString> selectedAppID;
    QList<RestorableTab> tabs;
    std::optional<QStringList> collapsedNavigationGroups;
    std::optional<double> sidebarWidth;
    std::optional<std::map<QString, QString>> listingPlatformByApp;
    std::optional<std::map<QString, QStringList>> ignoredListingFindingsByApp;
    std::optional<std::map<QString, TimelineMode>> timelineModeByApp;
    // Section key ("appStore", "sales", "usage") -> column identifier -> width.
    std::optional<std::map<QString, Widths>> timelineColumnWidthsBySection;
    std::optional<QStringList> hiddenHeaderBadges;
    std::optional<std::map<QString, QList<HeaderHighlightPreference>>> headerHighlightsBySection;
    std::optional<int> nextHeaderHighlightColorIndex;
    std::optional<QString> insightSort;
    std::optional<QString> territoryRange;
    std::optional<QString> territorySort;
    std::optional<Dates> insightSeenThroughByApp;
    std::optional<Dates> insightConfettiShownAt;
    std::optional<Dates> helpCardStartByApp;

    // The record as text, and back; decoding answers nothing for anything that is not a whole record,
    // encoding nothing for a width or date that is not a finite number.
    static std::optional<UIState> decode(const QByteArray& json);
    std::optional<QByteArray> encode() const;

    // The stored record, or the empty state.
    static UIState load(const qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // Writes the record; when it cannot be encoded nothing is written.
    void save(qsw::UserDefaults& defaults = AppEnvironment::defaults()) const;

    // Stores the set sorted ascending; always saves.
    static void setCollapsedNavigationGroups(const QSet<QString>& groups,
                                             qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // Rounds to the nearest 0.5 (halves away from zero); saves only when that differs from the stored
    // width or none is stored.
    static void setSidebarWidth(double width, qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static void setListingPlatform(const QString& platform, const QString& appID,
                                   qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static QSet<QString> ignoredListingFindings(
        const QString& appID, const qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // An empty set removes the app's entry (and the field once no app has one); always saves.
    static void setIgnoredListingFindings(const QSet<QString>& findings, const QString& appID,
                                          qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static void setTimelineMode(TimelineMode mode, const QString& appID,
                                qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static Widths timelineColumnWidths(TimelineSection section,
                                       const qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // Replaces the section's map; saves only when it differs from the stored one.
    static void setTimelineColumnWidths(const Widths& widths, TimelineSection section,
                                        qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static void resetTimelineColumnWidths(TimelineSection section,
                                          qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // Removes these columns' widths from every section; saves once, only when one was removed.
    static void resetColumnWidthsForSourceTags(const QSet<QString>& columnIDs,
                                               qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static std::optional<QList<HeaderHighlightPreference>> headerHighlights(
        TimelineSection section, const qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static void setInsightSort(InsightSort sort, qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static void setTerritoryRange(TerritoryReport::Range range,
                                  qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static void setTerritorySort(TerritoryReport::Column column,
                                 qsw::UserDefaults& defaults = AppEnvironment::defaults());
    static std::optional<QDateTime> insightSeenThrough(
        const QString& appID, const qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // Advances the app's seen-through date to the newest `createdAt` among the insights; when it moved,
    // saves, announces it on `changes` and answers true.
    static bool markInsightsSeen(const QList<Insight>& insights, const QString& appID,
                                 UIStateChanges& changes,
                                 qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // The app's stored help-card start; else `fallback` (nothing stored); else `now`, stored.
    static QDateTime helpCardStart(const QString& appID, const std::optional<QDateTime>& fallback,
                                   const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                   qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // Grants confetti at most once per app in any 3600 seconds; a grant drops the entries an hour old
    // or older.
    static bool claimConfetti(const QString& appID, const QDateTime& now,
                              qsw::UserDefaults& defaults = AppEnvironment::defaults());
};

}  // namespace orv
