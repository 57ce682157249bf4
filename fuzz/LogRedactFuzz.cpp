// The log redactor on any message: it never fails, every line end goes, the length stays capped, and
// a credential or private key placed in the message among arbitrary text never survives. The
// secrets-only redaction of error texts takes the same credentials and keys.
#include <QString>
#include <QTextBoundaryFinder>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/AppLog.h"

namespace {
const QString kToken = QStringLiteral("Zq7XwV3kP9rT2mN8");
constexpr int kCap = 800 + 13;  // the cap in user-visible characters, and "… <truncated>"

int characters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString message = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString out = orv::AppLog::redact(message);
    FUZZ_CHECK(!out.contains(u'\n') && !out.contains(u'\r'));
    FUZZ_CHECK(characters(out) <= kCap);

    // A Bearer credential between blanks, anywhere in the message, in the first 400 units so the
    // cap cannot be what hides it.
    const qsizetype at = message.size() ? qsizetype(data[0]) % (qMin<qsizetype>(message.size(), 400) + 1) : 0;
    const QString planted = message.left(at) + QStringLiteral(" Authorization: Bearer ") + kToken +
                            QStringLiteral(" ") + message.mid(at);
    FUZZ_CHECK(!orv::AppLog::redact(planted).contains(kToken));

    // The same for a private key block, whatever broken blocks come before or after it.
    const QString key = message.left(at) + QStringLiteral("-----BEGIN PRIVATE KEY-----\n") + kToken +
                        QStringLiteral("\n-----END PRIVATE KEY-----") + message.mid(at);
    FUZZ_CHECK(!orv::AppLog::redact(key).contains(kToken));

    FUZZ_CHECK(!orv::AppLog::redactSecrets(planted).contains(kToken));
    FUZZ_CHECK(!orv::AppLog::redactSecrets(key).contains(kToken));
    // A bare token, set apart by blanks.
    const QString bare = message.left(at) + QStringLiteral(" eyJhbGciOiJFUzI1NiJ9.") + kToken +
                         QStringLiteral(".c2ln ") + message.mid(at);
    FUZZ_CHECK(!orv::AppLog::redactSecrets(bare).contains(kToken));
    return 0;
}
