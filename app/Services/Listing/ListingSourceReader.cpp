/*
 * Picks the source of a listing read, demo or App Store Connect, and returns the read as a
 * function that owns copies of what it needs.
 */
#include "app/Services/Listing/ListingSourceReader.h"

#include "Services/ASC/ASCServerInterface.h"
#include "app/Services/Demo/DemoListing.h"

namespace orv {

ListingSourceReader::Read ListingSourceReader::prepare(const TrackedApp& app,
                                                       const std::optional<QString>& platform,
                                                       const std::optional<QString>& versionID,
                                                       const DataStore& store,
                                                       const ListingService::ClientFactory& makeClient) {
    // An unset isDemo counts as a real app. The demo branch returns before the account checks, so
    // a demo app needs no account.
    if (app.isDemo.value_or(false)) {
        return [app](const qsw::CancelToken&) {
            const auto snapshot = DemoListing::snapshot(app.id);
            if (!snapshot)
                throw ListingService::ListingError(ListingService::ListingError::Kind::noSnapshotYet);
            return ListingFix::Source::fromSnapshot(*snapshot, app.name);
        };
    }
    const Account account = ListingService::requireAccount(app, store);
    ListingService::requireListingKey(account, app);
    // `store` is deliberately not captured: the account was copied above, so the worker thread
    // does not touch the data store.
    return [app, platform, versionID, account, makeClient](const qsw::CancelToken& cancel) {
        const std::unique_ptr<ASCServerInterface> client = makeClient(account);
        return client->listingSource(app.id, app.name, platform, versionID, cancel);
    };
}

}  // namespace orv
