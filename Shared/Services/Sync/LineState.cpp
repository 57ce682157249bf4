#include "Services/Sync/LineState.h"

#include <QStringDecoder>

#include "Model/ASC/ASCError.h"

namespace orv {

namespace {

template <typename Emit>
void split(const QByteArray& chunk, LineState& state, const Emit& emit) {
    const char* data = chunk.constData();
    const qsizetype size = chunk.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char b = data[i];
        if (state.lastWasCR) {
            state.lastWasCR = false;
            if (b == '\n') continue;
        }
        if (b == '\n' || b == '\r') {
            emit(state.buffer);
            state.buffer.clear();
            state.lastWasCR = b == '\r';
            continue;
        }
        state.buffer.append(b);
        const qsizetype n = state.buffer.size();
        if (n >= 2 && uchar(state.buffer[n - 2]) == 0xC2 && uchar(state.buffer[n - 1]) == 0x85) {
            state.buffer.chop(2);
        } else if (n >= 3 && uchar(state.buffer[n - 3]) == 0xE2 && uchar(state.buffer[n - 2]) == 0x80 &&
                   (uchar(state.buffer[n - 1]) == 0xA8 || uchar(state.buffer[n - 1]) == 0xA9)) {
            state.buffer.chop(3);
        } else {
            continue;
        }
        emit(state.buffer);
        state.buffer.clear();
    }
}

bool isASCII(const QByteArray& bytes) {
    for (const char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

}  // namespace

QString LineState::decode(const QByteArray& bytes) {
    if (isASCII(bytes)) return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw ASCError::notUTF8();
    return text;
}

void LineState::forEachLine(const QByteArray& chunk, LineState& state,
                            const std::function<void(const QString&)>& body) {
    split(chunk, state, [&](const QByteArray& line) { body(decode(line)); });
}

void LineState::validateLines(const QByteArray& chunk, LineState& state) {
    split(chunk, state, [](const QByteArray& line) {
        if (!isASCII(line)) decode(line);
    });
}

}  // namespace orv
