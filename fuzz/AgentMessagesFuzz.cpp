// Lines from the agent's socket, on either end: any bytes are cut into lines under the cap (alike
// whether read whole or in parts, copied or as views) and decoded; what decodes is one of the four
// message forms, a request's arguments are checked against its operation without failing, and
// encoding a decoded request gives a line that decodes the same.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Services/Agent/AgentProtocol.h"
#include "platform/LineBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using orv::AgentProtocol;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    orv::LineBuffer lines(1024);
    const QList<QByteArray> complete = lines.append(input);
    FUZZ_CHECK(lines.pendingBytes() <= 1024);
    // Read in two parts, the view form frames the same lines.
    orv::LineBuffer views(1024);
    QList<QByteArray> viewed;
    const qsizetype half = input.size() / 2;
    for (const QByteArrayView part : {QByteArrayView(input).first(half), QByteArrayView(input).sliced(half)})
        views.append(part, [&viewed](QByteArrayView line) {
            viewed.append(line.toByteArray());
            return true;
        });
    FUZZ_CHECK(viewed == complete && views.pendingBytes() == lines.pendingBytes());
    for (const QByteArray& line : complete) {
        FUZZ_CHECK(line.size() <= 1024 && !line.contains('\n'));
        const auto message = AgentProtocol::decode(line);
        if (!message || message->kind != AgentProtocol::Message::Kind::request) continue;
        const auto* operation = AgentProtocol::operation(message->op);
        if (!operation) continue;
        (void)AgentProtocol::checkArguments(*operation, message->args);
        const QByteArray again = AgentProtocol::encodeRequest(message->id, {operation->op, message->args});
        const auto round = AgentProtocol::decode(again.chopped(1));
        FUZZ_CHECK(round && round->id == message->id && round->op == message->op &&
                   round->args == message->args);
    }
    return 0;
}
