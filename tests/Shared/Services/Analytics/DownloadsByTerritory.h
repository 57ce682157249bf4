#pragma once
// The breakdown readers' tests' analytics database, and a small one they share: downloads by territory over
// two metrics, a stamped day with both, an unstamped day where only one metric has a split, an unstamped day
// with a split of another dimension only, a day without cells, and a baseline day (cells of the legacy
// history).
#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPaths.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

namespace orvtest {

// The instance cache folder of app "123" in a temporary data folder, and its analytics database.
struct AnalyticsFolder {
    TempDir dir;
    orv::DataPath cacheDir = orv::DataPaths(dir.path())
                                 .entry(QStringLiteral("cache"))
                                 .child(QStringLiteral("instances"))
                                 .child(QStringLiteral("123"));
    QString url = cacheDir.child(QStringLiteral("analytics.sqlite")).path();
};

inline QString downloadsReport() {
    return orv::ReportSpec::reportNameByMetricKey().value("firstTimeDownloads");
}

// Germany's first-time downloads on the stamped day are `germany`.
inline void writeDownloadsByTerritory(const QString& url, double germany = 2) {
    using namespace orv;
    AnalyticsStore store(dataFile(url), false);
    AnalyticsSelection s;
    s.dimensions = {BreakdownDimension::territory, BreakdownDimension::device};
    s.breakdown["2024-01-01"]["firstTimeDownloads"]["territory"] = {{"DE", germany}, {"", 1}};
    s.breakdown["2024-01-01"]["redownloads"]["territory"] = {{"DE", 3}, {"FR", 4}};
    s.breakdown["2024-01-02"]["redownloads"]["territory"] = {{"US", 5}};
    s.breakdown["2024-01-03"]["redownloads"]["device"] = {{"iPad", 6}};
    for (const char* day : {"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04"}) {
        s.metrics[day] = {{"firstTimeDownloads", 1}, {"redownloads", 1}};
        s.owner[day] = "2024-01-05";
    }
    AnalyticsStore::InstanceFacts facts;
    facts.vocabularies["2024-01-01"] =
        BreakdownSchema{{"firstTimeDownloads", "redownloads"}, {"device", "territory"}};
    store.apply(s, {"A", "ONGOING", "r1", downloadsReport()}, facts);
    AnalyticsStore::Baseline baseline;
    baseline.metrics["2023-12-31"] = {{"firstTimeDownloads", 7}};
    baseline.rows["2023-12-31"]["firstTimeDownloads"]["territory"] = {{"DE", 7}};
    baseline.rows["2023-12-31"]["redownloads"]["territory"] = {{"DE", 1}, {"JP", 2}};
    baseline.dimensions = {BreakdownDimension::territory};
    store.storeBaseline(baseline, downloadsReport());
}

}  // namespace orvtest
