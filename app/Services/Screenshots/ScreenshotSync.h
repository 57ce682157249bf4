#pragma once
// Brings one screenshot set of a version localization (one row of the upload plan) into line with
// the plan's files: screenshots App Store Connect already holds with the same content stay, the rest
// of the set is deleted, missing files are uploaded (reserve, send the parts, commit with the MD5),
// processing is awaited, rejected uploads are removed and the set is put in the plan's order.
//
// Threads: blocking, sequential code for a worker thread. One object serves every row of an upload,
// several rows at once: it keeps no state between calls. isStopping and onStage are called on the
// calling worker; the caller queues what it shows to the main thread. The client, the clock and the
// waits are injected so tests never sleep.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <exception>
#include <functional>
#include <optional>

#include "Model/ASC/ScreenshotReservation.h"
#include "Model/Listing/ListingScreenshot.h"
#include "app/Models/Screenshots/ScreenshotFile.h"
#include "app/Models/Screenshots/ScreenshotSyncOutcome.h"
#include "app/Models/Screenshots/ScreenshotUploadPlan.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCServerInterface;

class ScreenshotSync {
public:
    using Rejection = ScreenshotSyncOutcome::Rejection;
    using Outcome = ScreenshotSyncOutcome;
    using Stage = ScreenshotSyncStage;

    // Sends one part's bytes; throws the HTTP error of a refused part or the transport error.
    using Put =
        std::function<void(const ScreenshotReservation::Part&, const QByteArray&, const qsw::CancelToken&)>;
    using ReadFile = std::function<QByteArray(const QString& path)>;
    // Monotonic seconds.
    using Clock = std::function<double()>;
    // Waits `seconds`; throws when `cancel` is set meanwhile.
    using Sleeper = std::function<void(double seconds, const qsw::CancelToken& cancel)>;
    // The user's text for a failure.
    using FailureText = std::function<QString(const std::exception_ptr&)>;

    struct Configuration {
        Put put;                  // default: the client's uploadScreenshotPart
        ReadFile readFile;        // default: the whole file, regular files only
        Clock clock;              // default: a steady clock
        Sleeper sleeper;          // default: the cancel token's wait
        FailureText failureText;  // default: the error's own description
        double pollInterval = 2;
        double pollLimit = 300;
        double retryDelay = 1;
    };

    // `interface` is the client of the account's listing key; the caller keeps it while calls run.
    ScreenshotSync(ASCServerInterface& interface, const QUuid& accountID, Configuration configuration);
    ScreenshotSync(ASCServerInterface& interface, const QUuid& accountID);

    const QUuid& accountID() const { return m_accountID; }

    // Uploads one file into a set and commits it; the new screenshot's id. On a failure after the
    // reservation the reservation is deleted and the failure passed on.
    QString upload(const ScreenshotFile& file, const QString& setID, const qsw::CancelToken& cancel = {});
    // One part, tried up to four times on 429, 500, 502, 503, 504 or a transport error, waiting
    // 1, 2, 3 × retryDelay between tries.
    void send(const ScreenshotReservation::Part& part, const QByteArray& body,
              const qsw::CancelToken& cancel = {});
    // Screenshot id -> last read, for every id that reached "COMPLETE" or "FAILED" within pollLimit.
    // Never throws; a cancel ends the poll early.
    QMap<QString, ListingScreenshot> waitForProcessing(const QSet<QString>& ids,
                                                       const qsw::CancelToken& cancel = {});
    // One row's run. Never throws. isStopping is asked before each upload; onStage hears preparing,
    // sending before each upload, and processing before the poll.
    Outcome sync(const ScreenshotUploadPlan::Row& row, const QString& localizationID,
                 const std::function<bool()>& isStopping, const std::function<void(const Stage&)>& onStage,
                 const qsw::CancelToken& cancel = {});

    // "<count> [<state> <checksum prefix>, ...]" for the log.
    static QString describe(const QList<ListingScreenshot>& screenshots);

private:
    void log(const ScreenshotUploadPlan::Row& row, const QString& message) const;

    ASCServerInterface& m_interface;
    const QUuid m_accountID;
    Configuration m_configuration;
};

}  // namespace orv
