/*
 * Rebuilds every breakdown summary from the stored rows and compares it with the kept one, inside
 * a single transaction so that both sides describe the same state. The last stored date of each
 * month is collected first, because the rebuild asks for a month's file by month and last date.
 * Each difference becomes one line of text, and the check goes on after it.
 */
#pragma once
// Whether an analytics database's breakdown summaries are what its rows give now: no marks left, and
// every key of every report with data holds, month by month, the months a refresh would make from
// the rows. Answers what differs (empty when nothing does).
#include <QStringList>
#include <map>

#include "Model/Metrics/SummedBreakdown.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Database/BreakdownSummaries.h"
#include "Services/Database/StoreTransaction.h"
#include "support/DataFileSupport.h"

namespace orvtest {

inline QStringList summaryMismatches(const QString& url) {
    using namespace orv;
    AnalyticsStore store(dataFile(url), true);
    StoreTransaction transaction(store, StoreTransaction::deferred());
    QStringList problems;
    if (const auto marks =
            store.database().queryInt(QStringLiteral("SELECT count(*) FROM breakdown_pending")))
        if (*marks != 0) problems.append(QStringLiteral("%1 mark(s) left").arg(*marks));
    std::map<QString, QString> lastOfMonth;
    {
        SQLiteStatement select = store.database().prepare(QStringLiteral("SELECT date FROM day"));
        while (select.step()) {
            const QString date = select.text(0).value_or(QString());
            // A month seen for the first time starts with an empty string, which any date
            // replaces. Dates are compared as text: after 2024-05-03, 2024-05-17 takes its place.
            QString& last = lastOfMonth[BreakdownSummaries::monthOf(date)];
            if (last < date) last = date;
        }
    }
    for (const ReportSpec& spec : ReportSpec::all()) {
        if (!store.hasData(spec.name)) continue;
        for (const BreakdownSummaries::Key& key : BreakdownSummaries::keys(spec)) {
            const QString what = spec.name + QLatin1Char(' ') + key.metrics.join(QLatin1Char('+')) +
                                 QLatin1Char(' ') + key.dimension.rawValue();
            // "~" sorts after digits and hyphens, so as an upper bound it cuts off no month
            // written with those.
            const auto kept =
                BreakdownSummaries::months(store, spec.name, key, QString(), QStringLiteral("~"));
            if (!kept) {
                problems.append(what + QStringLiteral(": not kept"));
                // There is nothing to dereference below, so the key is reported once and left.
                continue;
            }
            std::vector<BreakdownSummaries::Month> expected;
            for (const auto& [month, last] : lastOfMonth) {
                const auto file = store.breakdownFile(spec.name, month, last,
                                                      QSet<QString>(key.metrics.begin(), key.metrics.end()),
                                                      key.dimension, true);
                if (!file) continue;
                const SummedBreakdown summed = SummedBreakdown::of(*file, key.dimension, key.metrics);
                // A month whose rows give no days for this key is not expected, so a kept entry
                // for it counts as a difference.
                if (!summed.days.empty()) expected.push_back(BreakdownSummaries::month(month, summed));
            }
            // The comparison depends on order: the map yields months ascending, and the kept ones
            // must come that way too.
            if (*kept != expected)
                problems.append(
                    what +
                    QStringLiteral(": %1 month(s) kept, %2 from the rows, or their days or sums differ")
                        .arg(kept->size())
                        .arg(expected.size()));
        }
    }
    transaction.commit();
    return problems;
}

}  // namespace orvtest
