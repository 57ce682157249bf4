#pragma once
// In-memory gzip of whole byte buffers over zlib. Both functions are pure and safe on any thread.
// Streaming a file through inflate in chunks is the report cache's job, not these.
#include <QByteArray>
#include <functional>

#include "Services/Formats/GzipError.h"

namespace orv {

// zlib's windowBits for inflating that takes a gzip or a zlib header alike.
constexpr int kGzipOrZlibWindowBits = 47;

// One complete gzip member of `data` (an empty input gives the 20-byte empty member).
// Throws GzipError::decompressionFailed with the zlib status when the compressor fails.
QByteArray gzipped(const QByteArray& data);

// The most gunzipped() unpacks unless told otherwise: far above any report, far below what a
// small bomb would take (a few megabytes of zeros packed unpack to gigabytes).
constexpr qint64 kDefaultGunzipLimit = qint64(1) << 30;  // 1 GiB

// The bytes of the first gzip (or zlib) stream in `data`; anything after the end of that stream,
// a second gzip member included, is ignored. An empty input gives an empty result. Corrupt data
// throws with zlib's status; data that ends inside the stream throws with the last status (0 or
// -5), so a cut-short buffer is never taken for the whole. Output of more than `maxOutputBytes`
// throws GzipError::outputTooLarge as soon as it is produced, holding no more than the limit and
// one step of 256 KiB in memory.
QByteArray gunzipped(const QByteArray& data, qint64 maxOutputBytes = kDefaultGunzipLimit);

// The same bytes handed to `step` as they are inflated, at most 256 KiB at a time, so nothing but
// one step is held: for counting or scanning what a small buffer unpacks to. Throws as gunzipped()
// does, the limit counted over all steps; an exception of `step` stops the inflating.
void gunzipInSteps(const QByteArray& data, qint64 maxOutputBytes,
                   const std::function<void(const char* bytes, qsizetype size)>& step);

}  // namespace orv
