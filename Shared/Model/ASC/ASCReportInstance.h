#pragma once
// One daily instance of an analytics report. Its processing date and id later name a raw cache file
// ("<date>__<id>.tsv.gz"), so decoding refuses anything but a real "yyyy-MM-dd" day and an id of
// App Store Connect's alphabet [A-Za-z0-9-]: no answer can steer a write or delete elsewhere.
#include <QJsonObject>
#include <QString>

namespace orv {

struct ASCReportInstance {
    QString id;
    QString processingDate;

    bool operator==(const ASCReportInstance&) const = default;

    // "<processing date>__<id>": the instance's key in the raw cache (its file name's stem), the
    // pruning index and the ledger's checks.
    static QString key(const QString& processingDate, const QString& id) {
        return processingDate + QStringLiteral("__") + id;
    }
    QString key() const { return key(processingDate, id); }

    // Throws ASCError::malformedResponse "report instance is missing its id or processing date",
    // also for a date or id of another form.
    static ASCReportInstance fromResource(const QJsonObject& resource);
};

}  // namespace orv
