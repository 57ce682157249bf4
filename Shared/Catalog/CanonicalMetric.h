#pragma once
// The provider-neutral metric of a connected analytics integration: what a provider's own metric key
// is mapped to, and what the integration-sourced daily columns are read from. The text form (JSON)
// is the case name.
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class CanonicalMetric : public TextEnum<CanonicalMetric> {
public:
    enum Value {
        dailyActiveUsers,
        weeklyActiveUsers,
        monthlyActiveUsers,
        newUsers,
        sessions,
        engagementDuration
    };
    static constexpr int count = engagementDuration + 1;
    static constexpr auto kRawValues =
        enumTexts<count>(u"dailyActiveUsers", u"weeklyActiveUsers", u"monthlyActiveUsers", u"newUsers",
                         u"sessions", u"engagementDuration");

    constexpr CanonicalMetric() = default;
    constexpr CanonicalMetric(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value = dailyActiveUsers;
};

}  // namespace orv
