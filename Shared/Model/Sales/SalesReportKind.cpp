/*
 * Maps each report kind to its text and back; the reverse lookup goes through `allCases`, so a
 * kind must be listed there to be decoded.
 */
#include "Model/Sales/SalesReportKind.h"

namespace orv {

const QList<SalesReportKind>& SalesReportKind::allCases() {
    static const QList<SalesReportKind> cases = {sales, subscription, subscriptionEvent};
    return cases;
}

QString SalesReportKind::rawValue() const {
    switch (m_value) {
        case sales:
            return QStringLiteral("sales");
        case subscription:
            return QStringLiteral("subscription");
        case subscriptionEvent:
            return QStringLiteral("subscriptionEvent");
    }
    // Reached only by a value outside the three cases; the switch has no default label.
    return {};
}

std::optional<SalesReportKind> SalesReportKind::fromRawValue(const QString& rawValue) {
    for (SalesReportKind kind : allCases())
        if (kind.rawValue() == rawValue) return kind;
    return std::nullopt;
}

}  // namespace orv
