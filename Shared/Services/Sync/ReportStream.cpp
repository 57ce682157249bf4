/*
 * Moves report text between downloads, plain files and gzip files piece by piece instead of
 * loading it whole. downloadSegments takes the segments in list order: each is fetched into a
 * temporary file, checked against its checksum while still compressed, then inflated, counted,
 * validated and appended, and its temporary file is removed before the next fetch. writeGzip goes
 * the other way and builds its result beside the destination, so the old file stays in place until
 * the rename. Descriptor closes files on every exit, and the catch blocks remove temporary files
 * before passing the error on.
 */
#include "Services/Sync/ReportStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Model/ASC/ASCError.h"
#include "Services/Formats/GzipFileReader.h"
#include "Services/Sync/LineState.h"
#include "platform/AppLog.h"
#include "platform/Digest.h"
#include "utils/AtomicFile.h"
#include "utils/TransportError.h"

namespace orv {

namespace {

constexpr qsizetype kStep = kReportReadSize;

qsw::Error fileError(const QString& verb, const QString& path, int error) {
    return qsw::Error(QStringLiteral("The file “%1” couldn’t be %2.").arg(QFileInfo(path).fileName(), verb),
                      error, QString::fromLocal8Bit(std::strerror(error)));
}

// write may take only part of the data or be interrupted by a signal before it takes any. The loop
// continues from `done` in the first case and tries again on EINTR in the second.
void writeAll(int fd, const char* data, qsizetype size, const QString& path) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, data + done, size_t(size - done));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throw fileError(QStringLiteral("written"), path, errno);
        }
        done += wrote;
    }
}

// Closes on every way out unless released; close() reports its own failure.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    void close(const QString& path) {
        const int handle = fd;
        // Cleared before the close, so the destructor does not close the same number again when
        // this throws; by then it could belong to another open file.
        fd = -1;
        if (::close(handle) != 0) throw fileError(QStringLiteral("saved"), path, errno);
    }
};

// Joins the inflated chunks of several segments: the first header row once, each body after one
// line feed, blank lines inside a body kept, the line feeds at each segment's end dropped.
class SegmentJoiner {
public:
    SegmentJoiner(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

    // Resets what belongs to one segment. m_headerWritten stays, since the header goes out once
    // for the whole file. Clearing m_pendingNewlines is what drops the line feeds at the end of
    // the segment before.
    void startSegment() {
        m_header.clear();
        m_headerSeen = false;
        m_bodyStarted = false;
        m_pendingNewlines = 0;
    }

    // Works on chunks cut anywhere, even inside the header. Line feeds at a chunk's end are held
    // back until more body follows, because only then is it known that they are not the segment's
    // end. Segments "h\na\n\n" and "h\nb\n" give "h\na\nb": the second header is skipped, and the
    // two feeds after a are dropped.
    void add(const QByteArray& chunk) {
        qsizetype from = 0;
        if (!m_headerSeen) {
            const qsizetype feed = chunk.indexOf('\n');
            if (feed < 0) {
                m_header.append(chunk);
                return;
            }
            // The header is written without its line feed. The feed comes with the first body that
            // has text, so segments with a header only leave no blank line.
            m_header.append(chunk.constData(), feed);
            if (!m_headerWritten) {
                write(m_header.constData(), m_header.size());
                m_headerWritten = true;
            }
            m_header.clear();
            m_headerSeen = true;
            from = feed + 1;
        }
        qsizetype end = chunk.size();
        qsizetype trailing = 0;
        while (end > from && chunk[end - 1] == '\n') {
            --end;
            ++trailing;
        }
        // Nothing but line feeds in this chunk. They add to those still pending, as a run of blank
        // lines may span several chunks.
        if (end == from) {
            m_pendingNewlines += trailing;
            return;
        }
        if (!m_bodyStarted) {
            write("\n", 1);
            m_bodyStarted = true;
        }
        // The pending count can exceed one block, so the feeds are written in pieces of at most
        // kStep from one shared buffer.
        static const QByteArray feeds(kStep, '\n');
        while (m_pendingNewlines > 0) {
            const qint64 piece = std::min<qint64>(m_pendingNewlines, kStep);
            write(feeds.constData(), qsizetype(piece));
            m_pendingNewlines -= piece;
        }
        write(chunk.constData() + from, end - from);
        m_pendingNewlines = trailing;
    }

private:
    void write(const char* data, qsizetype size) { writeAll(m_fd, data, size, m_path); }

    int m_fd;
    QString m_path;
    bool m_headerWritten = false;
    QByteArray m_header;
    bool m_headerSeen = false;
    bool m_bodyStarted = false;
    qint64 m_pendingNewlines = 0;
};

}  // namespace

// Whole megabytes are shown as such, other limits in bytes so that nothing is rounded: the default
// of 1 << 30 reads as 1024 MB, a limit of 1500000 as 1500000 bytes.
QString ReportStream::instanceTooLarge() const {
    const qint64 mega = 1024 * 1024;
    return m_maxInstanceBytes % mega == 0
               ? QStringLiteral("report instance is larger than %1 MB once inflated")
                     .arg(m_maxInstanceBytes / mega)
               : QStringLiteral("report instance is larger than %1 bytes once inflated")
                     .arg(m_maxInstanceBytes);
}

ReportStream::ReportStream(SegmentLoader& loader, Sleeper sleeper)
    : m_loader(loader), m_sleeper(std::move(sleeper)) {}

ReportStream::Sleeper ReportStream::realSleeper() {
    return [](double seconds, const qsw::CancelToken& cancel) {
        if (!cancel.sleepUnlessCancelled(std::chrono::milliseconds(qint64(seconds * 1000))))
            throw qsw::TransportError(qsw::TransportError::cancelled,
                                      QStringLiteral("The request was cancelled."));
    };
}

QString ReportStream::createTemporaryFile(const QString& folder, int& fd) {
    const QString path = QDir(folder).filePath(QStringLiteral(".report-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               QStringLiteral(".tmp"));
    // O_EXCL makes the call fail if the name already exists, so a file of someone else is never
    // opened or emptied. The umask can take bits away from the mode given here, which is why
    // fchmod sets it again.
    fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                0600);
    if (fd < 0) throw fileError(QStringLiteral("created"), path, errno);
    ::fchmod(fd, 0600);
    return path;
}

QString ReportStream::downloadSegment(const ASCSegment& segment, const QString& folder,
                                      const qsw::CancelToken& cancel) {
    const QUrl url(segment.url, QUrl::StrictMode);
    if (segment.url.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        throw ASCError::malformedResponse(QStringLiteral("segment download URL is invalid"));
    // Makes up to five attempts with maxRetries at 4, waiting 1, 2, 4 and 8 seconds between them.
    // Each attempt gets a fresh temporary file, so the body of an error answer cannot mix with the
    // next download. Only an HTTP status leads to a retry; an exception from the loader removes
    // the file and goes straight to the caller.
    for (int attempt = 0;; ++attempt) {
        Descriptor file;
        const QString path = createTemporaryFile(folder, file.fd);
        int status = 0;
        try {
            status = m_loader.download(url, file.fd, cancel);
            file.close(path);
        } catch (...) {
            QFile::remove(path);
            throw;
        }
        if (status < 300) return path;
        // Removed before the wait, so a cancellation during the sleep leaves no file behind.
        QFile::remove(path);
        const bool retryable =
            status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
        if (!retryable || attempt >= maxRetries) throw ASCError::segmentDownloadFailed(status);
        m_sleeper(std::pow(2.0, attempt), cancel);
    }
}

void ReportStream::downloadSegments(const QList<ASCSegment>& segments, const QString& destination,
                                    const qsw::CancelToken& cancel) {
    Descriptor out;
    out.fd = ::open(QFile::encodeName(destination).constData(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out.fd < 0) throw fileError(QStringLiteral("created"), destination, errno);
    // No segments is a valid instance: the destination is left as an empty file, without a header.
    if (segments.isEmpty()) {
        out.close(destination);
        return;
    }
    const QString folder = QFileInfo(destination).absolutePath();
    SegmentJoiner joiner(out.fd, destination);
    qint64 inflated = 0;
    for (const ASCSegment& segment : segments) {
        const QString temp = downloadSegment(segment, folder, cancel);
        try {
            verifyChecksum(temp, segment.checksum);
            joiner.startSegment();
            // One state per segment, kept across its chunks, since a chunk can end in the middle
            // of a line or of a UTF-8 character.
            LineState lines;
            readChunks(temp, true, kStep, kStep, [&](const QByteArray& chunk) {
                // A small segment may inflate to anything; the file stops at the limit.
                inflated += chunk.size();
                // Tested before the write, so the chunk that passes the limit does not reach the
                // file. The count runs over all segments and includes repeated headers and dropped
                // line feeds.
                if (inflated > m_maxInstanceBytes) throw ASCError::malformedResponse(instanceTooLarge());
                LineState::validateLines(chunk, lines);
                // A single segment is copied byte for byte, its final line feeds included; only
                // several segments go through the joiner, which drops them.
                if (segments.size() == 1)
                    writeAll(out.fd, chunk.constData(), chunk.size(), destination);
                else
                    joiner.add(chunk);
            });
            // Checks what is left after the last chunk, so a final line without a line feed is
            // validated too.
            LineState::decode(lines.buffer);
        } catch (...) {
            QFile::remove(temp);
            throw;
        }
        QFile::remove(temp);
    }
    // Closed explicitly because a write error may surface only here, and the destructor would
    // ignore it.
    out.close(destination);
}

void ReportStream::verifyChecksum(const QString& path, const std::optional<QString>& expected) {
    if (!expected || expected->isEmpty()) return;
    Digest md5(Digest::Algorithm::md5);
    // Read without inflating: the checksum covers the compressed bytes as they were downloaded.
    readChunks(path, false, kStep, kStep, [&](const QByteArray& chunk) { md5.add(chunk); });
    const QString actual = md5.hex();
    if (actual != expected->toLower()) throw ASCError::checksumMismatch(*expected, actual);
}

QString ReportStream::digest(const QString& path, bool decompress, bool validateUTF8) {
    // Goes by the last extension and is case-sensitive: "a.tsv.gz" is inflated, "a.tsv" and "a.GZ"
    // are read as they are. Hashing the inflated text gives a plain file and its gzip copy the
    // same digest.
    const bool gzip = decompress && QFileInfo(path).suffix() == QLatin1String("gz");
    Digest sha;
    LineState lines;
    readChunks(path, gzip, kStep, kStep, [&](const QByteArray& chunk) {
        sha.add(chunk);
        if (validateUTF8) LineState::validateLines(chunk, lines);
    });
    if (validateUTF8 && !lines.buffer.isEmpty()) LineState::decode(lines.buffer);
    return sha.hex();
}

void ReportStream::writeGzip(const QString& source, const QString& destination) {
    Descriptor temp;
    const QString tempPath = createTemporaryFile(QFileInfo(destination).absolutePath(), temp.fd);
    z_stream stream{};
    // Tells the catch block whether the zlib stream still has to be ended, so deflateEnd runs once
    // whichever way this goes.
    bool deflating = false;
    try {
        // The window bits 31 are 15 for the largest window plus 16, which asks zlib for a gzip
        // header and trailer.
        const int init = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        if (init != Z_OK) throw GzipError::decompressionFailed(init);
        deflating = true;
        QByteArray output(kStep, Qt::Uninitialized);
        // Drains deflate through one output buffer. A full buffer may mean more output is waiting,
        // so the loop goes on even when the input is used up; Z_BUF_ERROR then only says that
        // nothing was left to do. With Z_FINISH it runs until Z_STREAM_END. All input is consumed
        // before it returns, so next_in is not used after its chunk is gone.
        const auto run = [&](int flush) {
            int status = Z_OK;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(output.data());
                stream.avail_out = uInt(kStep);
                status = deflate(&stream, flush);
                if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                    throw GzipError::decompressionFailed(status);
                const qsizetype produced = kStep - qsizetype(stream.avail_out);
                if (produced > 0) writeAll(temp.fd, output.constData(), produced, tempPath);
                if (flush == Z_FINISH && status == Z_STREAM_END) return;
            } while (flush == Z_FINISH || stream.avail_in > 0 || stream.avail_out == 0);
        };
        readChunks(source, false, kStep, kStep, [&](const QByteArray& chunk) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
            stream.avail_in = uInt(chunk.size());
            run(Z_NO_FLUSH);
        });
        stream.next_in = nullptr;
        stream.avail_in = 0;
        run(Z_FINISH);
        deflateEnd(&stream);
        deflating = false;
        // The order matters: the data is on disk before the file gets its final name, so a crash
        // cannot leave that name on incomplete content. The temporary file lies in the same
        // folder, which keeps the rename within one file system. Syncing the folder afterwards
        // makes the new name itself last.
        if (::fsync(temp.fd) != 0) throw fileError(QStringLiteral("saved"), tempPath, errno);
        temp.close(tempPath);
        if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(destination).constData()) !=
            0)
            throw fileError(QStringLiteral("moved into place"), destination, errno ? errno : EIO);
        qsw::AtomicFile::syncFolder(QFileInfo(destination).absolutePath());
    } catch (...) {
        if (deflating) deflateEnd(&stream);
        QFile::remove(tempPath);
        throw;
    }
}

// Goes by name only and cannot tell an abandoned file from one in use, so it must not run while a
// download or writeGzip is working under `folder`. A file that cannot be removed is logged, not
// counted, and does not stop the sweep.
int ReportStream::removeAbandonedTemporaryFiles(const QString& folder) {
    int removed = 0;
    // The names start with a dot, so without QDir::Hidden the walk would not find them.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString name = walk.fileName();
        if (!name.startsWith(QLatin1String(".report-")) || !name.endsWith(QLatin1String(".tmp"))) continue;
        QFile file(path);
        if (file.remove())
            ++removed;
        else
            ORV_LOG(QStringLiteral("ReportStream: couldn't remove abandoned temporary file ") + name +
                    QStringLiteral(": ") + file.errorString());
    }
    return removed;
}

}  // namespace orv
