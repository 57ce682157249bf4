#pragma once
// Streams a file to a caller in pieces, inflating it on the way when it is gzip (or zlib). The report
// cache, the segment download and the scanner read every report file through it, so memory stays
// one read piece plus one output step however large the file is. Pure; safe on any thread.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "Services/Formats/GzipError.h"

namespace orv {

constexpr qsizetype kReportReadSize = 65536;

// Hands the file at `path` to `body` chunk by chunk. `gzip` unset: inflate exactly when the file's
// extension is "gz" (case-sensitive). Only the first gzip member is read; a file that ends inside
// its stream throws GzipError::decompressionFailed(-5), corrupt data throws with zlib's status.
// A file that cannot be opened or read throws qsw::Error with the system's text before any chunk.
// An exception from `body` stops the reading and is rethrown. Each chunk is at most `inflateSize`
// (gzip) or `readSize` (plain) bytes.
void readChunks(const QString& path, std::optional<bool> gzip, qsizetype readSize, qsizetype inflateSize,
                const std::function<void(const QByteArray& chunk)>& body);

}  // namespace orv
