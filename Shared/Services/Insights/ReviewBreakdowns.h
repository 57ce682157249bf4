#pragma once
// The breakdowns a full review hands its detectors (InsightReviewInput::splits), read from the app's
// analytics database in one read: a table (DailySplits) for each need (InsightReview::breakdownNeeds)
// whose report has data, as DailySplits::of gives it for the report's file read for the need's metrics
// and dimension, taken from the cells' ids without that file. Years of a report's every metric by
// every dimension run to millions of cells and hundreds of megabytes as breakdown files; these tables
// are a few megabytes, the territory splits the most of them.
//
// Given a pool of helpers, a second connection on it reads some of the reports meanwhile: each report
// is read whole on one connection, in that connection's read transaction (a commit between the two
// begins shows in the reports of one of them only). Without one, or for one report, one connection
// reads them all in one transaction.
//
// Stateless; any thread (each read opens its own connections).
#include <map>
#include <memory>
#include <optional>

#include "Model/Metrics/DailySplits.h"
#include "Services/Insights/BreakdownNeed.h"
#include "Services/Storage/DataPath.h"

namespace qsw {
class WorkerPool;
}

namespace orv {

class AnalyticsStore;

class ReviewBreakdowns {
public:
    ReviewBreakdowns() = delete;

    using Tables = std::map<BreakdownNeed, std::shared_ptr<const DailySplits>>;

    // Nothing when the database is missing or cannot be read (BreakdownSource logs and records it).
    static std::optional<Tables> read(const DataPath& cacheDir, const QList<BreakdownNeed>& needs,
                                      qsw::WorkerPool* helpers = nullptr);
    // The same inside a read transaction the caller holds.
    static Tables read(AnalyticsStore& store, const QList<BreakdownNeed>& needs);
};

}  // namespace orv
