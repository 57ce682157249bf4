// The readings of the files an AI tool writes in its box (its sign-in, Claude Code's .claude.json beside
// it, Codex's config.toml), whatever a tool put there: the first byte picks the tool, a NUL splits the
// sign-in from the account file. An account is named only by what reads as a sign-in, the readings
// are the same twice, and the credentials store read from a config is a plain word (or none).
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Services/AI/AISignIn.h"
#include "Services/AI/AIToolSignIn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto tool = data[0] % 2 ? orv::AIToolSandbox::Tool::codex : orv::AIToolSandbox::Tool::claude;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\0');
    const QByteArray signIn = split < 0 ? rest : rest.left(split);
    const QByteArray account = split < 0 ? QByteArray() : rest.mid(split + 1);

    const bool isSignIn = orv::AIToolSignIn::isSignIn(tool, signIn);
    FUZZ_CHECK(isSignIn == orv::AIToolSignIn::isSignIn(tool, signIn));
    const QString named = orv::AIToolSignIn::accountOf(tool, signIn, account);
    FUZZ_CHECK(named == orv::AIToolSignIn::accountOf(tool, signIn, account));
    FUZZ_CHECK(named.isEmpty() || isSignIn);

    const QString store = orv::AISignIn::codexCredentialsStore(rest);
    for (const QChar c : store) FUZZ_CHECK(c.isLower() || c == u'_' || c == u'-');
    return 0;
}
