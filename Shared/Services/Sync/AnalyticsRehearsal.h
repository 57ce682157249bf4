#pragma once
// Checks what the analytics database claims against the raw report cache: re-reads the file each
// stored winner names, recomputes the date and records agreement, disagreement or why it could not
// be checked; and surveys the cached files the ledger does not account for. Both only read.
//
// Runs on the caller's thread with the caller's store, outside any write transaction of its own.
// Throws the database's errors; unreadable or missing files are findings.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <set>

#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class AnalyticsRehearsal {
public:
    AnalyticsRehearsal() = delete;

    enum class Unreachable {
        baselineCarried,
        noRecordedWinner,
        noRecordedInstance,
        rawFileMissing,
        rawFileUnreadable,
        notAccounted
    };
    static QString rawValue(Unreachable reason);

    struct Key {
        QString report;
        QString date;
        bool operator==(const Key&) const = default;
        bool operator<(const Key& other) const {
            return report != other.report ? report < other.report : date < other.date;
        }
    };
    struct Disagreement {
        QString report;
        QString detail;
        bool operator==(const Disagreement&) const = default;
    };
    struct Verification {
        std::set<Key> agreed;
        std::set<Key> disagreed;
        std::map<Key, Unreachable> unreachable;
        QList<Disagreement> disagreements;
        std::set<Key> candidates;
        qint64 cycleLength = 1;
        QString summary() const;
    };
    struct CacheSurvey {
        int examined = 0;
        int unreachable = 0;
        int unread = 0;
        std::optional<QString> oldest;
        std::optional<QString> newest;
        QString cutoff;
        QString summary() const;
    };

    static constexpr int maxDisagreements = 40;

    // `full`: every claimed date; otherwise the 14 most recent and one 90-date window chosen by
    // the day of `now`.
    static Verification verify(AnalyticsStore& store, const DataPath& cacheDir, bool full,
                               const QDateTime& now);
    static CacheSurvey survey(AnalyticsStore& store, const DataPath& cacheDir, const QString& cutoff);
};

}  // namespace orv
