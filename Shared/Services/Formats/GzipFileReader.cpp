/*
 * Reads a file piece by piece and hands each chunk to a callback, either as stored or inflated, so
 * memory use follows the two buffer sizes and not the file's length. One state object owns the
 * descriptor and the zlib stream, which releases both when a read, zlib or the callback throws.
 */
#include "Services/Formats/GzipFileReader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "Services/Formats/Gzip.h"
#include "utils/Error.h"

namespace orv {

namespace {

// Closes the descriptor and ends the stream on every way out.
struct ReadState {
    int fd = -1;
    z_stream stream{};
    // Set only once inflateInit2 has succeeded, so the destructor never ends a stream that was not
    // set up.
    bool inflating = false;
    ~ReadState() {
        if (inflating) inflateEnd(&stream);
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void throwFileError(const QString& path, int error) {
    throw qsw::Error(QStringLiteral("The file “%1” couldn’t be read.").arg(QFileInfo(path).fileName()), error,
                     QString::fromLocal8Bit(std::strerror(error)));
}

qsizetype readPiece(const ReadState& state, const QString& path, QByteArray& piece) {
    for (;;) {
        const ssize_t got = ::read(state.fd, piece.data(), size_t(piece.size()));
        if (got >= 0) return qsizetype(got);
        // A read interrupted by a signal is simply repeated; other failures throw.
        if (errno != EINTR) throwFileError(path, errno);
    }
}

}  // namespace

void readChunks(const QString& path, std::optional<bool> gzip, qsizetype readSize, qsizetype inflateSize,
                const std::function<void(const QByteArray& chunk)>& body) {
    ReadState state;
    state.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (state.fd < 0) throwFileError(path, errno);
    // An explicit `gzip` wins over the name; otherwise "report.csv.gz" is inflated and
    // "report.csv" is passed through.
    const bool inflating = gzip.value_or(QFileInfo(path).suffix() == QLatin1String("gz"));
    QByteArray piece(qMax<qsizetype>(readSize, 1), Qt::Uninitialized);

    if (!inflating) {
        for (;;) {
            const qsizetype got = readPiece(state, path, piece);
            if (got == 0) return;
            // The chunk is a copy, so the callback may keep it while `piece` is overwritten by the
            // next read.
            body(QByteArray(piece.constData(), got));
        }
    }

    const int initStatus = inflateInit2(&state.stream, kGzipOrZlibWindowBits);
    if (initStatus != Z_OK) throw GzipError::decompressionFailed(initStatus);
    state.inflating = true;
    const qsizetype step = qMax<qsizetype>(inflateSize, 1);
    QByteArray output(step, Qt::Uninitialized);
    for (;;) {
        const qsizetype got = readPiece(state, path, piece);
        // An empty file treated as gzip also ends here, whereas the plain branch returns without a
        // chunk.
        if (got == 0) throw GzipError::decompressionFailed(Z_BUF_ERROR);  // ended inside the stream
        state.stream.next_in = reinterpret_cast<Bytef*>(piece.data());
        state.stream.avail_in = uInt(got);
        for (;;) {
            state.stream.next_out = reinterpret_cast<Bytef*>(output.data());
            state.stream.avail_out = uInt(step);
            const int status = inflate(&state.stream, Z_NO_FLUSH);
            // Z_BUF_ERROR with no input left only means that inflate could not progress and needs
            // the next read; with input remaining it is a failure.
            const bool accepted = status == Z_OK || status == Z_STREAM_END ||
                                  (status == Z_BUF_ERROR && state.stream.avail_in == 0);
            if (!accepted) throw GzipError::decompressionFailed(status);
            const qsizetype produced = step - qsizetype(state.stream.avail_out);
            if (produced > 0) body(QByteArray(output.constData(), produced));
            if (status == Z_STREAM_END) return;  // a second member is never read
            if (status == Z_BUF_ERROR) break;
            // A completely filled output may leave more pending inside zlib, so inflate is called
            // again even without input; if nothing was pending, that call gives Z_BUF_ERROR and
            // the loop above reads on.
            if (state.stream.avail_in == 0 && state.stream.avail_out > 0) break;
        }
    }
}

}  // namespace orv
