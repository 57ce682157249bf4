#pragma once
// The agent's sales projection: an account's sales report archive mapped onto the apps' files of
// the "sales-metrics" folder (SalesMetricsStore).
//
// Safe on any thread; the agent runs one projection at a time.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "Model/Sales/ExchangeRates.h"
#include "utils/CancelToken.h"

namespace orv {

class SalesMetricsStore;
class SalesReportArchive;

class SalesMetricsProjection {
public:
    SalesMetricsProjection() = delete;

    struct Result {
        // The apps whose file changed, ascending as text.
        QStringList changed;
        // The apps that have days, so a file that should now exist.
        QSet<QString> mapped;
        // A file could not be written or deleted (a full disk): the projection is to be made again.
        bool failed = false;
    };

    // Maps the account's archive for `appIDs` and brings each app's file in line: written when its
    // days changed, deleted when it has no day left. A failure for one app is logged and leaves that
    // app's file as it was; never throws. An app whose identifier names no file has none and is
    // passed over. Once `cancel` is set the reading stops and no further file is touched: an app is
    // written from a whole mapping or not at all.
    static Result project(const SalesMetricsStore& store, const SalesReportArchive& archive,
                          const QUuid& accountID, const QSet<QString>& appIDs, const ExchangeRates& rates,
                          const QDateTime& now, const qsw::CancelToken& cancel = {});
};

}  // namespace orv
