#pragma once
// The one way the programs read a file that another program may write: the state of an AI tool (its
// sign-in, the manifests of an install it keeps inside its state), whatever the tool left there.
// The read never waits and never runs away: the open does not block (O_NONBLOCK: a FIFO opens at
// once, with no writer), a link at the path is refused rather than followed (O_NOFOLLOW: a link to
// /dev/zero or out of the tool's state reads as nothing), only a regular file is read (a FIFO, a
// device, a socket or a folder is refused after the open, before any read), and at most `limit`
// bytes are read: a longer file, or one that grows past the limit while it is read, is refused whole.
//
// Stateless; safe on any thread.
#include <QByteArray>
#include <QString>
#include <optional>

namespace qsw {

class BoundedFile {
public:
    BoundedFile() = delete;

    enum class Status {
        read,      // `bytes` holds the whole file
        missing,   // nothing at the path (or a folder on the way is missing)
        refused,   // a link, or no regular file
        tooLarge,  // more than the limit
        failed,    // the open or a read failed otherwise (`error` says why)
    };

    struct Result {
        Status status = Status::missing;
        QByteArray bytes;
        // errno of a failed open or read.
        int error = 0;
        bool ok() const { return status == Status::read; }
    };

    static Result read(const QString& path, qint64 limit);
    // The whole file, or nothing for any other outcome.
    static std::optional<QByteArray> bytes(const QString& path, qint64 limit);
};

}  // namespace qsw
