#include "Services/SalesReports/SalesMetricsProjection.h"

#include <algorithm>

#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "platform/AppLog.h"
#include "platform/Error.h"

namespace orv {

SalesMetricsProjection::Result SalesMetricsProjection::project(
    const SalesMetricsStore& store, const SalesReportArchive& archive, const QUuid& accountID,
    const QSet<QString>& appIDs, const ExchangeRates& rates, const QDateTime& now,
    const qsw::CancelToken& cancel) {
    QStringList apps(appIDs.cbegin(), appIDs.cend());
    std::sort(apps.begin(), apps.end());  // plain text order: "1000" before "999"

    Result result;
    for (const QString& appID : apps) {
        try {
            (void)store.fileURL(appID);
        } catch (const DataPathError&) {
            continue;
        }
        // One app at a time: its days with their territory and device splits are the bulk of the
        // work's memory, and they go before the next app's are summed. The mapping of one app is the
        // same as its part of a mapping of all.
        SalesReportArchive::MappedDays mapped = archive.mappedDays(accountID, {appID}, rates, cancel);
        if (cancel.isCancelled()) break;
        const auto days = mapped.find(appID);
        if (days == mapped.end() || days->second.empty()) {
            if (!store.hasFile(appID)) continue;
            try {
                store.remove(appID);
            } catch (const Error&) {
                // The file stays; the app's days still changed, so it is reported.
                result.failed = true;
            }
            result.changed.append(appID);
            continue;
        }
        result.mapped.insert(appID);
        try {
            if (store.write(SalesMetricsFile{now, std::move(days->second)}, appID))
                result.changed.append(appID);
        } catch (const Error& e) {
            result.failed = true;
            ORV_LOG(QStringLiteral("Sales reports: couldn’t save mapped days for ") +
                    AppLog::reference(QStringLiteral("app"), appID) + QStringLiteral(": ") + e.description());
        }
    }
    return result;
}

}  // namespace orv
