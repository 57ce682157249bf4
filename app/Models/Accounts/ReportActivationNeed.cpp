/*
 * Derives two missing-request flags from an app's request list, then narrows them against a later
 * list. Daily reports use the same test both times, while past data does not: at first an old
 * snapshot can count, afterwards only a new one does.
 */
#include "app/Models/Accounts/ReportActivationNeed.h"

#include <QSet>

namespace orv {

namespace {

const QString ongoing = QStringLiteral("ONGOING");
const QString snapshot = QStringLiteral("ONE_TIME_SNAPSHOT");

}  // namespace

ReportActivationNeed::ReportActivationNeed(const QList<ASCReportRequest>& requests,
                                           bool historyNeedsSwitchingOn) {
    dailyReports = !hasLiveOngoingRequest(requests);
    const bool hasSnapshot = std::any_of(requests.begin(), requests.end(),
                                         [](const ASCReportRequest& r) { return r.accessType == snapshot; });
    pastData = historyNeedsSwitchingOn || !hasSnapshot;
}

bool ReportActivationNeed::hasLiveOngoingRequest(const QList<ASCReportRequest>& requests) {
    return std::any_of(requests.begin(), requests.end(), [](const ASCReportRequest& r) {
        return r.accessType == ongoing && !r.stoppedDueToInactivity;
    });
}

ReportActivationNeed ReportActivationNeed::remaining(const QList<ASCReportRequest>& before,
                                                     const QList<ASCReportRequest>& after) const {
    // Ids tell a new snapshot from an old one. With snapshot A before and A and B after, B clears
    // pastData; with A alone after, a set pastData stays set.
    QSet<QString> known;
    for (const ASCReportRequest& request : before) known.insert(request.id);
    const bool newSnapshot = std::any_of(after.begin(), after.end(), [&](const ASCReportRequest& r) {
        return r.accessType == snapshot && !known.contains(r.id);
    });
    return {dailyReports && !hasLiveOngoingRequest(after), pastData && !newSnapshot};
}

}  // namespace orv
