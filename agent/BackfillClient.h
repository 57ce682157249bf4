#pragma once
// The App Store Connect calls behind an app's history (one-time snapshot) report request: list the
// app's report requests, create a snapshot request, and list a request's reports and a report's
// daily instances to judge whether an existing request can still deliver. One client serves one
// account. Every call blocks and is made on a worker thread; failures are thrown as the App Store
// Connect client throws them (HTTP status, key-role refusals, transport errors).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "Model/ASC/ASCReportRequest.h"
#include "Model/Accounts/Account.h"
#include "utils/CancelToken.h"

namespace orv {

class KeychainStore;

class BackfillClient {
public:
    struct Report {
        QString id;
        QString name;
    };
    // Made on the worker thread that uses it, and destroyed there.
    using Factory = std::function<std::unique_ptr<BackfillClient>(const Account& account)>;

    virtual ~BackfillClient() = default;
    virtual QList<ASCReportRequest> reportRequests(const QString& appID, const qsw::CancelToken& cancel) = 0;
    // Creates a "ONE_TIME_SNAPSHOT" request; an existing one fails with HTTP 409.
    virtual void createSnapshotRequest(const QString& appID, const qsw::CancelToken& cancel) = 0;
    virtual QList<Report> analyticsReports(const QString& requestID, const qsw::CancelToken& cancel) = 0;
    // The processing dates ("yyyy-MM-dd") of the report's daily instances.
    virtual QStringList instanceDates(const QString& reportID, const qsw::CancelToken& cancel) = 0;

    // The real client: ASCServerInterface for the account, general purpose, keys from `keychain`.
    static Factory asc(const KeychainStore& keychain);
};

}  // namespace orv
