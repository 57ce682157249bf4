/*
 * Packs and unpacks whole buffers by running zlib over a fixed-size output buffer until the stream
 * ends. Both directions take their input through feed(), which advances a shared offset, so that
 * offset tells the loops when the last piece has been handed over. gunzipped() only collects what
 * gunzipInSteps() produces, so the limit and the error rules live in one place.
 */
#include "Services/Formats/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

constexpr int kGzipWindowBits = 31;  // 32 KiB window with the gzip header and trailer
constexpr qsizetype kDeflateStep = 65536;
constexpr qsizetype kInflateStep = 262144;
constexpr qsizetype kMaxFeed = std::numeric_limits<uInt>::max();

// zlib counts input in 32 bits: larger buffers are handed over in pieces as the stream drains.
void feed(z_stream& stream, const QByteArray& data, qsizetype& offset) {
    // zlib still points into the current piece until it is used up, so a new one is set only then.
    if (stream.avail_in != 0 || offset >= data.size()) return;
    // For 5 GiB of input the first piece is 4294967295 bytes and the second the remaining
    // 1073741825.
    const qsizetype piece = std::min(kMaxFeed, data.size() - offset);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + offset));
    stream.avail_in = static_cast<uInt>(piece);
    offset += piece;
}

}  // namespace

QByteArray gzipped(const QByteArray& data) {
    z_stream stream{};
    int status =
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) throw GzipError::decompressionFailed(status);

    QByteArray result;
    QByteArray buffer(kDeflateStep, Qt::Uninitialized);
    qsizetype offset = 0;
    do {
        feed(stream, data, offset);
        // feed() has already moved the offset, so Z_FINISH goes with the last piece; an empty
        // input finishes on the first pass.
        const int flush = offset >= data.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(kDeflateStep);
        status = deflate(&stream, flush);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            deflateEnd(&stream);
            throw GzipError::decompressionFailed(status);
        }
        result.append(buffer.constData(), kDeflateStep - static_cast<qsizetype>(stream.avail_out));
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);
    return result;
}

void gunzipInSteps(const QByteArray& data, qint64 maxOutputBytes,
                   const std::function<void(const char* bytes, qsizetype size)>& step) {
    if (data.isEmpty()) return;
    maxOutputBytes = std::max<qint64>(maxOutputBytes, 0);

    z_stream stream{};
    int status = inflateInit2(&stream, kGzipOrZlibWindowBits);
    if (status != Z_OK) throw GzipError::decompressionFailed(status);
    // Ends the stream on every way out, a throwing step included.
    struct End {
        z_stream& stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};

    QByteArray buffer(kInflateStep, Qt::Uninitialized);
    qint64 total = 0;
    qsizetype offset = 0;
    for (;;) {
        feed(stream, data, offset);
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(kInflateStep);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
        const qsizetype produced = kInflateStep - static_cast<qsizetype>(stream.avail_out);
        // Tested before `step` sees the bytes, and by subtraction so the sum cannot overflow. With
        // a limit of 300000, a first step of 262144 leaves 37856; a second of 40000 throws and is
        // never delivered.
        if (produced > maxOutputBytes - total) throw GzipError::outputTooLarge(maxOutputBytes);
        total += produced;
        if (produced > 0) step(buffer.constData(), produced);
        if (status == Z_STREAM_END) break;
        // A full step may leave output pending inside zlib even when all input is consumed, so
        // only a step with room to spare and no input left means the data ended early.
        const bool inputLeft = stream.avail_in > 0 || offset < data.size();
        if (!inputLeft && stream.avail_out > 0) break;
    }
    // Reached with another status when zlib rejected the data or the input ran out before the
    // stream's end.
    if (status != Z_STREAM_END) throw GzipError::decompressionFailed(status);
}

QByteArray gunzipped(const QByteArray& data, qint64 maxOutputBytes) {
    QByteArray result;
    // Guesses a fourfold expansion, capped by the limit: 1000 bytes reserve 4000, or 3000 under a
    // limit of 3000. Dividing by 8 first keeps the multiplication from overflowing.
    result.reserve(std::min<qint64>(std::min(data.size(), std::numeric_limits<qsizetype>::max() / 8) * 4,
                                    std::max<qint64>(maxOutputBytes, 0)));
    gunzipInSteps(data, maxOutputBytes,
                  [&](const char* bytes, qsizetype size) { result.append(bytes, size); });
    return result;
}

}  // namespace orv
