#pragma once
// One downloadable gzip piece of a report instance, decoded from an "analyticsReportSegments"
// resource. The URL stays text: the download checks it (Services/Sync/ReportStream).
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orv {

struct ASCSegment {
    QString url;
    // Hex MD5 of the compressed bytes, any letter case.
    std::optional<QString> checksum;
    std::optional<qint64> sizeInBytes;

    bool operator==(const ASCSegment&) const = default;

    // Throws ASCError::malformedResponse "segment is missing its download URL".
    static ASCSegment fromResource(const QJsonObject& resource);
};

}  // namespace orv
