/*
 * Keeps gzipped daily reports on disk, in a folder per account and kind with one file per day, and
 * hands them to the mapping. `write()` lets a report in only after `checkReport()` has inflated it
 * and found the kind's columns; `removeNonReports()` puts stored files through the same check.
 * Reading goes from `reportBytes` through `reportText` to a parsed table, and a day that fails is
 * logged and left out. `mappedDays()` joins these reads with the empty days from the saved import
 * state and runs `SalesDayMapping` over them.
 */
#include "Services/SalesReports/SalesReportArchive.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "Model/ASC/ASCError.h"
#include "Model/Accounts/Account.h"
#include "Services/Formats/Gzip.h"
#include "Services/Formats/GzipError.h"
#include "Services/SalesReports/SalesDayMapping.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/JsonFileRead.h"
#include "Services/Sync/LineState.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// `reportFile()` appends this and `days()` cuts it off again, so both must use the same text.
const QString kReportSuffix = QStringLiteral(".tsv.gz");

// The names come in no particular order, and a folder that does not exist gives an empty list, so
// callers need no check of their own.
QStringList entryNames(const DataPath& folder) {
    return QDir(folder.path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
}

// The size is tested before anything is read, so an oversized file never gets into memory.
QByteArray reportBytes(const DataPath& file) {
    QFile f(file.path());
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The report file could not be opened."), 0, f.errorString());
    // A file an earlier build kept past the limits is read no more than a new one could be.
    if (f.size() > SalesReportArchive::maxReportBytes)
        throw Error(QStringLiteral("The report file is larger than a day's report can be."));
    return f.readAll();
}

QString reportText(const QByteArray& report) {
    // Inflated a step at a time, every line checked as it comes: a report that unpacks to one
    // endless line fails at the line bound instead of being held whole first.
    QByteArray bytes;
    // Carries the unfinished line from one step to the next, since a step can end in the middle of
    // a line.
    LineState lines;
    gunzipInSteps(report, SalesReportArchive::maxReportTextBytes, [&](const char* data, qsizetype size) {
        // Wraps the step's memory without copying it, so it is good only inside this callback; the
        // append makes the lasting copy.
        const QByteArray step = QByteArray::fromRawData(data, size);
        LineState::validateLines(step, lines);
        bytes.append(step);
    });
    // Stateless, because the whole text is decoded in one call: a character cut off at the end is
    // then an error rather than being held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw Error(QStringLiteral("Segment data is not UTF-8"));
    return text;
}

// Why a table with these headers is no report of the kind; nothing when it is one.
std::optional<QString> headerProblem(const QStringList& headers, SalesReportKind kind) {
    if (headers.isEmpty()) return QStringLiteral("it holds no text");
    for (const QString& column : SalesDayMapping::reportColumns(kind))
        if (!headers.contains(column))
            return QStringLiteral("its first line names no \u201c%1\u201d column").arg(column);
    return std::nullopt;
}

// The limit is shown in whole megabytes, rounded down: 20971520 bytes read as "20 MB".
Error tooLarge(SalesReportKind kind, const QString& day, qint64 limit, const char* form) {
    return Error(QStringLiteral("The %1 report of %2 is larger than %3 %4; it was not kept.")
                     .arg(kind.rawValue(), day,
                          QString::number(limit / (1024 * 1024)) + QStringLiteral(" MB"),
                          QLatin1String(form)));
}

}  // namespace

SalesReportArchive::SalesReportArchive(const DataPaths& paths)
    : m_paths(paths), m_root(paths.entry(QStringLiteral("sales-reports"))) {}

DataPath SalesReportArchive::accountFolder(const QUuid& accountID) const {
    return m_paths.accountFolder(QStringLiteral("sales-reports"), accountID);
}

DataPath SalesReportArchive::kindFolder(const QUuid& accountID, SalesReportKind kind) const {
    return accountFolder(accountID).child(kind.rawValue());
}

QList<QUuid> SalesReportArchive::storedAccountIDs() const {
    QList<QUuid> ids;
    // Entries not named like an account are passed over, so stray files do no harm.
    for (const QString& name : entryNames(m_root))
        if (DataPaths::isAccountID(name)) ids.append(QUuid::fromString(name));
    return ids;
}

std::optional<SalesReportImportState> SalesReportArchive::state(const QUuid& accountID) const {
    return JsonFileRead<SalesReportImportState>::read(
               accountFolder(accountID).child(QStringLiteral("state.json")))
        .value;
}

void SalesReportArchive::saveState(const SalesReportImportState& state, const QUuid& accountID) const {
    accountFolder(accountID)
        .child(QStringLiteral("state.json"))
        .write(json::writeDocument(state.toJson(), false));
}

void SalesReportArchive::removeAccount(const QUuid& accountID) const {
    if (!accountFolder(accountID).removeRecursively())
        throw Error(QStringLiteral("The sales report archive of the account could not be deleted."));
}

// The quiet form of `removeAccount()`: a failed deletion is dropped, and the folder may still be
// there afterwards.
void SalesReportArchive::remove(const QUuid& accountID) const {
    try {
        removeAccount(accountID);
    } catch (const Error&) {
    }
}

QStringList SalesReportArchive::days(const QUuid& accountID, SalesReportKind kind) const {
    QStringList days;
    for (const QString& name : entryNames(kindFolder(accountID, kind)))
        if (name.endsWith(kReportSuffix)) days.append(name.chopped(kReportSuffix.size()));
    // `removeDays()` stops at the first day that is not older, so it relies on this order.
    days.sort();
    return days;
}

DataPath SalesReportArchive::reportFile(const QUuid& accountID, SalesReportKind kind,
                                        const QString& day) const {
    return kindFolder(accountID, kind).child(day + kReportSuffix);
}

// The tests run from cheap to costly, and the file is touched only after the last, so a refused
// report leaves the day's stored one in place.
void SalesReportArchive::write(const QByteArray& report, const QUuid& accountID, SalesReportKind kind,
                               const QString& day) const {
    // The day becomes part of a file name, so it must have the form of a day before a path is
    // built from it.
    if (!DataPaths::isDay(day)) throw DataPathError::invalidComponent(day);
    if (report.size() > maxReportBytes) throw tooLarge(kind, day, maxReportBytes, "as delivered");
    checkReport(report, kind, day);
    reportFile(accountID, kind, day).write(report);
}

// Throws unless the bytes inflate within the limit to UTF-8 lines with the kind's columns in the
// header. The whole report is inflated, so damage after the header is found too.
void SalesReportArchive::checkReport(const QByteArray& bytes, SalesReportKind kind, const QString& day) {
    const auto notAReport = [&](const QString& what) {
        return ASCError::malformedResponse(
            QStringLiteral("the %1 report of %2 is no report: %3").arg(kind.rawValue(), day, what));
    };
    // Only the first line is kept: the rest is inflated and checked a step at a time.
    std::optional<QStringList> headers;
    // The first line with any text becomes the header; blank lines before it are skipped and later
    // lines are not kept.
    const auto take = [&](const QString& line) {
        if (!headers && !line.isEmpty()) headers = line.split(u'\t');
    };
    try {
        LineState lines;
        gunzipInSteps(bytes, maxReportTextBytes, [&](const char* data, qsizetype size) {
            LineState::forEachLine(QByteArray::fromRawData(data, size), lines, take);
        });
        // The last line may lack a line break and is then still in the buffer. Without this call,
        // a report of one unterminated header line would seem to hold no text.
        take(LineState::decode(lines.buffer));
    } catch (const GzipError& error) {
        // Excess size is reported as such and not as a malformed report, since the content may be
        // sound.
        if (error.kind() == GzipError::Kind::outputTooLarge)
            throw tooLarge(kind, day, maxReportTextBytes, "inflated");
        throw notAReport(QStringLiteral("it does not inflate (%1)").arg(error.description()));
    } catch (const ASCError& error) {
        throw notAReport(error.kind() == ASCError::Kind::notUTF8 ? QStringLiteral("it is not UTF-8 text")
                                                                 : error.message());
    }
    // Without any text there is no header, and the empty list gives the "holds no text" reason.
    if (const std::optional<QString> problem = headerProblem(headers.value_or(QStringList()), kind))
        throw notAReport(*problem);
}

// Deletes the stored files that fail `checkReport()` and returns how many went.
int SalesReportArchive::removeNonReports(const QUuid& accountID) const {
    int removed = 0;
    for (SalesReportKind kind : SalesReportKind::allCases()) {
        for (const QString& day : days(accountID, kind)) {
            const DataPath file = reportFile(accountID, kind, day);
            QByteArray bytes;
            try {
                bytes = reportBytes(file);
            } catch (const Error&) {
                // A file that cannot be read has not been shown to be no report, so it stays.
                continue;
            }
            QString why;
            try {
                checkReport(bytes, kind, day);
                continue;
            } catch (const ASCError& error) {
                // The check throws `ASCError` for malformed content and `Error` for excess size;
                // either one leads to deletion.
                why = error.message();
            } catch (const Error& error) {
                why = error.description();
            }
            ORV_LOG(QStringLiteral("Sales reports: %1 %2 for %3: %4; asking for it again")
                        .arg(kind.rawValue(), day, Account::logReference(accountID), why));
            // Only deletions that worked are counted; a file that would not go stays listed by
            // `days()`.
            if (file.removeRecursively()) ++removed;
        }
    }
    return removed;
}

// Deletes the reports of every kind dated before `day`, which itself is kept: given the third of
// three stored days, the first two go.
int SalesReportArchive::removeDays(const QUuid& accountID, const QString& day) const {
    int removed = 0;
    for (SalesReportKind kind : SalesReportKind::allCases()) {
        for (const QString& listed : days(accountID, kind)) {
            if (!(listed < day)) break;  // ascending
            // Through the checked path: never through a kind folder that is a link to elsewhere.
            if (reportFile(accountID, kind, listed).removeRecursively()) ++removed;
        }
    }
    return removed;
}

std::optional<TSVTable> SalesReportArchive::table(const QUuid& accountID, SalesReportKind kind,
                                                  const QString& day) const {
    try {
        TSVTable table(reportText(reportBytes(reportFile(accountID, kind, day))));
        // The header is tested on reading as well, since the file on disk may hold something that
        // did not come through `write()`.
        if (const std::optional<QString> problem = headerProblem(table.headers, kind))
            throw Error(QStringLiteral("It is no %1 report: %2.").arg(kind.rawValue(), *problem));
        return table;
    } catch (const Error& e) {
        ORV_LOG(QStringLiteral("Sales reports: couldn’t read %1 %2 for %3: %4")
                    .arg(kind.rawValue(), day, Account::logReference(accountID), e.description()));
        return std::nullopt;
    }
}

// Holds every day of the kind parsed at once, unlike `mappedDays()`, which reads them one by one.
// Days that do not read are missing from the map.
std::map<QString, TSVTable> SalesReportArchive::tables(const QUuid& accountID, SalesReportKind kind) const {
    std::map<QString, TSVTable> tables;
    for (const QString& day : days(accountID, kind))
        if (std::optional<TSVTable> parsed = table(accountID, kind, day))
            tables.emplace(day, std::move(*parsed));
    return tables;
}

SalesReportArchive::MappedDays SalesReportArchive::mappedDays(const QUuid& accountID,
                                                              const QSet<QString>& appIDs,
                                                              const ExchangeRates& rates,
                                                              const qsw::CancelToken& cancel) const {
    // Read once for all three kinds, so they work from the same state. Without a saved state no
    // day counts as empty.
    const std::optional<SalesReportImportState> stored = state(accountID);
    const auto input = [&](SalesReportKind kind) {
        SalesDayMapping::KindInput in;
        in.days = days(accountID, kind);
        // Captures `kind` by value because the reader is called after this lambda has returned,
        // when its parameter is gone.
        in.read = [this, accountID, kind, cancel](const QString& day) -> std::optional<TSVTable> {
            // After a cancel the remaining days read as nothing, so the mapping ends early with
            // partial sums. The caller must test the token before using the result.
            if (cancel.isCancelled()) return std::nullopt;
            return table(accountID, kind, day);
        };
        if (stored) {
            const auto empty = stored->emptyDays.find(kind);
            if (empty != stored->emptyDays.end()) in.emptyDays = empty->second;
        }
        return in;
    };
    // The three inputs have the same type, so the compiler would not notice if two were swapped;
    // their order must follow the parameters of `map()`.
    return SalesDayMapping::map(input(SalesReportKind::sales), input(SalesReportKind::subscription),
                                input(SalesReportKind::subscriptionEvent), appIDs, rates);
}

}  // namespace orv
