#pragma once
// The folder "sales-reports" of the data folder: one folder per App Store Connect account (named by
// the account's UUID in upper-case canonical text) holding "state.json", the account's import state,
// and one folder per report kind ("sales", "subscription", "subscriptionEvent") with one file per
// day, "<yyyy-MM-dd>.tsv.gz": the day's report exactly as App Store Connect delivered it (gzip,
// UTF-8, tab-separated, first line the column names). Report files are written whole and never
// changed; they go when their day leaves the import's window or with the account's folder.
//
// The agent's sales import is the only writer (one account at a time, on its sales worker); every
// program reads. Atomic replacement means a reader sees the old or the new file, never a part.
// A plain value over the folder; several may exist at once; no locks.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <map>
#include <optional>

#include "Model/Sales/ExchangeRates.h"
#include "Model/Sales/SalesReportDay.h"
#include "Model/Sales/SalesReportImportState.h"
#include "Model/Sales/SalesReportKind.h"
#include "Services/Formats/TSVTable.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "utils/CancelToken.h"

namespace orv {

class SalesReportArchive {
public:
    // App identifier -> day -> that app's figures.
    using MappedDays = std::map<QString, std::map<QString, SalesReportDay>>;

    explicit SalesReportArchive(const DataPaths& paths);

    const DataPath& rootURL() const { return m_root; }
    DataPath accountFolder(const QUuid& accountID) const;

    // The accounts that have a folder: entries whose names read as UUIDs, in listing order (not
    // checked to be folders). Empty when the folder is missing or unreadable.
    QList<QUuid> storedAccountIDs() const;

    // The account's import state; nothing, silently, when the file is missing or does not decode.
    std::optional<SalesReportImportState> state(const QUuid& accountID) const;
    // Writes "state.json" (sorted keys, compact). Throws orv::Error when it cannot.
    void saveState(const SalesReportImportState& state, const QUuid& accountID) const;

    // Deletes the account's folder with everything in it; throws orv::Error when something is left.
    void removeAccount(const QUuid& accountID) const;
    // The same for callers that only tidy up: a failure is ignored.
    void remove(const QUuid& accountID) const;

    // The days archived for the kind, ascending: names ending ".tsv.gz" with that ending removed
    // (the rest is not checked). Empty when the folder is missing or unreadable.
    QStringList days(const QUuid& accountID, SalesReportKind kind) const;
    // The file of one day's report ("<kind>/<day>.tsv.gz"); throws DataPathError for a day that is no
    // plain path component.
    DataPath reportFile(const QUuid& accountID, SalesReportKind kind, const QString& day) const;
    // Real daily reports are kilobytes. A day's report past either size (as delivered, or
    // inflated) is not kept: a server sending megabytes a day would fill the disk.
    static constexpr qint64 maxReportBytes = 2 * 1024 * 1024;
    static constexpr qint64 maxReportTextBytes = 32 * 1024 * 1024;

    // Stores one day's report bytes unchanged, once checkReport() found them a report of the kind.
    // `day` must be a canonical day (DataPathError otherwise); throws orv::Error when the file cannot
    // be written or the report passes the sizes above, and checkReport()'s error when the bytes are no
    // report (nothing is written then).
    void write(const QByteArray& report, const QUuid& accountID, SalesReportKind kind,
               const QString& day) const;
    // Returns when `bytes` are a report of `kind` as every reader takes one: gzip (or zlib) data that
    // inflates within maxReportTextBytes to UTF-8 text of lines within LineState::maxLineBytes, whose
    // first line names the kind's columns (SalesDayMapping::reportColumns). Anything else (an empty
    // body, a sign-in page, plain text, another kind's report, damaged data) throws
    // ASCError::malformedResponse saying what it is instead; too much text throws the size error of
    // write(). Inflates a step at a time: the text is never held whole.
    static void checkReport(const QByteArray& bytes, SalesReportKind kind, const QString& day);
    // Deletes every archived file of the account that holds no report of its kind (checkReport()), each
    // logged with its kind and day, so that the import asks for the day again; a file that cannot be
    // opened or passes maxReportBytes is left as it is (every reader skips it). Answers how many went.
    int removeNonReports(const QUuid& accountID) const;
    // Deletes every kind's report files of days before `day`; answers how many went (a file that
    // could not be deleted is not counted).
    int removeDays(const QUuid& accountID, const QString& day) const;

    // One day's report parsed; nothing, logged, when its file cannot be read, inflated or decoded,
    // holds a line longer than LineState::maxLineBytes (no real row comes near it), or is no report
    // of the kind (its header lacks the kind's columns).
    std::optional<TSVTable> table(const QUuid& accountID, SalesReportKind kind, const QString& day) const;
    // Every archived report of the kind parsed, by day. A day whose file table() cannot read is left
    // out and logged; never fails.
    std::map<QString, TSVTable> tables(const QUuid& accountID, SalesReportKind kind) const;

    // The account's archive mapped into per-app days (SalesDayMapping) for `appIDs`, with the state's
    // empty days counting as covered; the reports are read one day at a time, and none once
    // `cancel` is set (the mapping is then partial: the caller drops it). Reads only; never fails.
    MappedDays mappedDays(const QUuid& accountID, const QSet<QString>& appIDs, const ExchangeRates& rates,
                          const qsw::CancelToken& cancel = {}) const;

private:
    DataPath kindFolder(const QUuid& accountID, SalesReportKind kind) const;

    DataPaths m_paths;
    DataPath m_root;
};

}  // namespace orv
