#pragma once
// The demo app's insights file, built in memory inside the application (no agent ever looks at the
// demo app): the planned cards of today and fourteen sample error cards, one for each kind of error
// card (two for the AI sign-in kind). Also keeps the demo app's seen-through date and its dismissals.
// Nothing is written to disk: every launch starts the demo insights afresh.
//
// A file is built on the first request and kept for the run, also past midnight, so its cards keep
// the day they were built. The application's start-up makes the one instance and hands it to the
// insights list, the Insights tab and the report loading.
//
// Main thread only.
#include <unicode/uversion.h>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Insights/Insight.h"
#include "Model/Insights/InsightsFile.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace orv {

class UIStateChanges;

class DemoInsights {
public:
    using Clock = std::function<QDateTime()>;
    // The calendar whose zone dates the planned cards.
    using CalendarMaker = std::function<std::unique_ptr<icu::Calendar>()>;

    // Null clock: the system clock; null calendar maker: the user's current calendar.
    explicit DemoInsights(UIStateChanges& changes, Clock clock = {}, CalendarMaker calendar = {});

    // The app's file, built and kept on first use.
    const InsightsFile& file(const QString& appID);
    // The cards to show: undismissed report offers, then the file's current cards; the later day
    // first, then problem, opportunity, info, celebration, then by identifier.
    QList<Insight> insights(const QString& appID);
    std::optional<QDateTime> seenThrough(const QString& appID) const;
    // Moves the seen-through date to the newest card shown; when it moved, announces it for the app
    // (UIStateChanges) and answers true.
    bool markSeen(const QString& appID);
    // Sets the dismissal of the listed cards in memory; posts nothing (the Insights tab refreshes
    // itself). Identifiers not in the file change nothing.
    void dismiss(const QStringList& ids, const QString& appID, const QDateTime& at);

    // The fourteen sample error cards, in table order, with that day and creation time.
    static QList<Insight> sampleErrorCards(const QString& day, const QDateTime& now);

private:
    UIStateChanges& m_changes;
    Clock m_clock;
    CalendarMaker m_calendar;
    QMap<QString, InsightsFile> m_files;
    // insights(appID) of each kept file: the list views ask for it on every refresh, and working it
    // out again (the visibility rules compare cards pairwise) costs more than the file's decode.
    // Dropped whenever the file changes.
    QMap<QString, QList<Insight>> m_answers;
    QMap<QString, QDateTime> m_seenThrough;
};

}  // namespace orv
