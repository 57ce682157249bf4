#pragma once
// One analytics report of a report request, decoded from an "analyticsReports" resource.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orv {

struct ASCReport {
    QString id;
    QString name;
    std::optional<QString> category;

    bool operator==(const ASCReport&) const = default;

    // Throws ASCError::malformedResponse "report is missing its id, attributes, or name".
    static ASCReport fromResource(const QJsonObject& resource);
};

}  // namespace orv
