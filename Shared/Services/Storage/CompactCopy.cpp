/*
 * Stores decoded sections in one binary file tied to the exact source file they were made from.
 * write() puts a header first (kind, layout, the source's identity and digest, a table of
 * sections) and the section bytes after it. open() checks that header and keeps the descriptor,
 * and section() and part() then read only the ranges asked for. rebind() swaps the identity in the
 * header when the same bytes turn up under another one. All three must agree on the header's order
 * and field widths.
 */
#include "Services/Storage/CompactCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <xxhash.h>

#include <QFile>
#include <QScopeGuard>
#include <map>
#include <memory>

#include "Services/Storage/DataPath.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/Error.h"

namespace orv {

namespace {

// Written into each copy and compared by open() and rebind(). A change to the header's form needs
// a new number, or old copies would be misread.
constexpr std::uint32_t layoutVersion = 1;
// Room enough for the header of any copy: read at once, the sections then on their own.
constexpr qsizetype headerRoom = 4096;

// The digest in its canonical (big-endian) form, as XXH3 writes it whatever the machine.
QByteArray digestBytes(XXH128_hash_t hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), qsizetype(sizeof canonical.digest));
}

qint64 nanoseconds(const timespec& t) {
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + static_cast<qint64>(t.tv_nsec);
}

// Answers exactly `length` bytes or nothing. pread may return fewer than asked, so it loops; an
// end of file before the last byte counts as failure. It doesn't move the descriptor's position,
// so reads don't depend on their order.
std::optional<QByteArray> readAt(int descriptor, qint64 offset, qint64 length) {
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(descriptor, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += n;
    }
    return bytes;
}

}  // namespace

// Owns the descriptor, so each early return in open() closes it.
struct CompactCopy::Open {
    int descriptor = -1;
    std::map<std::uint32_t, std::pair<quint64, quint64>> sections;
    ~Open() {
        if (descriptor >= 0) ::close(descriptor);
    }
};

std::optional<CompactCopy::Identity> CompactCopy::Identity::of(int descriptor) {
    struct stat info {};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino, static_cast<qint64>(info.st_size), nanoseconds(info.st_mtim),
                    nanoseconds(info.st_ctim)};
}

// Looks at what the path names now, following symbolic links, and refuses anything but a regular
// file.
std::optional<CompactCopy::Identity> CompactCopy::Identity::ofFile(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Identity{info.st_dev, info.st_ino, static_cast<qint64>(info.st_size), nanoseconds(info.st_mtim),
                    nanoseconds(info.st_ctim)};
}

bool CompactCopy::Identity::settled(std::optional<qint64> now) const {
    if (!now) {
        timespec real{};
        ::clock_gettime(CLOCK_REALTIME, &real);
        now = nanoseconds(real);
    }
    const qint64 second = *now - 1'000'000'000;
    return modified <= second && changed <= second;
}

QByteArray CompactCopy::digest(const QByteArray& bytes) {
    return digestBytes(XXH3_128bits(bytes.constData(), size_t(bytes.size())));
}

// Digests from the file's start in pieces, giving the same value as digest() over the whole
// content; rebind() relies on that when it compares the two.
std::optional<QByteArray> CompactCopy::digestOf(int descriptor) {
    // Pieces small enough to stay in the processor's cache between the read and the digest.
    constexpr qint64 piece = 256 << 10;
    QByteArray buffer(qsizetype(piece), Qt::Uninitialized);
    const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                                &XXH3_freeState);
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK) return std::nullopt;
    for (qint64 offset = 0;;) {
        const ssize_t n = ::pread(descriptor, buffer.data(), size_t(piece), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        XXH3_128bits_update(state.get(), buffer.constData(), size_t(n));
        offset += n;
    }
    return digestBytes(XXH3_128bits_digest(state.get()));
}

void CompactCopy::write(const DataPath& copy, const QByteArray& kind, const QString& source,
                        const QByteArray& sourceBytes, const Sections& sections) {
    const std::optional<Identity> identity = Identity::ofFile(source);
    // The identity is read from the path now, while the bytes came from the caller. A different
    // size shows they don't belong together, and binding them would let readers accept wrong data.
    if (!identity || identity->size != sourceBytes.size())
        throw Error(QStringLiteral("The file changed before its compact copy was written."));
    ByteWriter out;
    out.raw(kind);
    out.u32(layoutVersion);
    out.u64(std::uint64_t(identity->device));
    out.u64(std::uint64_t(identity->inode));
    out.i64(identity->size);
    out.i64(identity->modified);
    out.i64(identity->changed);
    out.sized(digest(sourceBytes));
    out.u32(std::uint32_t(sections.size()));
    QList<qsizetype> offsetAt;
    for (const auto& [id, bytes] : sections) {
        out.u32(id);
        offsetAt.append(out.size());
        // The offset isn't known until the table is complete, so a zero holds its place and is
        // patched below. Offsets count from the start of the copy.
        out.u64(0);
        out.u64(std::uint64_t(bytes.size()));
    }
    for (qsizetype i = 0; i < sections.size(); ++i) {
        out.patchU64(offsetAt[i], std::uint64_t(out.size()));
        out.raw(sections[i].second);
    }
    copy.write(out.take());
}

bool CompactCopy::rebind(const DataPath& copy, const QByteArray& kind, const QString& source) {
    const int file = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) return false;
    const auto closeFile = qScopeGuard([&] { ::close(file); });
    const std::optional<Identity> identity = Identity::of(file);
    QFile stored(copy.path());
    if (!identity || !stored.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = stored.readAll();
    if (stored.error() != QFileDevice::NoError) return false;
    ByteReader in(bytes);
    if (in.raw(kind.size()).toByteArray() != kind || in.u32() != layoutVersion) return false;
    // The identity follows the kind and the four-byte layout number: with a kind of 8 bytes it
    // starts at 12, and its five 8-byte fields end before 52.
    const qsizetype identityAt = kind.size() + 4;
    Identity named;
    named.device = dev_t(in.u64());
    named.inode = ino_t(in.u64());
    named.size = in.i64();
    named.modified = in.i64();
    named.changed = in.i64();
    const QByteArray namedDigest = in.sized().toByteArray();
    // Another size already rules out equal bytes, which saves digesting the file.
    if (!in.ok() || named.size != identity->size) return false;
    if (named == *identity) return true;
    try {
        // The file as it is now, unchanged while it was read (an edit in place moves its change time).
        const std::optional<QByteArray> now = digestOf(file);
        // The descriptor's identity shows an edit during the read, and the path's shows whether
        // another file has taken its place.
        if (!now || *now != namedDigest || Identity::of(file) != identity ||
            Identity::ofFile(source) != identity)
            return false;
        ByteWriter header;
        header.u64(std::uint64_t(identity->device));
        header.u64(std::uint64_t(identity->inode));
        header.i64(identity->size);
        header.i64(identity->modified);
        header.i64(identity->changed);
        // The new fields are as long as the old ones, so the section offsets in the table stay
        // right.
        bytes.replace(identityAt, header.size(), header.bytes());
        copy.write(bytes);
    } catch (const Error&) {
        return false;
    }
    return true;
}

std::optional<CompactCopy> CompactCopy::open(const QString& path, const QByteArray& kind,
                                             const Identity& source,
                                             const std::optional<QByteArray>& sourceDigest) {
    auto open = std::make_shared<Open>();
    open->descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (open->descriptor < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(open->descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const qint64 size = info.st_size;
    // A copy shorter than the header room is read whole. A table that doesn't fit in these bytes
    // makes the reader fail, and the copy is refused.
    const auto header = readAt(open->descriptor, 0, std::min<qint64>(size, headerRoom));
    if (!header) return std::nullopt;
    ByteReader in(*header);
    if (in.raw(kind.size()).toByteArray() != kind || in.u32() != layoutVersion) return std::nullopt;
    Identity stored;
    stored.device = dev_t(in.u64());
    stored.inode = ino_t(in.u64());
    stored.size = in.i64();
    stored.modified = in.i64();
    stored.changed = in.i64();
    const QByteArrayView storedDigest = in.sized();
    if (!in.ok()) return std::nullopt;
    // With a digest only size and content count, so a copy still matches after its folder was
    // copied. Without one, device, inode, size and both times must all be equal.
    if (sourceDigest ? stored.size != source.size || storedDigest != QByteArrayView(*sourceDigest)
                     : stored != source)
        return std::nullopt;
    const std::uint32_t count = in.u32();
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::uint32_t id = in.u32();
        const quint64 offset = in.u64();
        const quint64 length = in.u64();
        // Compared by subtraction because offset + length could wrap around. With a size of 100,
        // offset 90 and length 20 are refused, as 20 > 10.
        if (offset > quint64(size) || length > quint64(size) - offset) return std::nullopt;
        open->sections[id] = {offset, length};
    }
    if (!in.ok()) return std::nullopt;
    return CompactCopy(std::move(open));
}

std::optional<QByteArray> CompactCopy::section(std::uint32_t id) const {
    const auto found = m_open->sections.find(id);
    if (found == m_open->sections.end()) return std::nullopt;
    return readAt(m_open->descriptor, qint64(found->second.first), qint64(found->second.second));
}

std::optional<QByteArray> CompactCopy::part(std::uint32_t id, quint64 offset, quint64 length) const {
    // The range must lie inside the section, or the read would run into its neighbour. For a
    // section at 1000, offset 40 and length 25 read bytes 1040 to 1064 of the copy.
    const auto found = m_open->sections.find(id);
    if (found == m_open->sections.end() || offset > found->second.second ||
        length > found->second.second - offset)
        return std::nullopt;
    return readAt(m_open->descriptor, qint64(found->second.first + offset), qint64(length));
}

}  // namespace orv
