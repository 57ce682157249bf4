// The browser's request to the sign-in's loopback redirect, as it reaches the listening port (up to
// its blank line). It gives a non-empty code only for a GET that carries the sign-in's state, or
// fails with an integration error; reading the same request twice gives the same answer.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "Services/Integrations/GoogleOAuth.h"
#include "Services/Integrations/IntegrationError.h"

namespace {

std::optional<QString> read(const QByteArray& head) {
    try {
        return orv::GoogleOAuth::redirectRequestCode(head, QStringLiteral("http://127.0.0.1:5123/"),
                                                     QStringLiteral("s7ate"));
    } catch (const orv::IntegrationError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> code = read(head);
    FUZZ_CHECK(read(head) == code);
    if (code) {
        FUZZ_CHECK(!code->isEmpty());
        FUZZ_CHECK(head.startsWith("GET /"));
        FUZZ_CHECK(orv::GoogleOAuth::carriesState(head, QStringLiteral("http://127.0.0.1:5123/"),
                                                  QStringLiteral("s7ate")));
    }
    return 0;
}
