#pragma once
// The default reader of both listing sheets: the live listing of an app from App Store Connect,
// read with the account's key for the listing, or, for the demo app, a read-only source made from
// the demo listing (nothing editable, no resource ids, no network).
//
// prepare() runs on the main thread, where the data store lives: it checks the account and its
// listing key at once (throwing ListingService::ListingError: noAccount, noListingKey) and gives the
// read, a blocking call for a worker thread that makes a client of its own for this read only and
// throws App Store Connect and network errors unchanged (noSnapshotYet for a demo app without a
// demo listing).
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingFix.h"
#include "Services/ASC/ListingService.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class ListingSourceReader {
public:
    ListingSourceReader() = delete;

    using Read = std::function<ListingFix::Source(const qsw::CancelToken&)>;

    // The fix sheet passes neither platform nor version; the editor passes both, and they reach the
    // App Store Connect read unchanged.
    static Read prepare(const TrackedApp& app, const std::optional<QString>& platform,
                        const std::optional<QString>& versionID, const DataStore& store,
                        const ListingService::ClientFactory& makeClient);
};

}  // namespace orv
