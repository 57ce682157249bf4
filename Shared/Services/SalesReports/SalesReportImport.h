#pragma once
// One run of one App Store Connect account's sales report import: brings the account's archive of
// daily reports (SalesReportArchive) up to date for the 365 days before today. Every day-and-kind
// pair that is neither archived nor remembered in the import state (empty, gone or refused) is
// requested, newest day first and kind by kind, with a pause before every request but the first;
// each answer is recorded and the run stops at the first failure, leaving the rest for the next run.
// Only a report is archived as one: an answer that is not the kind's report (SalesReportArchive::
// checkReport: a sign-in page, plain text, another kind's table, an empty body) fails its request as
// malformed, logged with its kind and day, and the day stays open. A state that has not seen the
// archive checked yet has it checked once first, so that a day kept from such an answer is asked again.
// The state ("state.json") is saved before run() returns, whatever the outcome; a run whose state
// could not be saved has failed, whatever it fetched.
//
// A plain value. run() blocks (requests, pauses, file work) and belongs on the agent's serial sales
// worker: two runs for one account must never overlap, and the scheduler starts them one after
// another there. It writes files and log lines only; it posts nothing.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "Model/Sales/SalesReportImportState.h"
#include "Model/Sales/SalesReportKind.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/SalesReports/SalesReportSource.h"
#include "utils/CancelToken.h"

namespace orv {

class SalesReportImport {
public:
    struct Outcome {
        enum class Kind {
            // Every pair visited; none of the two newest days was missing.
            finished,
            // Every pair visited, but a report of one of the two newest days is not there yet.
            waitingForNewestDays,
            // Cancelled before a request.
            cancelled,
            // A request or a file write failed; `message` is the state's lastError, or what kept
            // the state from being saved.
            failed,
        };
        Kind kind = Kind::finished;
        QString message;
        // False when the state could not be saved: the one on disk is older than this run.
        bool stateSaved = true;

        bool operator==(const Outcome&) const = default;
    };

    // One request for the report of `kind` on `day`; throws every outcome but the three answers.
    using Fetch = std::function<SalesReportSource::Result(SalesReportKind kind, const QString& day)>;
    using Now = std::function<QDateTime()>;
    // Waits `pace` unless `cancel` is set meanwhile (it then returns early, without throwing).
    using Pause = std::function<void(std::chrono::milliseconds pace, const qsw::CancelToken& cancel)>;

    SalesReportImport(SalesReportArchive archive, QUuid accountID, QString vendorNumber,
                      std::chrono::milliseconds pace);

    // `today` is the caller's current UTC day ("yyyy-MM-dd"); the run never reads the clock for days.
    // `now` is asked each time a time is recorded. `pause` defaults to a real wait that ends early on
    // a cancel. Never throws.
    Outcome run(const QString& today, const Now& now, const Fetch& fetch, const qsw::CancelToken& cancel = {},
                const Pause& pause = {}) const;

    // The 365 days before `day`, newest first; a day that does not read counts as 1970-01-01.
    static QStringList lastYearDays(const QString& day);

    // The sentence a user sees for a failed request or write. A server fault (5xx) is reported in
    // App Store Connect's own words, never as a wrong vendor number: it says nothing about the number.
    static QString failureMessage(const std::exception& error);

    bool hasArchivedReports() const;

    // The messages of the two failures the user can fix.
    static const QString salesKeyRoleMessage;
    static const QString vendorNumberMessage;

private:
    // Nothing when saved; otherwise, logged, the sentence for the user.
    std::optional<QString> save(const SalesReportImportState& state) const;
    QString reference() const;

    SalesReportArchive m_archive;
    QUuid m_accountID;
    QString m_vendorNumber;
    std::chrono::milliseconds m_pace;
};

}  // namespace orv
