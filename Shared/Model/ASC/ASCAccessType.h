#pragma once
// The access type of an analytics report request the client creates. Construction from a raw value
// is exact and case-sensitive.
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class ASCAccessType : public TextEnum<ASCAccessType> {
public:
    enum Value { ongoing, oneTimeSnapshot };
    static constexpr int count = oneTimeSnapshot + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"ONGOING", u"ONE_TIME_SNAPSHOT");

    constexpr ASCAccessType(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

}  // namespace orv
