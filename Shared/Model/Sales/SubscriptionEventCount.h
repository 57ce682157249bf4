#pragma once
// One aggregated subscription event of a day in an app's sales metrics file: how many times the
// event happened for one subscription, offer type and territory. Carried through the readers
// unchanged; the daily and breakdown merges do not use it.
//
// JSON: "event", "subscription", "territory", "count" required; "offerType" optional (missing or
// null: absent; absent: left out).
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct SubscriptionEventCount {
    QString event;
    std::optional<QString> offerType;
    QString subscription;
    QString territory;
    double count = 0;

    bool operator==(const SubscriptionEventCount&) const = default;

    static SubscriptionEventCount fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
