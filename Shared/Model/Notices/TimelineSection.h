#pragma once
// The three sections (tabs) of an app's timeline table and dashboard: App Store metrics, sales and
// subscriptions, usage. The raw value of each is its case name; it keys the stored per-section maps
// (a tracked app's highlight cards, the table's column widths and header highlights).
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class TimelineSection : public TextEnum<TimelineSection> {
public:
    enum Value { appStore, sales, usage };
    static constexpr int count = usage + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"appStore", u"sales", u"usage");

    constexpr TimelineSection() = default;
    constexpr TimelineSection(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The section's tab title: "App Store", "Sales", "Usage".
    QString title() const {
        static constexpr auto kTitles = enumTexts<count>(u"App Store", u"Sales", u"Usage");
        const std::u16string_view text = kTitles[std::size_t(m_value)];
        return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
    }

private:
    Value m_value = appStore;
};

}  // namespace orv
