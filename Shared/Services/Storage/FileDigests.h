#pragma once
// The digests a reader has taken of settled files, each under the identity the file had: one per
// path, the latest. The decoded-file caches of one store and the reads its views run on workers share
// it, so a file whose compact copy names another identity (a folder copied or restored) is read and
// digested once for all the forms taken from it, and again only when it changes, however often a
// budget drops what was decoded or a view reads the file anew.
//
// Not copyable; any thread (guarded by its own mutex). A store holds it by a shared pointer that the
// reads it hands to workers keep.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

#include "Services/Storage/CompactCopy.h"

namespace orv {

class FileDigests {
public:
    FileDigests() = default;
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    std::optional<QByteArray> find(const QString& path, const CompactCopy::Identity& identity) const {
        std::lock_guard lock(m_mutex);
        const auto known = m_known.constFind(path);
        if (known == m_known.cend() || known->identity != identity) return std::nullopt;
        return known->digest;
    }
    void remember(const QString& path, const CompactCopy::Identity& identity, const QByteArray& digest) {
        std::lock_guard lock(m_mutex);
        m_known.insert(path, {identity, digest});
    }

    // The digest of the settled file open at `descriptor` (at `path`, of `identity`): the one
    // remembered, or read now in pieces and remembered when the file kept its identity meanwhile.
    // Nothing when it cannot be read. `digests` may be null: then nothing is remembered.
    static std::optional<QByteArray> of(FileDigests* digests, const QString& path, int descriptor,
                                        const CompactCopy::Identity& identity) {
        if (digests)
            if (auto known = digests->find(path, identity)) return known;
        std::optional<QByteArray> digest = CompactCopy::digestOf(descriptor);
        if (digest && digests && CompactCopy::Identity::of(descriptor) == identity)
            digests->remember(path, identity, *digest);
        return digest;
    }

private:
    struct Known {
        CompactCopy::Identity identity;
        QByteArray digest;
    };
    mutable std::mutex m_mutex;
    QHash<QString, Known> m_known;  // guarded by m_mutex
};

}  // namespace orv
