/*
 * Lists the key's apps, picks one of them and sends two small reads against it, sorting each
 * outcome through ASCErrorText::deniedAccess. The calls share one cancel token, and the second
 * probe runs even when the first was refused.
 */
#include "Services/ASC/ASCKeyCheck.h"

#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerInterface.h"
#include "utils/TransportError.h"

namespace orv {

ASCKeyCheck ASCKeyCheck::run(ASCServerInterface& interface, const QStringList& trackedAppIDs,
                             const std::optional<QList<ASCKeyAccess>>& previousAccess,
                             const qsw::CancelToken& cancel) {
    ASCKeyCheck check;
    check.apps = interface.apps(cancel);
    QStringList listed;
    for (const ASCApp& app : check.apps) listed.append(app.id);
    for (const QString& id : trackedAppIDs)
        if (!listed.contains(id)) check.unlistedTrackedAppIDs.append(id);
    // Without an app there is no path to probe, so both access lists stay empty though nothing was
    // tested.
    if (check.apps.isEmpty()) return check;

    QString probeApp = check.apps.first().id;
    // The first tracked app the key can see is preferred: tracked 9, 5 with listed 3, 5 probes 5;
    // with no match it stays 3.
    for (const QString& id : trackedAppIDs) {
        if (listed.contains(id)) {
            probeApp = id;
            break;
        }
    }
    const QString appPath = QStringLiteral("/v1/apps/") + ASCServerInterface::segment(probeApp);
    const QList<std::pair<ASCKeyAccess, QString>> probes = {
        {ASCKeyAccess::analyticsReports, appPath + QStringLiteral("/analyticsReportRequests")},
        {ASCKeyAccess::listing, appPath + QStringLiteral("/appInfos")}};
    for (const auto& [access, path] : probes) {
        try {
            interface.getDocument(path, {{QStringLiteral("limit"), QStringLiteral("1")}}, cancel);
        } catch (const qsw::TransportError& error) {
            // A cancel says nothing about the key, so it ends the whole check instead of counting
            // as inconclusive.
            if (error.isCancelled()) throw;
            check.inconclusive.append(access);
        } catch (const std::exception& error) {
            // The denial must name the very capability probed; a refusal explained otherwise is
            // inconclusive.
            if (ASCErrorText::deniedAccess(error) == access) {
                check.missingAccess.append(access);
                continue;
            }
            check.inconclusive.append(access);
        }
        // Carries over an earlier refusal: if the listing probe times out and previousAccess holds
        // just analyticsReports, listing is reported both inconclusive and missing.
        if (check.inconclusive.contains(access) && previousAccess && !previousAccess->contains(access))
            check.missingAccess.append(access);
    }
    return check;
}

}  // namespace orv
