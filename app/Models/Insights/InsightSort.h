#pragma once
// The order of the Insights tab. The text raw value is the stored form; an unknown text reads as no
// value (the tab then falls back to `latest`).
#include "platform/TextEnum.h"

namespace orv {

class InsightSort : public TextEnum<InsightSort> {
public:
    enum Value { latest, oldest, severity, category };
    static constexpr int count = category + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"latest", u"oldest", u"severity", u"category");

    constexpr InsightSort() = default;
    constexpr InsightSort(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value = latest;
};

}  // namespace orv
