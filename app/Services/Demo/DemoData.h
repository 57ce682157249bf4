#pragma once
// The demo app: a tracked app with a year of made-up but convincing metrics, so every view can be
// explored without an App Store Connect account. DemoData owns the demo app's identity, generates its
// record and daily metrics from nothing but a day and a seed, and installs them through the data
// store like any other tracked app (its entries in config.json and its metrics file). Everything else
// the demo app shows (listing, reviews, territory split) is computed when read and never stored.
//
// The generator is bit-exact: the same seed gives the same value at the same position of the range
// on every run and every day; only the dates move with `today`. Its file is compiled without
// floating-point contraction so that no multiply-add is fused behind the written order of operations.
//
// No state; main thread only (the data store lives there).
#include <unicode/uversion.h>

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QUuid>
#include <functional>

#include "Catalog/ReportPeriod.h"
#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Reviews/CustomerReview.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace orv {

class DataStore;

class DemoData {
public:
    DemoData() = delete;

    // The App Store identifier reserved for the demo app: numeric like every app identifier, and far
    // above the range the store has handed out.
    static constexpr QLatin1String appID{"9000000001"};
    static constexpr QLatin1String appName{"Levenry: Demo Baking App"};
    static constexpr QLatin1String bundleID{"com.quistralworks.Levenry"};
    static constexpr QLatin1String currency{"USD"};
    // The seed every caller passes.
    static constexpr quint64 seed = 49374;
    // The bundled artwork installed as the demo app's icon.
    static constexpr QLatin1String iconAsset{"LevenryDemoIcon"};
    // The account the demo app belongs to. Its issuer and key identifiers mark it as the demo account:
    // key tests and permission checks skip it; no key of it is ever stored.
    static constexpr QLatin1String accountName{"Levenry Demo"};
    static constexpr QLatin1String accountIssuer = Account::demoIdentifier;
    static constexpr QLatin1String accountKeyID = Account::demoIdentifier;
    // Days in the generated range, ending yesterday.
    static constexpr int dayCount = 365;
    static constexpr qint64 secondsPerDay = 86400;

    struct Generated {
        TrackedApp app;
        DailyMetricsByDay daily;
    };

    // The demo app's record (16 timeline events, isDemo true, every user choice absent) and one day
    // of metrics for each of the 365 days before `today` ("yyyy-MM-dd"). Pure; never fails.
    static Generated makeDemoApp(const QUuid& accountID, const QString& today, quint64 seed);

    // The metrics file of an install: the generated days and the status of a finished import (every
    // report of the catalogue found, one snapshot instance each covering every day).
    static AppMetricsFile metricsFile(DailyMetricsByDay daily, const QDateTime& generatedAt);

    // Writes the demo app's icon from the bundled asset; answers whether the file was written.
    using InstallIcon = std::function<bool(const QString& assetName, const QString& appID)>;

    using Clock = std::function<QDateTime()>;

    // Installs the demo app, or installs it again: finds or makes the "Levenry Demo" account (named
    // back when the user renamed it), generates the record and metrics for the UTC day of the clock,
    // adds or replaces the app (a re-install resets every user change to it), writes its metrics
    // file and its icon. Failures are logged, never thrown: a failed metrics write leaves the saved
    // record and still installs the icon.
    // The clock is read for today and again for the file's generation time; null: the system clock.
    static void installDemoApp(DataStore& store, const InstallIcon& installIcon, const Clock& clock = {});

    // At start-up: a demo app the user renamed gets its name back. An app that merely has the demo
    // identifier without being marked as the demo is left alone.
    static void refreshDemoAppName(DataStore& store);

    // The UTC calendar day of an instant, "yyyy-MM-dd": "today" for every demo part.
    static QString utcDay(const QDateTime& now);

    // --- Insights: a year of cards of nearly every kind, dated as if the detectors had found them.

    // One row of the fixed insight plan.
    struct PlannedInsight {
        Insight::Kind kind;
        Insight::Severity severity;
        std::optional<QString> subject;
        int daysBack = 0;
        int hour = 0;
        int minute = 0;
        QString title;   // empty: generated
        QString detail;  // empty: generated
    };

    // The planned cards, one for each kind the demo shows, in order.
    static const QList<PlannedInsight>& plans();

    // The whole list for the UTC day `today`: three report offers, one card per plan row, three
    // report cards. Card times are the calendar's wall-clock times (a time its zone skips moves on as
    // the clocks did). Regenerates the demo metrics for the milestones and the launch day. Pure.
    static QList<Insight> insights(const QString& today, const icu::Calendar& calendar);

    // One plan row as a card.
    // `daily`: the generated metrics; `launchDay`: their first day.
    static Insight makeInsight(const PlannedInsight& plan, const QString& today,
                               const icu::Calendar& calendar, const QString& launchDay,
                               const DailyMetricsByDay& daily);

    // The card's reference day: its day moved by the offset of its kind.
    static QString referenceDay(Insight::Kind kind, const QString& day);

    // The wall-clock time of a day at hour:minute in the calendar's zone; 1970-01-01 UTC when the
    // calendar cannot form it.
    static QDateTime wallClock(const QString& day, int hour, int minute, const icu::Calendar& calendar);

    // The generated detail of a kind whose wording is the demo's own; nothing for the other kinds.
    static std::optional<QString> generatedDetail(Insight::Kind kind, const QString& day,
                                                  const QString& reference, const DailyMetricsByDay& daily,
                                                  const QString& launchDay);

    // The fixed body (chart, trend or figure) of a kind whose texts are the demo's own, dated from
    // the card's reference day; nothing for the other kinds.
    static std::optional<InsightPresentation> presentation(Insight::Kind kind, const QString& referenceDay);

    // The 43 reviews behind the low-star wave card, around the reference day `around`.
    static QList<CustomerReview> waveReviews(const QString& around);

    // --- Reports: the fixed Markdown behind the demo app's report cards.
    static QString weeklyReport(const ReportPeriod& period);
    static QString monthlyReport(const ReportPeriod& period);
    static QString annualReport(const ReportPeriod& period);
    // The report of the period's cadence.
    static QString report(const ReportPeriod& period);
};

}  // namespace orv
