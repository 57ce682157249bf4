#pragma once
// Decoded JSON files kept by file identity, so a reader that is asked again and again (the MCP
// server reads an app's metric and sales files on every tool call) decodes a file only when it
// changed. A file is known by its device, inode, size, and modification and change times to the
// nanosecond, as read from the open descriptor; the agent replaces these files by renaming a new file
// over the old one, so each of its writes gives a new identity, and an edit in place changes the
// change time even when the modification time is set back. A settled file whose identity is
// unchanged is not read again.
//
// File times tick coarsely (a few milliseconds), so two writes in one tick can leave the same time,
// and a freed inode number can come back. A file changed less than a second before it was looked at
// is therefore not settled: it is read again each time, and decoded again only when its bytes differ
// from those decoded.
//
// A caller may give a way to take the value from the file's compact copy (CompactCopy) instead of
// decoding it: it is asked first, with the file's identity and, for a file not settled, the digest of
// its bytes, which the copy must match. A settled file whose copy names another identity (a folder
// copied or restored: the same bytes under a new inode) is digested before it is decoded, and its copy
// taken when it was made from those bytes; the digest is kept in the FileDigests given, so the file is
// not read for it again while its identity holds. Digests for a copy are taken reading the file in
// pieces: the whole file is read into memory only to be decoded.
//
// Entries are charged to a CacheBudget by their estimated size: the budget may drop any of them (the
// least recently used of all its caches first), and a value too large for it is answered but not
// kept. Missing and undecodable files are not kept: they are looked for again on the next read. The
// decoded values are shared and never changed, so a caller may hold one past later reads.
//
// A read may hold its entry: a held entry is answered without looking at the file again until it is
// released (a reader that sees other programs' writes only when told of them), or until the budget
// drops it. Released, it is kept by identity as any other.
//
// Not copyable; one thread (the owner's). The budget outlives the cache.
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Storage/CacheBudget.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/FileDigests.h"
#include "platform/Error.h"

namespace orv {

template <typename T>
class DecodedFileCache {
public:
    using Identity = CompactCopy::Identity;

    // Throws orv::Error (or answers nothing) for bytes that are not the file it expects.
    using Decode = std::function<std::optional<T>(const QByteArray& bytes)>;
    // The value from the file's compact copy, for a file of `identity` (and, when given, of that
    // digest); nothing when there is no such copy.
    using FromCopy =
        std::function<std::optional<T>(const Identity& identity, const std::optional<QByteArray>& digest)>;
    // The estimated bytes a value keeps in memory.
    using Size = std::function<qint64(const T&)>;

    // The bytes handed to a Decode are followed by at least this many bytes of spare room in their
    // buffer (read from the file's size: unless the file grew while it was read), so a parser that
    // reads a block past the end of its text (simdjson's padding, 64 bytes) reads them in place.
    static constexpr qsizetype readPadding = 64;

    // The whole file from its start (also for a reader that decodes its file once, uncached), in a buffer
    // with `readPadding` spare bytes after the `size` bytes expected; a file that turns out longer is read to
    // its end all the same (without the room).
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

    // `digests` (may be null; shared by the caches of one store) outlives the cache.
    DecodedFileCache(CacheBudget& budget, Size size, FileDigests* digests = nullptr)
        : m_budget(budget), m_size(std::move(size)), m_digests(digests) {}
    ~DecodedFileCache() { clear(); }
    DecodedFileCache(const DecodedFileCache&) = delete;
    DecodedFileCache& operator=(const DecodedFileCache&) = delete;

    // The decoded file at `path`, kept under `key` (and held with `hold`); null when it is missing,
    // unreadable or does not decode.
    std::shared_ptr<const T> read(const QString& key, const QString& path, const Decode& decode,
                                  const FromCopy& fromCopy = {}, bool hold = false) {
        if (const auto held = m_entries.find(key); held != m_entries.end() && held->held) {
            m_budget.touch(held->ticket);
            return held->value;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            drop(key);
            return nullptr;
        }
        const std::optional<Identity> identity = Identity::of(file.handle());
        const auto kept = m_entries.find(key);
        const bool sameIdentity = identity && kept != m_entries.end() && kept->identity == *identity;
        if (sameIdentity && kept->settled) return answerKept(kept, hold);
        const bool settled =
            identity && identity->settled(m_now ? std::optional<qint64>(m_now()) : std::nullopt);
        if (identity && fromCopy) {
            // A settled file's copy is taken on its identity alone. Otherwise on the digest of the
            // file's bytes: the one kept for this identity, or taken now, read in pieces (when the
            // copy stands for the file, the file is never held whole).
            if (settled)
                if (auto value = takeCopy(key, file, *identity, fromCopy, std::nullopt, true, hold))
                    return value;
            const std::optional<QByteArray> digest =
                settled ? FileDigests::of(m_digests, path, file.handle(), *identity)
                        : CompactCopy::digestOf(file.handle());
            if (digest && sameIdentity && kept->digest == *digest) {
                kept->settled = settled;
                return answerKept(kept, hold);
            }
            if (digest)
                if (auto value = takeCopy(key, file, *identity, fromCopy, digest, settled, hold))
                    return value;
        }
        const QByteArray bytes = readPadded(file, identity ? identity->size : 0);
        if (file.error() != QFileDevice::NoError || !identity) {
            drop(key);
            return nullptr;
        }
        // The digest is only ever compared while a file is not settled: a settled entry is answered
        // by its identity alone, and a settled file (most, and the large ones) is not hashed here.
        const QByteArray digest = settled && !sameIdentity ? QByteArray() : CompactCopy::digest(bytes);
        if (sameIdentity && kept->digest == digest) {
            kept->settled = settled;
            return answerKept(kept, hold);
        }
        drop(key);
        std::shared_ptr<const T> value;
        try {
            if (std::optional<T> decoded = decode(bytes))
                value = std::make_shared<const T>(std::move(*decoded));
        } catch (const Error&) {
            return nullptr;
        }
        // A file that changed while it was read keeps no entry: its identity may not match its bytes.
        if (value && Identity::of(file.handle()) == identity)
            keep(key, *identity, settled, digest, value, hold);
        return value;
    }

    void drop(const QString& key) {
        const auto kept = m_entries.find(key);
        if (kept == m_entries.end()) return;
        const CacheBudget::Ticket ticket = kept->ticket;
        m_entries.erase(kept);
        m_budget.release(ticket);
    }
    void clear() {
        while (!m_entries.isEmpty()) drop(m_entries.begin().key());
    }
    // The entry is looked at against its file again on its next read (nothing when it is not held).
    void release(const QString& key) {
        if (const auto kept = m_entries.find(key); kept != m_entries.end()) kept->held = false;
    }
    void releaseAll() {
        for (Entry& entry : m_entries) entry.held = false;
    }
    bool contains(const QString& key) const { return m_entries.contains(key); }
    // Whether read() would answer `key` from what it keeps, without looking at a file of `identity`
    // again: an entry held, or one of that identity read when the file was settled.
    bool holds(const QString& key, const Identity& identity) const {
        const auto kept = m_entries.constFind(key);
        return kept != m_entries.cend() && (kept->held || (kept->settled && kept->identity == identity));
    }
    // The time files are settled against, in nanoseconds since the epoch (tests move it).
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

private:
    struct Entry {
        Identity identity;
        bool settled = false;
        QByteArray digest;  // of the bytes decoded; empty when the file was settled when read
        std::shared_ptr<const T> value;
        CacheBudget::Ticket ticket = CacheBudget::none;
        bool held = false;
    };

    std::shared_ptr<const T> answerKept(typename QHash<QString, Entry>::iterator kept, bool hold) {
        kept->held = hold;
        m_budget.touch(kept->ticket);
        return kept->value;
    }

    std::shared_ptr<const T> takeCopy(const QString& key, const QFile& file, const Identity& identity,
                                      const FromCopy& fromCopy, const std::optional<QByteArray>& digest,
                                      bool settled, bool hold) {
        std::optional<T> copied = fromCopy(identity, digest);
        if (!copied) return nullptr;
        auto value = std::make_shared<const T>(std::move(*copied));
        drop(key);
        if (Identity::of(file.handle()) == identity)
            keep(key, identity, settled, digest.value_or(QByteArray()), value, hold);
        return value;
    }

    void keep(const QString& key, const Identity& identity, bool settled, const QByteArray& digest,
              const std::shared_ptr<const T>& value, bool hold) {
        const CacheBudget::Ticket ticket =
            m_budget.charge(m_size(*value), [this, key] { m_entries.remove(key); });
        if (ticket != CacheBudget::none)
            m_entries.insert(key, {identity, settled, digest, value, ticket, hold});
    }

    CacheBudget& m_budget;
    Size m_size;
    FileDigests* m_digests;
    std::function<qint64()> m_now;
    QHash<QString, Entry> m_entries;
};

}  // namespace orv
