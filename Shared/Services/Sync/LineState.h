#pragma once
// Line splitting of App Store Connect report text that arrives in chunks. Lines end at LF, CR,
// CR LF, NEL (C2 85), LS (E2 80 A8) and PS (E2 80 A9), also when a break's bytes fall into two
// chunks; every line must be UTF-8 (ASCError::notUTF8 otherwise). The state carries the unfinished
// line from one chunk to the next; what is left in `buffer` after the last chunk is the caller's.
// A value per scan; no shared state.
#include <QByteArray>
#include <QString>
#include <functional>

namespace orv {

struct LineState {
    QByteArray buffer;
    bool lastWasCR = false;

    // Passes each finished line (without its terminator) to `body`; an exception of `body` stops
    // the scan and is rethrown.
    static void forEachLine(const QByteArray& chunk, LineState& state, const std::function<void(const QString&)>& body);
    // Only checks that every finished line is UTF-8.
    static void validateLines(const QByteArray& chunk, LineState& state);
    // The unfinished line as text; throws ASCError::notUTF8 when it is not UTF-8.
    static QString decode(const QByteArray& bytes);
};

}  // namespace orv
