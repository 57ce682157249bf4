#pragma once
// Which of its two analytics report requests an app still lacks: daily reports (a live ONGOING
// request) and past data (a ONE_TIME_SNAPSHOT request). Derived from the app's requests as App Store
// Connect lists them and the sync state's wish for history, and re-derived after someone acted.
// A plain value; access types compare as exact text.
#include <QList>

#include "Model/ASC/ASCReportRequest.h"

namespace orv {

struct ReportActivationNeed {
    bool dailyReports = false;
    bool pastData = false;

    bool operator==(const ReportActivationNeed&) const = default;
    bool isEmpty() const { return !dailyReports && !pastData; }

    ReportActivationNeed() = default;
    ReportActivationNeed(bool daily, bool past) : dailyReports(daily), pastData(past) {}
    // Daily reports without a live ONGOING request; past data when history still needs switching
    // on, or when no ONE_TIME_SNAPSHOT request exists.
    ReportActivationNeed(const QList<ASCReportRequest>& requests, bool historyNeedsSwitchingOn);

    // What is still missing of this need (found at load from `before`) now that the app's requests
    // are `after`. Flags only clear: past data only through a snapshot request that was not there
    // at load.
    ReportActivationNeed remaining(const QList<ASCReportRequest>& before,
                                   const QList<ASCReportRequest>& after) const;

    // Some request is ONGOING and not stopped for inactivity.
    static bool hasLiveOngoingRequest(const QList<ASCReportRequest>& requests);
};

}  // namespace orv
