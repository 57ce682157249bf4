#pragma once
// The names of the in-process change notifications (NotificationCenter), announced and heard as the
// typed signals of DataStoreChanges. Each name's text is its identifier, the same in all three programs, so a
// view hears one vocabulary whichever process made the change. Where user info is carried it has one entry:
// "appID" with the app's App Store identifier as text (NotificationCenter::appIDKey).
//
// Between the programs six of them travel as agent events of the same case name
// (`dataStoreEventsDidChange` as `eventsDidChange`); `analyticsStoreAvailabilityDidChange` never
// leaves its process.
#include <QLatin1String>

namespace orv {

class NotificationName {
public:
    NotificationName() = delete;

    // An app's sync started or finished, or its sync state file changed. User info "appID", except
    // the application's post after applying the agent's status, which carries none.
    static constexpr QLatin1String syncStateDidChange{"syncStateDidChange"};
    // An app's sync advanced. User info "appID".
    static constexpr QLatin1String syncProgressDidChange{"syncProgressDidChange"};
    // The ratings refresh started, moved to another app or ended. No user info.
    static constexpr QLatin1String ratingsFetchStateDidChange{"ratingsFetchStateDidChange"};
    // The ratings refresh advanced. No user info.
    static constexpr QLatin1String ratingsFetchProgressDidChange{"ratingsFetchProgressDidChange"};
    // An AI report's status file was saved. No user info.
    static constexpr QLatin1String reportStatusDidChange{"reportStatusDidChange"};
    // An app's imported version events changed ("appID"), or every cache of them was dropped (none).
    static constexpr QLatin1String dataStoreEventsDidChange{"dataStoreEventsDidChange"};
    // The analytics database became available or unavailable. No user info; never forwarded.
    static constexpr QLatin1String analyticsStoreAvailabilityDidChange{"analyticsStoreAvailabilityDidChange"};

    // The data store's own changes, posted by the store of the process that made them.
    static constexpr QLatin1String dataStoreAccountsDidChange{"dataStoreAccountsDidChange"};
    static constexpr QLatin1String dataStoreAppsDidChange{"dataStoreAppsDidChange"};
    static constexpr QLatin1String dataStoreIntegrationsDidChange{"dataStoreIntegrationsDidChange"};
    static constexpr QLatin1String dataStoreSettingsDidChange{"dataStoreSettingsDidChange"};
    // "appID" when one app's data changed; none when every cache was dropped.
    static constexpr QLatin1String dataStoreMetricsDidChange{"dataStoreMetricsDidChange"};
    static constexpr QLatin1String dataStoreInsightsDidChange{"dataStoreInsightsDidChange"};
};

}  // namespace orv
