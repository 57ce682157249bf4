#pragma once
// The file side of the raw report cache: an instance's segments downloaded (checksums checked,
// retried on 429/5xx), inflated and joined into one plain UTF-8 TSV file holding the header row
// once; the content digest of a report file; a plain file written into the cache as gzip through a
// hidden ".report-<UUID>.tmp" file that replaces the destination in one rename; and the sweep of
// such temporary files that an interrupted write left behind.
//
// Everything streams in 64 KiB pieces. Temporary files are created exclusively with mode 0600 in
// the destination's own folder (inside the agent's cache), never in a shared temporary folder.
//
// Threads: an instance is used by one sync at a time on the engine's worker; the static operations
// are pure and safe anywhere. The back-off sleep is injected so tests never wait for real.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Model/ASC/ASCSegment.h"
#include "Services/Sync/SegmentLoader.h"
#include "utils/CancelToken.h"

namespace orv {

class ReportStream {
public:
    // Waits `seconds` on the monotonic clock; throws qsw::TransportError (cancelled) when `cancel`
    // is set meanwhile.
    using Sleeper = std::function<void(double seconds, const qsw::CancelToken& cancel)>;

    explicit ReportStream(SegmentLoader& loader, Sleeper sleeper = realSleeper());

    // Replaces `destination` with the instance's plain TSV. Segment files are created in
    // `destination`'s folder and removed on every way out; a failed download leaves `destination`
    // to the caller. Throws ASCError (malformedResponse, segmentDownloadFailed, checksumMismatch,
    // notUTF8), GzipError, qsw::TransportError or qsw::Error for a file that cannot be made.
    void downloadSegments(const QList<ASCSegment>& segments, const QString& destination,
                          const qsw::CancelToken& cancel = {});
    // One segment, still compressed, into a new temporary file of `folder`; returns its path.
    QString downloadSegment(const ASCSegment& segment, const QString& folder,
                            const qsw::CancelToken& cancel = {});

    // Nothing when `expected` is empty; otherwise the MD5 of the stored bytes must match it in any
    // letter case, or ASCError::checksumMismatch.
    static void verifyChecksum(const QString& path, const std::optional<QString>& expected);
    // SHA-256 of the file's text (inflated when `decompress` and the extension is "gz"), as 64
    // lower-case hex digits; with `validateUTF8`, a line that is not UTF-8 throws ASCError::notUTF8.
    static QString digest(const QString& path, bool decompress, bool validateUTF8);
    // Gzips the plain file `source` into `destination` atomically; no temporary file remains.
    static void writeGzip(const QString& source, const QString& destination);
    // Deletes every ".report-*.tmp" file under `folder`, at any depth; returns how many went.
    static int removeAbandonedTemporaryFiles(const QString& folder);

    // A new ".report-<UUID>.tmp" path in `folder`, created empty, exclusively, mode 0600; returns the
    // open descriptor through `fd`. Throws qsw::Error when it cannot be created.
    static QString createTemporaryFile(const QString& folder, int& fd);

    static constexpr int maxRetries = 4;
    // The most one instance's joined text may hold unless set: a small segment may inflate to
    // anything. Past it downloadSegments fails with ASCError::malformedResponse(instanceTooLarge())
    // and the file holds no more than the limit.
    static constexpr qint64 defaultMaxInstanceBytes = qint64(1) << 30;
    qint64 maxInstanceBytes() const { return m_maxInstanceBytes; }
    void setMaxInstanceBytes(qint64 bytes) { m_maxInstanceBytes = bytes; }
    QString instanceTooLarge() const;
    static Sleeper realSleeper();

private:
    SegmentLoader& m_loader;
    Sleeper m_sleeper;
    qint64 m_maxInstanceBytes = defaultMaxInstanceBytes;
};

}  // namespace orv
