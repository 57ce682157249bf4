#pragma once
// The three kinds of daily report the sales import archives, in this order. The text form (JSON
// keys, folder names) is the case name.
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class SalesReportKind {
public:
    enum Value { sales, subscription, subscriptionEvent };

    constexpr SalesReportKind() = default;
    constexpr SalesReportKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<SalesReportKind> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    static const QList<SalesReportKind>& allCases();

private:
    Value m_value = sales;
};

}  // namespace orv
