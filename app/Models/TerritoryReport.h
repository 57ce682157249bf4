#pragma once
// The Territories view's report of an app's metrics by territory. Here: the period and the sort
// column the view offers, whose text raw values are what the window state stores; an unknown text
// names neither (the view falls back to `last30` and `firstTimeDownloads`).
#include "platform/TextEnum.h"

namespace orv {

struct TerritoryReport {
    class Range : public TextEnum<Range> {
    public:
        enum Value { last7, last30, last90, last365, allTime };
        static constexpr int count = allTime + 1;
        static constexpr auto kRawValues =
            enumTexts<count>(u"last7", u"last30", u"last90", u"last365", u"allTime");

        constexpr Range() = default;
        constexpr Range(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value = last30;
    };

    class Column : public TextEnum<Column> {
    public:
        enum Value { impressions, pageViews, conversionRate, firstTimeDownloads, redownloads, sales };
        static constexpr int count = sales + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"impressions", u"pageViews", u"conversionRate",
                                                            u"firstTimeDownloads", u"redownloads", u"sales");

        constexpr Column() = default;
        constexpr Column(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value = firstTimeDownloads;
    };
};

}  // namespace orv
