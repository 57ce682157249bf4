#pragma once
// Line splitting of App Store Connect report text that arrives in chunks. Lines end at LF, CR,
// CR LF, NEL (C2 85), LS (E2 80 A8) and PS (E2 80 A9), also when a break's bytes fall into two
// chunks; every line must be UTF-8 (ASCError::notUTF8 otherwise). The state carries the unfinished
// line from one chunk to the next; what is left in `buffer` after the last chunk is the caller's.
// No line may be longer than maxLineBytes: a report row is a few hundred bytes, and a text that
// inflates to one endless line would otherwise be gathered whole in `buffer`. Past the bound the
// scan fails with ASCError::malformedResponse(lineTooLongMessage()), holding no more than the bound.
// A value per scan; no shared state.
#include <QByteArray>
#include <QString>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>

namespace orv {

struct LineState {
    QByteArray buffer;
    bool lastWasCR = false;

    static constexpr qsizetype maxLineBytes = qsizetype(1) << 20;
    static QString lineTooLongMessage();
    [[noreturn]] static void throwLineTooLong();

    // Passes each finished line (without its terminator) to `body`; an exception of `body` stops
    // the scan and is rethrown.
    static void forEachLine(const QByteArray& chunk, LineState& state,
                            const std::function<void(const QString&)>& body);
    // Only checks that every finished line is UTF-8.
    static void validateLines(const QByteArray& chunk, LineState& state);
    // The unfinished line as text; throws ASCError::notUTF8 when it is not UTF-8.
    static QString decode(const QByteArray& bytes);
    // Whether every byte is below 0x80 (such a line needs no UTF-8 check).
    static bool isASCII(std::string_view bytes);

    // The byte form the scanner reads through: each finished line's bytes, unchecked, valid only
    // during the call. Most lines are passed straight out of the chunk without a copy. A body that
    // takes a second argument learns whether the line is plain ASCII (then it needs no UTF-8 check).
    template <typename Body>
    static void forEachLineBytes(const QByteArray& chunk, LineState& state, Body&& body);

    // Whether the bytes hold neither a CR nor a byte outside ASCII, looked at eight at a time.
    static bool isPlainASCIIRun(const unsigned char* bytes, qsizetype size) {
        constexpr quint64 ones = 0x0101010101010101ULL;
        constexpr quint64 highs = 0x8080808080808080ULL;
        quint64 seen = 0;
        quint64 returns = 0;
        qsizetype k = 0;
        for (; k + 8 <= size; k += 8) {
            quint64 word;
            std::memcpy(&word, bytes + k, 8);
            seen |= word;
            const quint64 carriage = word ^ (ones * '\r');
            returns |= (carriage - ones) & ~carriage & highs;
        }
        for (; k < size; ++k) {
            seen |= bytes[k];
            returns |= bytes[k] == '\r';
        }
        return !(seen & highs) && !returns;
    }

private:
    template <typename Body>
    static void emit(Body& body, std::string_view line, bool ascii) {
        if constexpr (std::is_invocable_v<Body&, std::string_view, bool>)
            body(line, ascii);
        else
            body(line);
    }
};

template <typename Body>
void LineState::forEachLineBytes(const QByteArray& chunk, LineState& state, Body&& body) {
    const auto* data = reinterpret_cast<const unsigned char*>(chunk.constData());
    const qsizetype size = chunk.size();
    qsizetype i = 0;
    if (state.lastWasCR) {
        state.lastWasCR = false;
        if (size > 0 && data[0] == '\n') i = 1;
    }
    // A line begun in an earlier chunk is finished byte by byte, so a break whose bytes straddle
    // the chunks is still seen as one.
    while (i < size && (!state.buffer.isEmpty())) {
        const unsigned char b = data[i++];
        if (b == '\n' || b == '\r') {
            const std::string_view line(state.buffer.constData(), size_t(state.buffer.size()));
            if (line.size() > size_t(maxLineBytes)) throwLineTooLong();
            emit(body, line, isASCII(line));
            state.buffer.clear();
            if (b == '\r') {
                if (i < size && data[i] == '\n')
                    ++i;
                else if (i == size)
                    state.lastWasCR = true;
            }
            break;
        }
        // The bound leaves room for the first bytes of a break that the next byte may complete.
        if (state.buffer.size() > maxLineBytes + 2) throwLineTooLong();
        state.buffer.append(char(b));
        const qsizetype n = state.buffer.size();
        const auto* tail = reinterpret_cast<const unsigned char*>(state.buffer.constData()) + n;
        qsizetype cut = 0;
        if (n >= 2 && tail[-2] == 0xC2 && tail[-1] == 0x85)
            cut = 2;
        else if (n >= 3 && tail[-3] == 0xE2 && tail[-2] == 0x80 && (tail[-1] == 0xA8 || tail[-1] == 0xA9))
            cut = 3;
        if (cut == 0) continue;
        const std::string_view line(state.buffer.constData(), size_t(n - cut));
        if (line.size() > size_t(maxLineBytes)) throwLineTooLong();
        emit(body, line, isASCII(line));
        state.buffer.clear();
        break;
    }
    qsizetype start = i;
    bool high = false;  // whether the line begun at `start` holds a byte outside ASCII
    while (i < size) {
        if (i == start) {
            // Most lines are plain ASCII up to their LF: found with memchr and checked by words.
            const auto* feed =
                static_cast<const unsigned char*>(std::memchr(data + i, '\n', size_t(size - i)));
            const qsizetype stop = feed ? qsizetype(feed - data) : size;
            if (isPlainASCIIRun(data + i, stop - i)) {
                if (!feed) {
                    i = size;
                    break;
                }
                if (stop - start > maxLineBytes) throwLineTooLong();
                emit(body,
                     std::string_view(reinterpret_cast<const char*>(data + start), size_t(stop - start)),
                     true);
                i = start = stop + 1;
                continue;
            }
        }
        const unsigned char b = data[i];
        if (b >= 0x20 && b < 0x80) {
            ++i;
            continue;
        }
        qsizetype next = 0;  // where the following line begins; 0 while this byte ends no line
        if (b == '\n') {
            next = i + 1;
        } else if (b == '\r') {
            next = i + 1;
            if (next < size && data[next] == '\n')
                ++next;
            else if (next == size)
                state.lastWasCR = true;
        } else if (b == 0xC2 && i + 1 < size && data[i + 1] == 0x85) {
            next = i + 2;
        } else if (b == 0xE2 && i + 2 < size && data[i + 1] == 0x80 &&
                   (data[i + 2] == 0xA8 || data[i + 2] == 0xA9)) {
            next = i + 3;
        }
        if (next == 0) {
            high = high || b >= 0x80;
            ++i;
            continue;
        }
        if (i - start > maxLineBytes) throwLineTooLong();
        emit(body, std::string_view(reinterpret_cast<const char*>(data + start), size_t(i - start)), !high);
        high = false;
        i = next;
        start = next;
    }
    if (start < size) {
        // The unfinished rest waits for the next chunk; a break's first bytes at the very end are
        // kept too, and the byte-by-byte pass above completes them.
        if (state.buffer.size() + (size - start) > maxLineBytes + 2) throwLineTooLong();
        state.buffer.append(reinterpret_cast<const char*>(data + start), size - start);
    }
}

}  // namespace orv
