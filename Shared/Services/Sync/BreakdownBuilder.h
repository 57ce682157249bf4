#pragma once
// Reads one raw report instance (a tab-separated table, gzip or plain) into per-day metric sums and
// their split by each breakdown dimension the header carries, with the SHA-256 of the text and
// whether the table is well-formed enough for the pruning index; and merges such scans into a
// per-day selection where the newest processing date supplies each day.
//
// The scan streams the file in 64 KiB pieces: memory stays one line plus the sums, however large the
// report. Stateless; scans of different files may run on any threads at once.
#include <QSet>
#include <QString>
#include <map>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/ReportSpec.h"
#include "Model/Metrics/BreakdownFile.h"
#include "Services/Database/AnalyticsSelection.h"
#include "Services/Database/AnalyticsStore.h"

namespace orv {

class BreakdownBuilder {
public:
    BreakdownBuilder() = delete;

    // The version of the scanning rules recorded in the ledger (the store judges staleness by it).
    static constexpr int scannerVersion = AnalyticsStore::currentScannerVersion;

    struct InstanceScan {
        // day -> metric key -> sum; a day whose rows gave no value maps to an empty map
        std::map<QString, std::map<QString, double>> metrics;
        // day -> metric key -> dimension raw value -> category -> sum
        BreakdownFile::Rows dimensional;
        QSet<BreakdownDimension> dimensions;
        QSet<QString> columns;
        QString digest;
        bool isValidForPruning = false;

        bool operator==(const InstanceScan&) const = default;

        // Stands in for a trusted ledger row: its days (each with no metrics), columns, digest and
        // pruning flag.
        static InstanceScan fromLedgerEntry(const AnalyticsStore::LedgerEntry& entry);
    };
    using Selection = AnalyticsSelection;

    // Throws the file's error, GzipError, or ASCError::notUTF8 for text that is not UTF-8. With
    // `dates`, only rows of those days count.
    static InstanceScan scan(const QString& path, const ReportSpec& spec,
                             const std::optional<QSet<QString>>& dates = std::nullopt);
    // The first of the instance's candidate files (".tsv.gz", then ".tsv") that scans; none when
    // none does.
    static std::optional<InstanceScan> scanCached(const QString& path, const ReportSpec& spec);
    // Each day of the scan goes to the selection unless the day's owner has a processing date at
    // least `owner`: the newest date wins, and on equal dates the first merged keeps the day.
    static void merge(Selection& selection, const InstanceScan& scan, const QString& owner,
                      const QString& winner);
    // The same, taking the scan's days instead of copying them: the scan is left empty.
    static void merge(Selection& selection, InstanceScan&& scan, const QString& owner, const QString& winner);

    // What the ledger and the store record about scans read under the catalogue's current rules
    // (`vocabulary` is AnalyticsStore::vocabularyKey of the report): the ledger row of one scanned
    // instance, and the facts of a selection applied for the report.
    static AnalyticsStore::LedgerEntry ledgerEntry(const InstanceScan& scan, const QString& instanceID,
                                                   const QString& procDate, const ReportSpec& spec,
                                                   const BreakdownSchema& vocabulary);
    static AnalyticsStore::InstanceFacts facts(const Selection& selection, const ReportSpec& spec,
                                               const BreakdownSchema& vocabulary);
};

}  // namespace orv
