#pragma once
// How the user connects an analytics integration: signing in through OAuth 2 with PKCE, or pasting
// an API token. The text form (JSON) is the raw value; a text that names no case fails decoding.
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class IntegrationAuthKind : public TextEnum<IntegrationAuthKind> {
public:
    enum Value { oauth2PKCE, apiToken };
    static constexpr int count = apiToken + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"oauth2PKCE", u"apiToken");

    constexpr IntegrationAuthKind() = default;
    constexpr IntegrationAuthKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value = oauth2PKCE;
};

}  // namespace orv
