#pragma once
// The App Store Connect analytics reports the product reads, one case per report of the report
// catalogue (ReportSpec), in catalogue order. The text of a case is the report's name exactly as App
// Store Connect names it; it is how the sync finds the report and how the analytics database, the
// per-day coverage lists and the status texts keep it. Code that means one particular report names
// the case, never the text.
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class AnalyticsReport : public TextEnum<AnalyticsReport> {
public:
    enum Value {
        discoveryAndEngagementStandard,
        discoveryAndEngagementDetailed,
        downloadsStandard,
        installationAndDeletionStandard,
        crashes,
        sessionsStandard,
        optIn,
        preOrdersStandard,
        purchasesStandard,
        subscriptionStateStandard,
    };
    static constexpr int count = subscriptionStateStandard + 1;
    static constexpr auto kRawValues = enumTexts<count>(
        u"App Store Discovery and Engagement Standard", u"App Store Discovery and Engagement Detailed",
        u"App Downloads Standard", u"App Store Installation and Deletion Standard", u"App Crashes",
        u"App Sessions Standard", u"App Opt In", u"App Store Pre-Orders Standard",
        u"App Store Purchases Standard", u"App Store Subscription State Report Standard");

    constexpr AnalyticsReport() = default;
    constexpr AnalyticsReport(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value = discoveryAndEngagementStandard;
};

}  // namespace orv
