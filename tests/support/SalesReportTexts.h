#pragma once
// The smallest daily report of each kind that the sales archive takes for one: a header line with
// the columns the kind is told by among some of its others, and one row of app 111.
#include <QByteArray>

#include "Model/Sales/SalesReportKind.h"

namespace orvtest {

inline QByteArray salesReportText(orv::SalesReportKind kind) {
    switch (kind) {
        case orv::SalesReportKind::sales:
            return "Provider\tSKU\tApple Identifier\tProduct Type Identifier\tUnits\tCountry Code\n"
                   "APPLE\tapp\t111\t1F\t1\tDE\n";
        case orv::SalesReportKind::subscription:
            return "App Name\tApp Apple ID\tCountry\tActive Standard Price Subscriptions\n"
                   "App\t111\tDE\t3\n";
        case orv::SalesReportKind::subscriptionEvent:
            return "Event Date\tEvent\tApp Apple ID\tCountry\tQuantity\n"
                   "2025-03-09\tRenew\t111\tDE\t1\n";
    }
    return {};
}

}  // namespace orvtest
