#pragma once
// Decoded JSON files kept by file identity, so a reader that is asked again and again (the MCP
// server reads an app's metric and sales files on every tool call) decodes a file only when it
// changed. A file is known by its device, inode, size and modification time as read from the open
// descriptor; the agent replaces these files by renaming a new file over the old one, so each of its
// writes gives a new identity, and a settled file whose identity is unchanged is not read again.
//
// File times tick coarsely (a few milliseconds), so two writes in one tick can leave the same time,
// and a freed inode number can come back. A file modified less than a second before it was looked at
// is therefore not settled: it is read again each time, and decoded again only when its bytes differ
// from those decoded.
//
// Missing and undecodable files are not kept: they are looked for again on the next read. The
// decoded values are shared and never changed, so a caller may hold one past later reads.
//
// A plain value; one thread (the owner's).
#include <sys/stat.h>
#include <time.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Error.h"

namespace orv {

template <typename T>
class DecodedFileCache {
public:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds since the epoch
        bool operator==(const Identity&) const = default;
    };

    // Throws orv::Error (or answers nothing) for bytes that are not the file it expects.
    using Decode = std::function<std::optional<T>(const QByteArray& bytes)>;

    // The bytes handed to a Decode are followed by at least this many bytes of spare room in their
    // buffer (read from the file's size: unless the file grew while it was read), so a parser that
    // reads a block past the end of its text (simdjson's padding, 64 bytes) reads them in place.
    static constexpr qsizetype readPadding = 64;

    // The decoded file at `path`, kept under `key`; null when it is missing, unreadable or does not
    // decode.
    std::shared_ptr<const T> read(const QString& key, const QString& path, const Decode& decode) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_entries.remove(key);
            return nullptr;
        }
        const std::optional<Identity> identity = identityOf(file.handle());
        const auto kept = m_entries.find(key);
        const bool sameIdentity = identity && kept != m_entries.end() && kept->identity == *identity;
        if (sameIdentity && kept->settled) return kept->value;
        const QByteArray bytes = readPadded(file, identity ? identity->size : 0);
        if (file.error() != QFileDevice::NoError || !identity) {
            m_entries.remove(key);
            return nullptr;
        }
        const bool settled = isSettled(*identity);
        // The digest is only ever compared while a file is not settled: a settled entry is answered
        // by its identity alone, and a settled file (most, and the large ones) is not hashed.
        const QByteArray digest = settled && !sameIdentity
                                      ? QByteArray()
                                      : QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        if (sameIdentity && kept->digest == digest) {
            kept->settled = settled;
            return kept->value;
        }
        m_entries.remove(key);
        std::shared_ptr<const T> value;
        try {
            if (std::optional<T> decoded = decode(bytes))
                value = std::make_shared<const T>(std::move(*decoded));
        } catch (const Error&) {
            return nullptr;
        }
        // A file that changed while it was read keeps no entry: its identity may not match its bytes.
        if (value && identityOf(file.handle()) == identity)
            m_entries.insert(key, {*identity, settled, digest, value});
        return value;
    }

    void drop(const QString& key) { m_entries.remove(key); }
    void clear() { m_entries.clear(); }

    static std::optional<Identity> identityOf(int descriptor) {
        struct stat info {};
        if (descriptor < 0 || ::fstat(descriptor, &info) != 0) return std::nullopt;
        const auto nanoseconds = [](const timespec& t) {
            return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + static_cast<qint64>(t.tv_nsec);
        };
        return Identity{info.st_dev, info.st_ino, static_cast<qint64>(info.st_size),
                        nanoseconds(info.st_mtim)};
    }

private:
    struct Entry {
        Identity identity;
        bool settled = false;
        QByteArray digest;  // of the bytes decoded; empty when the file was settled when read
        std::shared_ptr<const T> value;
    };

    // The whole file from its start, in a buffer with `readPadding` spare bytes after the `size` bytes
    // expected; a file that turns out longer is read to its end all the same (without the room).
    static QByteArray readPadded(QFile& file, qint64 size) {
        QByteArray bytes;
        bytes.reserve(qsizetype(size) + readPadding);
        bytes.resize(qsizetype(size));
        qint64 total = 0;
        while (total < size) {
            const qint64 got = file.read(bytes.data() + total, size - total);
            if (got <= 0) break;
            total += got;
        }
        bytes.resize(qsizetype(total));
        if (total == size && file.error() == QFileDevice::NoError) {
            const QByteArray rest = file.readAll();
            if (!rest.isEmpty()) bytes.append(rest);
        }
        return bytes;
    }

    // Modified at least a second before now.
    static bool isSettled(const Identity& identity) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 nowNanoseconds = static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        return identity.modified <= nowNanoseconds - 1'000'000'000;
    }
    QHash<QString, Entry> m_entries;
};

}  // namespace orv
