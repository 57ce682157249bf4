#pragma once
// The three kinds of daily report the sales import archives, in this order. The text form (JSON
// keys, folder names) is the case name.
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class SalesReportKind : public TextEnum<SalesReportKind> {
public:
    enum Value { sales, subscription, subscriptionEvent };
    static constexpr int count = subscriptionEvent + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"sales", u"subscription", u"subscriptionEvent");

    constexpr SalesReportKind() = default;
    constexpr SalesReportKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value = sales;
};

}  // namespace orv
