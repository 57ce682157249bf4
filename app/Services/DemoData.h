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
#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QUuid>
#include <functional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DailyMetrics.h"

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
};

}  // namespace orv
