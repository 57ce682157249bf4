#pragma once
// A compact copy of one of the agent's per-app JSON files: the decoded file in sections a reader
// takes in without parsing text, and only the sections it needs (years of an app's sales run to tens
// of megabytes of JSON, decoded in a tenth of a second and more; their figures alone are a few
// hundred kilobytes here). The file's writer makes it right after the file, from the bytes it wrote.
//
// A copy is bound to its file: it names the file's identity as written (device, inode, size,
// modification and change times to the nanosecond) and the digest of its bytes. A reader takes the
// copy on the identity alone while the file has it; a file changed within the last second is read and
// its digest compared instead, since file times tick coarsely and a freed inode number can come back.
// An edit in place shows in the change time, which no tool can set back. A folder copied or restored
// (the same bytes under new inodes and change times) names no copy's identity: there the file's digest
// is compared once, and a copy made from the same bytes is taken all the same; a reader keeps the
// binding in memory (DecodedFileCache, FileDigests), the file's writer writes the copy anew under the
// new identity (rebind). With no copy, another file's, or a damaged one, the reader decodes the file.
//
// The digest is XXH3's 128 bits: it tells bytes that changed from bytes that did not, at the speed
// of reading them (a copied folder of years of sales is hundreds of megabytes to compare), and is no
// guard against a forger, who could write the copy as well as the file. A copy an earlier build made
// names the SHA-1 (20 bytes, which no digest of 16 matches): it is taken on its identity alone, and
// a copied folder's is made again.
//
// Layout (little-endian): eight bytes naming the kind of copy, a layout version, the file's identity
// and digest (its length first), then the section table (id, offset, length) and the sections.
//
// A value holding the open copy; movable. One thread at a time.
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace orv {

class DataPath;

class CompactCopy {
public:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds since the epoch
        qint64 changed = 0;
        bool operator==(const Identity&) const = default;

        static std::optional<Identity> of(int descriptor);
        static std::optional<Identity> ofFile(const QString& path);
        // Neither modified nor changed within the second before `now` (nanoseconds since the epoch;
        // by default the real time).
        bool settled(std::optional<qint64> now = std::nullopt) const;
    };
    using Sections = QList<std::pair<std::uint32_t, QByteArray>>;

    // Writes `copy` atomically for the file at `source`, whose bytes are `sourceBytes` (the file as
    // just written). Throws orv::Error when the file has changed since or the copy cannot be written.
    static void write(const DataPath& copy, const QByteArray& kind, const QString& source,
                      const QByteArray& sourceBytes, const Sections& sections);

    // The copy at `path` of kind `kind` made for a file of identity `source`; with `digest` (the
    // digest of the file's bytes as read) instead one made from bytes of that digest and the file's
    // size, whatever identity it names. Nothing otherwise.
    static std::optional<CompactCopy> open(const QString& path, const QByteArray& kind,
                                           const Identity& source,
                                           const std::optional<QByteArray>& digest = std::nullopt);

    // For the file's writer: when the copy at `copy` names another identity than the file at
    // `source` has now but was made from the same bytes, writes it anew (atomically) under the
    // file's identity, its sections as they were. Answers whether the copy now matches the file by
    // identity. Reads the file once; throws nothing (a copy that cannot be written is left as it was).
    static bool rebind(const DataPath& copy, const QByteArray& kind, const QString& source);

    static QByteArray digest(const QByteArray& bytes);
    // The digest of the whole file open at `descriptor`, read in pieces from its start (the
    // descriptor's offset stays); nothing when it cannot be read.
    static std::optional<QByteArray> digestOf(int descriptor);

    // The section's bytes, or the part of it at `offset`; nothing when the copy has no such section,
    // the part lies outside it, or it cannot be read.
    std::optional<QByteArray> section(std::uint32_t id) const;
    std::optional<QByteArray> part(std::uint32_t id, quint64 offset, quint64 length) const;

private:
    struct Open;
    explicit CompactCopy(std::shared_ptr<const Open> open) : m_open(std::move(open)) {}
    std::shared_ptr<const Open> m_open;
};

}  // namespace orv
