#pragma once
// The sidebar's texts: the short name of an app on its rail tile, and the status line under the list
// of views (when the data was updated, syncing or the last failure, a sales import under way, ratings
// progress or why the last ratings reading failed). Pure.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

#include "Model/Reviews/RatingsFetchState.h"

namespace orv {

class SidebarText {
public:
    SidebarText() = delete;

    // The name up to its first ":", "-", en dash, em dash or " by" (a word: followed by a space or
    // the end), trimmed of spaces and tabs; the full name when there is no separator or nothing is
    // left before it.
    static QString shortName(const QString& name);

    // "Mar 5, 2025 at 9:41am" in the locale and time zone given.
    static QString updatedDate(const QDateTime& date, const QLocale& locale = QLocale(),
                               const QTimeZone& zone = QTimeZone::systemTimeZone());

    struct Status {
        // The metrics file's generation date; nothing without a file (or one dated in the distant past).
        std::optional<QDateTime> updatedAt;
        bool syncing = false;
        // The agent is importing the account's first year of sales reports (not said after a failed
        // refresh, which the import waits on).
        bool importingSales = false;
        std::optional<QString> lastError;
        std::optional<RatingsFetchState> ratingsFetch;
        // The app's last ratings reading failed (shown while no reading runs).
        std::optional<QString> ratingsError;
    };
    // The parts in order; empty when there is none.
    static QStringList statusParts(const Status& status, const QLocale& locale = QLocale(),
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The parts joined by three spaces; empty when there is none.
    static QString statusLine(const Status& status, const QLocale& locale = QLocale(),
                              const QTimeZone& zone = QTimeZone::systemTimeZone());
};

}  // namespace orv
