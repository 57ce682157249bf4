/*
 * Turns the lines split by forEachLineBytes into text, or merely checks them, under one UTF-8
 * rule: plain ASCII takes a shortcut, and everything else must pass through decode, which throws
 * on bad bytes.
 */
#include "Services/Sync/LineState.h"

#include <QStringDecoder>

#include "Model/ASC/ASCError.h"

namespace orv {

QString LineState::lineTooLongMessage() {
    return QStringLiteral("a report line is longer than %1 MB").arg(maxLineBytes / (1024 * 1024));
}

void LineState::throwLineTooLong() {
    throw ASCError::malformedResponse(lineTooLongMessage());
}

bool LineState::isASCII(std::string_view bytes) {
    for (const char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

QString LineState::decode(const QByteArray& bytes) {
    if (isASCII(std::string_view(bytes.constData(), size_t(bytes.size())))) return QString::fromLatin1(bytes);
    // Stateless makes a character cut off at the end of the bytes an error, rather than state held
    // for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw ASCError::notUTF8();
    return text;
}

void LineState::forEachLine(const QByteArray& chunk, LineState& state,
                            const std::function<void(const QString&)>& body) {
    forEachLineBytes(chunk, state, [&](std::string_view line) {
        // The line's bytes are wrapped without a copy and are valid only during this call; body
        // gets a string of its own.
        body(decode(QByteArray::fromRawData(line.data(), qsizetype(line.size()))));
    });
}

void LineState::validateLines(const QByteArray& chunk, LineState& state) {
    forEachLineBytes(chunk, state, [](std::string_view line) {
        if (!isASCII(line)) decode(QByteArray::fromRawData(line.data(), qsizetype(line.size())));
    });
}

}  // namespace orv
