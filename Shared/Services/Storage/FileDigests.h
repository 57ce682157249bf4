#pragma once
// The digests a reader has taken of settled files, each under the identity the file had: one per
// path, the latest. The decoded-file caches of one store share it, so a file whose compact copy names
// another identity (a folder copied or restored) is read and digested once for all the forms taken
// from it, and again only when it changes, however often a budget drops what was decoded.
//
// Not copyable; one thread (the owner's).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "Services/Storage/CompactCopy.h"

namespace orv {

class FileDigests {
public:
    FileDigests() = default;
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    std::optional<QByteArray> find(const QString& path, const CompactCopy::Identity& identity) const {
        const auto known = m_known.constFind(path);
        if (known == m_known.cend() || known->identity != identity) return std::nullopt;
        return known->digest;
    }
    void remember(const QString& path, const CompactCopy::Identity& identity, const QByteArray& digest) {
        m_known.insert(path, {identity, digest});
    }

private:
    struct Known {
        CompactCopy::Identity identity;
        QByteArray digest;
    };
    QHash<QString, Known> m_known;
};

}  // namespace orv
