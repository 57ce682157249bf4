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

    // Maps the account's archive for `appIDs` and brings each app's file in line: written when its
    // days changed, deleted when it has no day left. Answers the apps whose file changed, ascending
    // as text. A failure for one app is logged and leaves that app's file as it was; never throws.
    // Once `cancel` is set the reading stops and no further file is touched: an app is written from
    // a whole mapping or not at all.
    static QStringList project(const SalesMetricsStore& store, const SalesReportArchive& archive,
                               const QUuid& accountID, const QSet<QString>& appIDs,
                               const ExchangeRates& rates, const QDateTime& now,
                               const qsw::CancelToken& cancel = {});
};

}  // namespace orv
