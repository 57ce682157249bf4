#pragma once
// What an App Store Connect API key was found able to do when it was last tested. The raw value is
// also the JSON form; a text that names no case fails decoding.
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class ASCKeyAccess : public TextEnum<ASCKeyAccess> {
public:
    enum Value { analyticsReports, reportRequests, listing };
    static constexpr int count = listing + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"analyticsReports", u"reportRequests", u"listing");

    constexpr ASCKeyAccess() = default;
    constexpr ASCKeyAccess(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value = analyticsReports;
};

}  // namespace orv
