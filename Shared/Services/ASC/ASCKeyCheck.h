#pragma once
// Probes an App Store Connect key once to learn what it may do: lists every app it sees, then asks
// for one analytics report request and one app info of a probe app. A probe refused for the key's
// role marks that capability missing; a probe that fails for any other reason (network, 404, 5xx,
// another refusal) settles nothing, so the capability keeps the state the account last recorded.
//
// Blocking; run on a worker thread. The probes run one after the other.
#include <QList>
#include <QStringList>
#include <optional>

#include "Model/ASC/ASCApp.h"
#include "Model/Accounts/ASCKeyAccess.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCServerInterface;

struct ASCKeyCheck {
    QList<ASCApp> apps;
    // In probe order: analyticsReports before listing.
    QList<ASCKeyAccess> missingAccess;
    // Capabilities whose probe settled nothing (their state was carried over).
    QList<ASCKeyAccess> inconclusive;
    QStringList unlistedTrackedAppIDs;

    // `previousAccess` is the account's stored tested access (absent: never tested, so an
    // inconclusive probe counts as granted). Throws only when listing the apps fails.
    static ASCKeyCheck run(ASCServerInterface& interface, const QStringList& trackedAppIDs,
                           const std::optional<QList<ASCKeyAccess>>& previousAccess = std::nullopt,
                           const qsw::CancelToken& cancel = {});
};

}  // namespace orv
