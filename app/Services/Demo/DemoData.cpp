// Installing the demo app and giving it back its name.
#include "app/Services/Demo/DemoData.h"

#include "Catalog/ReportSpec.h"
#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/Error.h"

namespace orv {

namespace {

// The account to install into: the demo app's own when it still exists (named back to "Levenry
// Demo"), else the first account of that name, else a new demo account.
QUuid demoAccount(DataStore& store) {
    if (const auto app = store.app(DemoData::appID)) {
        if (auto account = store.account(app->accountID)) {
            if (account->name != DemoData::accountName) {
                account->name = DemoData::accountName;
                store.updateAccount(*account);
            }
            return account->id;
        }
    }
    for (const Account& account : store.accounts())
        if (account.name == DemoData::accountName) return account.id;
    Account account;
    account.id = QUuid::createUuid();
    account.name = DemoData::accountName;
    account.issuerId = DemoData::accountIssuer;
    account.keyId = DemoData::accountKeyID;
    store.addAccount(account);
    return account.id;
}

}  // namespace

QString DemoData::utcDay(const QDateTime& now) {
    const qint64 seconds = now.toSecsSinceEpoch();
    // Floor division: an instant before 1970 still falls on the day it lies in.
    const qint64 day = seconds / DemoData::secondsPerDay - (seconds % DemoData::secondsPerDay < 0 ? 1 : 0);
    return DayMath::dayString(day);
}

AppMetricsFile DemoData::metricsFile(DailyMetricsByDay daily, const QDateTime& generatedAt) {
    AppMetricsFile file;
    const auto days = static_cast<qint64>(daily.size());
    file.daily = std::move(daily);
    file.generatedAt = generatedAt;
    for (const ReportSpec& report : ReportSpec::all()) {
        file.status.reportsFound.append(report.name);
        file.status.snapshot.reports[report.name] = {1, days};
    }
    file.status.snapshot.present = true;
    return file;
}

void DemoData::installDemoApp(DataStore& store, const InstallIcon& installIcon, const Clock& clock) {
    const auto now = [&] { return clock ? clock() : QDateTime::currentDateTimeUtc(); };
    const QUuid accountID = demoAccount(store);
    Generated generated = makeDemoApp(accountID, utcDay(now()), seed);
    if (store.app(appID))
        store.updateApp(generated.app);
    else
        store.addApp(generated.app);

    try {
        store.setMetrics(metricsFile(std::move(generated.daily), now()), appID);
    } catch (const Error& error) {
        ORV_LOG(QStringLiteral("DemoData: failed to write the demo app's metrics: ") + error.description());
    }
    if (!installIcon || !installIcon(iconAsset, appID))
        ORV_LOG(QStringLiteral("DemoData: failed to install the bundled Levenry icon"));
}

void DemoData::refreshDemoAppName(DataStore& store) {
    auto app = store.app(appID);
    if (!app || app->isDemo != true || app->name == appName) return;
    app->name = appName;
    store.updateApp(*app);
}

}  // namespace orv
