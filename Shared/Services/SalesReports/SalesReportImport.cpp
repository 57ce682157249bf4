/*
 * Fills the gaps in an account's year of daily reports and keeps the record of what need not be
 * asked again. A run works in phases, each relying on the one before: load or restart the state,
 * drop what is too old or unreadable as a report, list what is left, work out per kind the
 * earliest day known to have been answered, then request the open pairs. Answers go to the archive
 * or into the state's day sets, and every way out of the run saves that state. The small helpers
 * classify errors and trim or search the day sets.
 */
#include "Services/SalesReports/SalesReportImport.h"

#include <algorithm>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Services/ASC/ASCErrorText.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "utils/Error.h"
#include "utils/HTTPError.h"

namespace orv {

namespace {

// The caller passes its own line, since __LINE__ in here would always name this helper. The
// default function name suits run(); save() passes its own.
void logLine(const QString& message, int line, const char* function = "run(today:now:fetch:)") {
    AppLog::log(message, __FILE__, line, function);
}

bool mentionsVendor(const std::exception& error) {
    const std::optional<QString> details = ASCErrorText::details(error);
    return details && details->contains(QLatin1String("vendor"), Qt::CaseInsensitive);
}

// A non-sales kind that App Store Connect refuses for a confirmed vendor number: the account has no
// such reports for that day (it had no subscriptions yet), which is no failure.
bool isRefusal(const std::exception& error, SalesReportKind kind, bool vendorConfirmed) {
    // An error without a status or code compares unequal and so is no refusal. Sales is excluded
    // because a 400 there may mean that the vendor number itself is wrong.
    return kind != SalesReportKind::sales && vendorConfirmed && qsw::httpStatusCode(error) == 400 &&
           ASCErrorText::errorCode(error) == QStringLiteral("PARAMETER_ERROR.INVALID") &&
           mentionsVendor(error);
}

// Days in yyyy-MM-dd form sort as text in date order, so a string comparison is enough. The oldest
// day itself is kept. A kind whose days all go keeps its empty set, which is why later code tests
// for emptiness as well as presence.
void keepFrom(SalesReportImportState::KindDays& kinds, const QString& oldest) {
    for (auto& [kind, days] : kinds)
        for (auto it = days.begin(); it != days.end();) it = *it < oldest ? days.erase(it) : std::next(it);
}

bool contains(const SalesReportImportState::KindDays& kinds, SalesReportKind kind, const QString& day) {
    const auto found = kinds.find(kind);
    return found != kinds.end() && found->second.count(day) > 0;
}

}  // namespace

const QString SalesReportImport::salesKeyRoleMessage = QStringLiteral(
    "This account\u2019s API key isn\u2019t allowed to read Sales and Trends reports, which requires a key "
    "with "
    "the Sales and Reports, Finance, or Admin role.");
const QString SalesReportImport::vendorNumberMessage = QStringLiteral(
    "Apple didn\u2019t recognize the vendor number. You can find it in App Store Connect under Payments and "
    "Financial Reports.");

SalesReportImport::SalesReportImport(SalesReportArchive archive, QUuid accountID, QString vendorNumber,
                                     std::chrono::milliseconds pace)
    : m_archive(std::move(archive)),
      m_accountID(accountID),
      m_vendorNumber(std::move(vendorNumber)),
      m_pace(pace) {}

QString SalesReportImport::reference() const {
    return Account::logReference(m_accountID);
}

// Counting starts at 1, so the day itself is left out: for 2024-03-10 the list runs from
// 2024-03-09 back to 2023-03-11.
QStringList SalesReportImport::lastYearDays(const QString& day) {
    const qint64 number = DayMath::dayNumber(day);
    QStringList days;
    days.reserve(365);
    for (int k = 1; k <= 365; ++k) days.append(DayMath::dayString(number - k));
    return days;
}

// Only a 403 with no code or the general FORBIDDEN_ERROR is blamed on the key's role; a more
// specific code, such as one about agreements, keeps the error's own text. A 400 is blamed on the
// vendor number only when its details mention a vendor.
QString SalesReportImport::failureMessage(const std::exception& error) {
    const std::optional<int> status = qsw::httpStatusCode(error);
    if (status == 403) {
        const std::optional<QString> code = ASCErrorText::errorCode(error);
        if (!code || *code == QStringLiteral("FORBIDDEN_ERROR")) return salesKeyRoleMessage;
    }
    if (status == 400 && mentionsVendor(error)) return vendorNumberMessage;
    return ASCErrorText::message(error);
}

// Judged by file names alone; days remembered as empty do not count.
bool SalesReportImport::hasArchivedReports() const {
    return std::any_of(SalesReportKind::allCases().cbegin(), SalesReportKind::allCases().cend(),
                       [&](SalesReportKind kind) { return !m_archive.days(m_accountID, kind).isEmpty(); });
}

// The result is empty on success, so run() negates it to fill the outcome's stateSaved.
std::optional<QString> SalesReportImport::save(const SalesReportImportState& state) const {
    try {
        m_archive.saveState(state, m_accountID);
        return std::nullopt;
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Sales reports: couldn\u2019t save import state for %1: %2")
                    .arg(reference(), qsw::describe(e)),
                __LINE__, "save(_:)");
        return failureMessage(e);
    }
}

SalesReportImport::Outcome SalesReportImport::run(const QString& today, const Now& now, const Fetch& fetch,
                                                  const qsw::CancelToken& cancel, const Pause& pause) const {
    const auto freshState = [&] {
        SalesReportImportState fresh;
        fresh.vendorNumber = m_vendorNumber;
        return fresh;
    };
    SalesReportImportState state = m_archive.state(m_accountID).value_or(freshState());
    // Reports and remembered days belong to the number they were fetched with, so both are
    // discarded. This comes before the archive is listed, so that the removed days count as open.
    if (state.vendorNumber != m_vendorNumber) {
        logLine(QStringLiteral("Sales reports: vendor number changed for %1; starting over").arg(reference()),
                __LINE__);
        m_archive.remove(m_accountID);
        state = freshState();
    }

    const QStringList days = lastYearDays(today);
    const QString oldest = days.last();
    // The newest day that may be settled as having no report. With today 2024-03-10 it is
    // 2024-03-07, so only 03-08 and 03-09 count as possibly still to come.
    const QString cutoff = DayMath::dayString(DayMath::dayNumber(today) - 3);
    const int dropped = m_archive.removeDays(m_accountID, oldest);
    // Once per state: a day whose file holds no report of its kind is open again.
    if (!state.archiveChecked) {
        // Must precede the listing below, or the deleted days would still be skipped in this run.
        // The flag reaches the disk with the save that ends the run; if that save fails, the next
        // run checks again.
        m_archive.removeNonReports(m_accountID);
        state.archiveChecked = true;
    }
    keepFrom(state.emptyDays, oldest);
    keepFrom(state.goneDays, oldest);

    // The days archived before this run, ascending; each pair is visited once, so what the run
    // writes never needs to be looked up again.
    std::map<SalesReportKind, QStringList> archived;
    // The list serves for its first, earliest day; the set makes the lookup for each pair quick.
    std::map<SalesReportKind, QSet<QString>> archivedSet;
    for (SalesReportKind kind : SalesReportKind::allCases()) {
        archived[kind] = m_archive.days(m_accountID, kind);
        archivedSet[kind] = QSet<QString>(archived[kind].cbegin(), archived[kind].cend());
    }
    const auto emptySales = state.emptyDays.find(SalesReportKind::sales);
    // A sales report or a settled empty sales day shows that the number was accepted before. Only
    // then can a 400 for another kind be read as "no such reports" instead of a wrong number.
    bool vendorConfirmed = !archived[SalesReportKind::sales].isEmpty() ||
                           (emptySales != state.emptyDays.end() && !emptySales->second.empty());

    // Per kind, the earliest day that brought a report or a settled "none". With reports from
    // 2024-02-10 and an empty day 2024-02-05 it is 2024-02-05. A kind with neither has no entry.
    // It is not updated during the run.
    std::map<SalesReportKind, QString> earliestKnown;
    for (SalesReportKind kind : SalesReportKind::allCases()) {
        std::optional<QString> earliest;
        if (!archived[kind].isEmpty()) earliest = archived[kind].first();
        const auto empty = state.emptyDays.find(kind);
        if (empty != state.emptyDays.end() && !empty->second.empty() &&
            (!earliest || *empty->second.begin() < *earliest))
            earliest = *empty->second.begin();
        if (earliest) earliestKnown[kind] = *earliest;
    }
    if (state.refusedDays) {
        for (auto& [kind, refused] : *state.refusedDays) {
            const auto earliest = earliestKnown.find(kind);
            for (auto it = refused.begin(); it != refused.end();) {
                // A refusal is believed only for days before the kind's first known answer. With
                // that at 2024-02-05, a refused 02-01 stays remembered, while 02-06 is forgotten
                // and requested again.
                const bool keep =
                    !(*it < oldest) && (earliest == earliestKnown.end() || *it < earliest->second);
                it = keep ? std::next(it) : refused.erase(it);
            }
        }
    }

    // What the skip test reads: the remembered sets as they stood before this run's answers.
    const SalesReportImportState remembered = state;
    bool waiting = false;
    int added = 0;
    bool firstRequest = true;
    // Newest first, so a run that stops early has already fetched the most recent days.
    for (const QString& day : days) {
        for (SalesReportKind kind : SalesReportKind::allCases()) {
            if (archivedSet[kind].contains(day) || contains(remembered.emptyDays, kind, day) ||
                contains(remembered.goneDays, kind, day) ||
                (remembered.refusedDays && contains(*remembered.refusedDays, kind, day)))
                continue;
            // Skipped pairs never reach this point, so a run with little to fetch does not wait
            // for the days it already has.
            if (!firstRequest) {
                if (pause)
                    pause(m_pace, cancel);
                else
                    cancel.sleepUnlessCancelled(m_pace);
            }
            firstRequest = false;
            // Checked after the pause, which returns early on a cancel without throwing. Saving
            // here keeps the empty, gone and refused days learned so far.
            if (cancel.isCancelled()) return {Outcome::Kind::cancelled, {}, !save(state)};

            std::exception_ptr failure;
            try {
                const SalesReportSource::Result answer = fetch(kind, day);
                if (const auto* report = std::get_if<SalesReportSource::Report>(&answer)) {
                    // Throws when the bytes are no report or cannot be stored, and is then handled
                    // like a failed request. The count and the confirmation follow it, so they
                    // stand for stored reports only.
                    m_archive.write(report->gzipBytes, m_accountID, kind, day);
                    ++added;
                    if (kind == SalesReportKind::sales) vendorConfirmed = true;
                } else if (std::holds_alternative<SalesReportSource::NotFound>(answer)) {
                    if (kind == SalesReportKind::sales) vendorConfirmed = true;
                    // A missing recent report may still appear, so the day is left open and asked
                    // for again next run; an older one is recorded as empty.
                    if (cutoff < day)
                        waiting = true;
                    else
                        state.emptyDays[kind].insert(day);
                } else {
                    // Recorded whatever the day's age, and without confirming the vendor number.
                    state.goneDays[kind].insert(day);
                }
                continue;
            } catch (const std::exception& e) {
                // A refusal on or after the kind's earliest known day contradicts earlier answers
                // and goes on to be handled as a failure. Before that day it is passed over, but
                // remembered only up to the cutoff: a refused newest day is asked again next run,
                // without holding up completion.
                if (isRefusal(e, kind, vendorConfirmed)) {
                    const auto earliest = earliestKnown.find(kind);
                    if (earliest == earliestKnown.end() || day < earliest->second) {
                        if (!(cutoff < day)) {
                            if (!state.refusedDays) state.refusedDays.emplace();
                            (*state.refusedDays)[kind].insert(day);
                        }
                        continue;
                    }
                }
                // Kept for use after the handlers, so that both kinds of exception share one path.
                failure = std::current_exception();
            } catch (...) {
                failure = std::current_exception();
            }

            // A request ended by our own cancel is no failure of the account.
            if (cancel.isCancelled()) return {Outcome::Kind::cancelled, {}, !save(state)};
            QString message;
            QString detail;
            std::optional<QString> code;
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                message = failureMessage(e);
                detail = qsw::describe(e);
                code = ASCErrorText::errorCode(e);
            } catch (...) {
                message = detail = ASCErrorText::message(failure);
            }
            // The detail is inserted last because it may contain a percent sign with digits, which
            // a later arg() would take for a placeholder.
            logLine(QStringLiteral("Sales reports: %1 %2 failed for %3 after %4 new: %5")
                        .arg(kind.rawValue(), day, reference())
                        .arg(added)
                        .arg(detail),
                    __LINE__);
            const QDateTime t = now();
            // Marks the start of the present run of failures. Suppose the last failure was at
            // 08:00 and this one is at 09:00: with nothing new the start stays at 08:00, with two
            // new reports it becomes 09:00. A state without a start takes its previous error time,
            // so this must come before lastErrorAt is overwritten.
            if (added >= 1)
                state.failingSince = t;
            else if (!state.failingSince)
                state.failingSince = state.lastErrorAt ? *state.lastErrorAt : t;
            state.lastError = message;
            state.lastErrorCode = code;
            state.lastErrorAt = t;
            return {Outcome::Kind::failed, message, !save(state)};
        }
    }

    // Reached only when every open pair was visited without a failure, so the old error no longer
    // applies.
    state.lastError.reset();
    state.lastErrorCode.reset();
    state.lastErrorAt.reset();
    state.failingSince.reset();
    bool justCompleted = false;
    // Set once and then kept: later runs that fetch new days do not move the completion time.
    if (!waiting && !state.completedAt) {
        state.completedAt = now();
        justCompleted = true;
    }
    // Comes before the log line, so completion is not announced when the state holding it was not
    // saved.
    if (const std::optional<QString> unsaved = save(state)) return {Outcome::Kind::failed, *unsaved, false};
    // A run that changed nothing worth telling leaves no line in the log.
    if (justCompleted || added > 0 || dropped > 0) {
        const QString suffix = waiting         ? QStringLiteral("; waiting for the newest days")
                               : justCompleted ? QStringLiteral("; import complete")
                                               : QString();
        logLine(QStringLiteral("Sales reports: %1 new, %2 dropped for %3%4")
                    .arg(added)
                    .arg(dropped)
                    .arg(reference(), suffix),
                __LINE__);
    }
    return {waiting ? Outcome::Kind::waitingForNewestDays : Outcome::Kind::finished, {}};
}

}  // namespace orv
