// The box's resolv.conf made from the host's, whatever the host's holds: only its search, domain and
// options lines come through, each whole and trimmed, no more of them than the host has, and the one
// nameserver is the stack's forwarder, last.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/BoxNetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray host(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray box = orv::BoxNetwork::resolverFile(host);
    const QByteArray last = QByteArray("nameserver ") + orv::BoxNetwork::resolverAddress + '\n';
    FUZZ_CHECK(box.endsWith(last));
    const QList<QByteArray> kept = box.chopped(last.size()).split('\n');
    QList<QByteArray> hostLines;
    for (const QByteArray& line : host.split('\n')) hostLines.append(line.trimmed());
    for (qsizetype i = 0; i + 1 < kept.size(); ++i) {
        const QByteArray& line = kept[i];
        FUZZ_CHECK(line.startsWith("search") || line.startsWith("domain") || line.startsWith("options"));
        FUZZ_CHECK(hostLines.contains(line));
    }
    FUZZ_CHECK(kept.size() - 1 <= hostLines.size());
    FUZZ_CHECK(box.size() <= host.size() + last.size() + 1);
    return 0;
}
