#pragma once
// How often an AI-written report covers the app: weekly, monthly or annually. The text form (JSON)
// is the case name.
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class ReportCadence : public TextEnum<ReportCadence> {
public:
    enum Value { weekly, monthly, annual };
    static constexpr int count = annual + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"weekly", u"monthly", u"annual");

    constexpr ReportCadence() = default;
    constexpr ReportCadence(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "Weekly", "Monthly", "Annual".
    QString title() const {
        QString text = rawValue();
        text[0] = text[0].toUpper();
        return text;
    }

private:
    Value m_value = weekly;
};

}  // namespace orv
