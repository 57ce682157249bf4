/*
 * Serves the demo's insight cards for each app and remembers what the user has seen or dismissed,
 * all in memory. The first request for an app builds its cards from the demo data plus a fixed set
 * of sample error cards, and later requests reuse them. The filtered and sorted list is cached
 * separately from the cards, so a change to the cards must also drop that list. Moving the seen
 * mark leaves both caches alone and announces the change.
 */
#include "app/Services/Demo/DemoInsights.h"

#include <unicode/calendar.h>

#include <algorithm>

#include "app/Models/Common/UIState.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Services/Demo/DemoData.h"

namespace orv {

namespace {

// Holds pointers to literals rather than QStrings so that the table can be constexpr. Title and
// detail are UTF-16 because they contain characters such as curly apostrophes. `subject` may be
// null; it tells apart two cards of the same kind, as with the two expired sign-ins.
struct Sample {
    Insight::Kind::Value kind;
    const char* subject;
    const char16_t* title;
    const char16_t* detail;
};

// The demo's own sample texts; the live error cards word theirs differently.
constexpr Sample kSamples[] = {
    {Insight::Kind::errorBackgroundAgentUnavailable, nullptr, u"Background agent unavailable",
     u"Collection is paused. Quit and reopen Orvenna to restart the background agent."},
    {Insight::Kind::errorHistoricalBackfillFailed, nullptr, u"Historical data request failed",
     u"Older analytics couldn\u2019t be collected. Try refreshing again."},
    {Insight::Kind::errorAnalyticsRefreshFailed, nullptr, u"Last analytics refresh failed",
     u"New analytics couldn\u2019t be collected. Check your connection and try refreshing again."},
    {Insight::Kind::errorAICredentialsExpired, "claude", u"Claude sign-in expired",
     u"Sign in to Claude again in Settings \u203a Agents to resume chats and reports."},
    {Insight::Kind::errorAICredentialsExpired, "codex", u"Codex sign-in expired",
     u"Sign in to Codex again in Settings \u203a Agents to resume chats and reports."},
    {Insight::Kind::errorAccountSetup, nullptr, u"Account setup needs attention",
     u"App Store Connect rejected the account credentials. Check the API key and account details in "
     u"Settings."},
    {Insight::Kind::errorReportGeneration, nullptr, u"Report generation failed",
     u"The latest report couldn\u2019t be generated. Check your AI settings and try again."},
    {Insight::Kind::errorVersionHistoryImport, nullptr, u"Version-history import failed",
     u"Release history couldn\u2019t be imported. Check your connection and try importing again."},
    {Insight::Kind::errorRatingsCollection, nullptr, u"Ratings collection failed",
     u"The latest ratings couldn\u2019t be collected. Check your connection and try refreshing again."},
    {Insight::Kind::errorSalesReports, nullptr, u"Sales report download failed",
     u"Apple didn\u2019t recognize the vendor number. You can find it in App Store Connect under Payments "
     u"and "
     u"Financial Reports."},
    {Insight::Kind::errorAnalyticsDatabaseCorrupt, nullptr, u"Analytics database is corrupt",
     u"Saved analytics couldn\u2019t be read. Contact support for help recovering the database."},
    {Insight::Kind::errorAnalyticsDatabaseUnreadable, nullptr, u"Analytics database is unreadable",
     u"Saved analytics couldn\u2019t be opened. Check file permissions and available disk space."},
    {Insight::Kind::errorAnalyticsDatabaseBusy, nullptr, u"Analytics database is busy",
     u"Another operation is using the database. Analytics will be available when it finishes."},
    {Insight::Kind::errorAnalyticsDatabaseTooNew, nullptr, u"Analytics database needs a newer app",
     u"This database was created by a newer version of Orvenna. Update the app to read it."},
};

}  // namespace

DemoInsights::DemoInsights(UIStateChanges& changes, Clock clock, CalendarMaker calendar)
    : m_changes(changes), m_clock(std::move(clock)), m_calendar(std::move(calendar)) {
    // Empty functions are replaced here, so file() can call both members without checking them.
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_calendar)
        m_calendar = [] {
            // ICU returns null when it cannot create a calendar, and file() tests for that.
            UErrorCode status = U_ZERO_ERROR;
            return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(status));
        };
}

// Turns the sample table into cards that share one day and one creation time. The severity is the
// same for all, so on a given day their order comes from the ids.
QList<Insight> DemoInsights::sampleErrorCards(const QString& day, const QDateTime& now) {
    QList<Insight> cards;
    for (const Sample& sample : kSamples) {
        Insight card;
        card.rawKind = Insight::Kind(sample.kind).rawValue();
        card.severity = Insight::Severity::problem;
        card.day = day;
        if (sample.subject) card.subject = QString::fromLatin1(sample.subject);
        card.title = QString::fromUtf16(sample.title);
        card.detail = QString::fromUtf16(sample.detail);
        card.createdAt = now;
        cards.append(card);
    }
    return cards;
}

// Builds the app's cards once and then returns the stored ones, so dismissals survive later calls.
// The reference points into `m_files`; finish with it, or copy it, before anything is inserted
// there.
const InsightsFile& DemoInsights::file(const QString& appID) {
    auto found = m_files.find(appID);
    if (found != m_files.end()) return *found;
    InsightsFile built{QList<Insight>{}};
    const std::unique_ptr<icu::Calendar> calendar = m_calendar();
    // Without a calendar the dated demo cards are left out and the sample error cards are still
    // added.
    if (calendar) built.merging(DemoData::insights(DemoData::utcDay(m_clock()), *calendar));
    const QDateTime now = m_clock();
    built.merging(sampleErrorCards(DemoData::utcDay(now), now));
    return *m_files.insert(appID, std::move(built));
}

QList<Insight> DemoInsights::insights(const QString& appID) {
    const auto answered = m_answers.constFind(appID);
    if (answered != m_answers.constEnd()) return *answered;
    const InsightsFile& built = file(appID);
    QList<Insight> list;
    // Report offers are picked from the full list with their own dismissal check, and the next
    // loop skips them, so an offer can't be listed twice.
    for (const Insight& insight : built.insights)
        if (insight.kind() == Insight::Kind::reportOffer && !insight.dismissedAt) list.append(insight);
    for (const Insight& insight : built.visibleInsights())
        if (insight.kind() != Insight::Kind::reportOffer) list.append(insight);
    // Newest day first, then the lower severity value, then the id, which gives cards of equal day
    // and severity a fixed order. Days are compared as text, which matches date order for
    // year-month-day strings.
    std::stable_sort(list.begin(), list.end(), [](const Insight& a, const Insight& b) {
        if (a.day != b.day) return a.day > b.day;
        if (a.severity != b.severity) return static_cast<int>(a.severity) < static_cast<int>(b.severity);
        return a.id() < b.id();
    });
    m_answers.insert(appID, list);
    return list;
}

// An empty result means the app has not been marked as seen since this object was created.
std::optional<QDateTime> DemoInsights::seenThrough(const QString& appID) const {
    const auto found = m_seenThrough.constFind(appID);
    if (found == m_seenThrough.constEnd()) return std::nullopt;
    return *found;
}

// Returns true when the mark was stored and announced. If there is no new date, or it equals the
// old one, nothing is stored and no listener is woken.
bool DemoInsights::markSeen(const QString& appID) {
    const std::optional<QDateTime> previous = seenThrough(appID);
    const std::optional<QDateTime> next = InsightListHelpers::newSeenThroughDate(insights(appID), previous);
    if (!next || next == previous) return false;
    // Stored before the announcement, so a listener that calls seenThrough() in response reads the
    // new date.
    m_seenThrough.insert(appID, *next);
    m_changes.announceInsightSeenState(appID);
    return true;
}

void DemoInsights::dismiss(const QStringList& ids, const QString& appID, const QDateTime& at) {
    // Works on a copy, so when no card is affected the stored cards and the cached list stay as
    // they are.
    InsightsFile changed = file(appID);
    if (changed.dismiss(ids, at).isEmpty()) return;
    m_files.insert(appID, std::move(changed));
    // Without this, insights() would keep returning the cached list with the dismissed cards still
    // in it. The next call filters and sorts again.
    m_answers.remove(appID);
}

}  // namespace orv
