#pragma once
// Creates the analytics report requests that apps lack, with one App Store Connect client signed by
// an Admin key: per app ONGOING first (daily reports), then ONE_TIME_SNAPSHOT (past data), strictly
// one request after another. Every failure is sorted into a problem of one app (the run goes on) or
// a problem of the key (the run stops; requests already created stay created).
//
// Blocking: a worker thread's call. Never throws (a cancel ends the run like a key problem would,
// with no key problem set).
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

#include "app/Models/Accounts/ReportActivationNeed.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCServerInterface;

class ReportRequestCreation {
public:
    ReportRequestCreation() = delete;

    // An app's App Store identifier and the kinds of request to create for it.
    using Item = std::pair<QString, ReportActivationNeed>;

    struct Result {
        // The last per-app failure of each app that had one.
        QMap<QString, QString> problems;
        // What was created per app (a snapshot answered with 409 counts); flags only ever set.
        QMap<QString, ReportActivationNeed> requested;
        // Set when the run stopped because the key itself is unusable.
        std::optional<QString> keyProblem;
    };

    static QString stoppedDailyReportsText();
    static QString noAdminRoleText();
    static QString keyNotAcceptedText();
    // A typed key ID of the wrong form (the token signer refuses it before any request).
    static QString invalidKeyIDText();

    static Result requestReports(const QList<Item>& items, ASCServerInterface& interface,
                                 const qsw::CancelToken& cancel = {});
};

}  // namespace orv
