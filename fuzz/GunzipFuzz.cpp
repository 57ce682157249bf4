// gunzip on downloaded report bytes: corrupt or cut-short input throws GzipError and nothing else,
// and what gzipped() writes always reads back whole. The streaming reader that inflates cached and
// downloaded report files, fed in small uneven pieces, accepts exactly what gunzipped() accepts and
// gives the same bytes.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "Services/Formats/Gzip.h"
#include "Services/Formats/GzipFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<QByteArray> whole;
    try {
        whole = orv::gunzipped(bytes);
    } catch (const orv::GzipError&) {
    }
    FUZZ_CHECK(orv::gunzipped(orv::gzipped(bytes)) == bytes);

    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("segment.gz"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(bytes);
    }
    QByteArray streamed;
    bool read = true;
    try {
        orv::readChunks(path, true, 7, 5, [&](const QByteArray& chunk) {
            FUZZ_CHECK(!chunk.isEmpty() && chunk.size() <= 5);
            streamed.append(chunk);
        });
    } catch (const orv::GzipError&) {
        read = false;
    }
    // An empty file is no stream to the reader; gunzipped() calls it empty text.
    if (!bytes.isEmpty()) FUZZ_CHECK(read == whole.has_value());
    if (read && whole) FUZZ_CHECK(streamed == *whole);
    return 0;
}
