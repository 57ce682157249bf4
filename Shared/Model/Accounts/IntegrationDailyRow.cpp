/*
 * Reads, writes and hashes one day's row of provider values.
 */
#include "Model/Accounts/IntegrationDailyRow.h"

#include "platform/JsonCoding.h"
#include "platform/RecordHashing.h"

namespace orv {

IntegrationDailyRow IntegrationDailyRow::fromJson(const json::Object& object) {
    // Braced initialisers run left to right, so a row lacking both keys fails on "date" first.
    return {object.get<QString>(QStringLiteral("date")),
            object.get<QMap<QString, double>>(QStringLiteral("values"))};
}

QJsonObject IntegrationDailyRow::toJson() const {
    return json::ObjectBuilder().set(QStringLiteral("date"), date).set(QStringLiteral("values"), values);
}

size_t qHash(const IntegrationDailyRow& row, size_t seed) {
    using namespace hashing;
    const size_t h = combine(seed, qHash(row.date, seed));
    // The values need their own hash function, because 0.0 and -0.0 compare equal but differ in
    // their bits.
    return combine(h, hashUnorderedMap(
                          row.values, [seed](double v) { return hashNumber(v, seed); }, seed));
}

}  // namespace orv
