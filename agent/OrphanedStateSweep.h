#pragma once
// The agent's clean-up after a configuration change: the per-app state of apps that are no longer
// tracked and the sales-report archives of accounts that no longer exist. Candidates are the apps
// the per-app stores hold files for (sync state, insights, reports, version events, listing,
// reviews, sales metrics); names that are not app identifiers are never candidates, so the sweep
// only ever builds paths through the validating builder. metrics/<appID>.json, integration metric
// files and ratings/<appID>-storefronts.json stay. Idempotent; deletions that fail are skipped.
// Main thread, synchronous.
#include <QStringList>

namespace orv {

class DataStore;

class OrphanedStateSweep {
public:
    OrphanedStateSweep() = delete;

    // The app identifiers that any candidate store holds state for, sorted.
    static QStringList storedAppIDs(DataStore& store);
    static void run(DataStore& store);
};

}  // namespace orv
