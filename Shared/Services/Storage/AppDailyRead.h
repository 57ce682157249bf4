#pragma once
// One app's daily map read away from the data store, for a view that loads on a worker: the metrics
// file, the rating counts, the sales figures without their splits and the rows of the offered
// integrations, each taken from its compact copy where one matches and decoded otherwise, folded as
// DataStore::dailyMetrics(appID, true) folds them. Nothing decoded is kept between reads: each read
// opens the files again and its caller holds what it answers. The digests of files whose copies name
// another identity (a copied folder) are kept in the store's FileDigests, so each is read once.
//
// A value made on the main thread by DataStore::dailyRead (the offered integrations come from the
// configuration there); read() runs on any thread, any number of times, and touches no store.
#include <QList>
#include <QString>
#include <memory>
#include <utility>

#include "Model/Accounts/IntegrationMetricsFile.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/FileDigests.h"
#include "Services/Storage/RatingsStore.h"

namespace orv {

struct IntegrationProviderDescriptor;

class AppDailyRead {
public:
    struct Result {
        // The app's metrics file; null when it has none that reads.
        std::shared_ptr<const AppMetricsFile> metrics;
        DailyMetricsByDay daily;
    };
    // An offered integration's provider and the rows of its file.
    using IntegrationRows = QList<std::pair<const IntegrationProviderDescriptor*, IntegrationMetricsFile>>;

    // `providerIDs`: the app's offered integrations, in the data store's order; `digests` may be null.
    AppDailyRead(DataPaths paths, QString appID, QStringList providerIDs,
                 std::shared_ptr<FileDigests> digests = nullptr);

    const QString& appID() const { return m_appID; }
    Result read() const;

    // The daily map of the metrics file's days: the rating counts, then the sales figures (when
    // given), then each integration's rows, a later source replacing what an earlier one set for the
    // same column of the same day.
    static DailyMetricsByDay fold(DailyMetricsByDay daily, const RatingsStore::Counts& counts,
                                  const SalesMetricsFile* sales, const IntegrationRows& integrations);

private:
    DataPaths m_paths;
    QString m_appID;
    QStringList m_providerIDs;
    std::shared_ptr<FileDigests> m_digests;
};

}  // namespace orv
