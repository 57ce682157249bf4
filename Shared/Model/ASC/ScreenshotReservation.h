#pragma once
// A screenshot reserved in a set: its identifier and the parts of the file to send, each to its own
// address, in the order App Store Connect gave them.
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

namespace orv {

struct ScreenshotReservation {
    struct Part {
        QUrl url;
        // "PUT" unless the reservation names another method.
        QString method = QStringLiteral("PUT");
        qint64 offset = 0;
        qint64 length = 0;
        // Header name -> value; a later entry of the same name replaced an earlier one.
        QMap<QString, QString> headers;

        bool operator==(const Part&) const = default;
    };

    QString id;
    QList<Part> parts;

    bool operator==(const ScreenshotReservation&) const = default;
};

}  // namespace orv
