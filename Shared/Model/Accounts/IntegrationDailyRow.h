#pragma once
// One day of a provider's values for one bound app: the rows of an integration metrics file, merged
// into the daily metrics by their day. JSON: {"date": day text, "values": {metric key: number}},
// both written always and required on reading. A non-finite value cannot be written (EncodingError).
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace orv {

namespace json {
class Object;
}

struct IntegrationDailyRow {
    // "yyyy-MM-dd".
    QString date;
    // Provider metric key -> value; a metric without a value that day has no entry.
    QMap<QString, double> values;

    bool operator==(const IntegrationDailyRow&) const = default;

    static IntegrationDailyRow fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

// Negative zero hashes like zero, as numeric equality has it.
size_t qHash(const IntegrationDailyRow& row, size_t seed = 0);

}  // namespace orv
