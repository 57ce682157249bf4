/*
 * Answers what an account's keys can do, describes the account and its edits for the log, and
 * converts it to and from JSON. The ability questions rest on keyAccess, which has three states:
 * absent means untested, an empty list means tested and able to do nothing, and otherwise it lists
 * what was found. Log texts go through logReference and keyTag, so they show a reference and key
 * endings instead of the full values.
 */
#include "Model/Accounts/Account.h"

#include "platform/AppLog.h"
#include "platform/JsonRecord.h"
#include "platform/RecordHashing.h"

namespace orv {

namespace {

// One table serves both fromJson and toJson, so a key changed here no longer matches records
// already written.
constexpr json::RecordCodec accountCodec{json::field("id", &Account::id),
                                         json::field("name", &Account::name),
                                         json::field("issuerId", &Account::issuerId),
                                         json::field("keyId", &Account::keyId),
                                         json::field("keyAccess", &Account::keyAccess),
                                         json::field("listingKeyId", &Account::listingKeyId),
                                         json::field("vendorNumber", &Account::vendorNumber)};

// False for an untested key as well, so callers that must tell "untested" from "unable" check the
// optional themselves.
bool holds(const std::optional<QList<ASCKeyAccess>>& access, ASCKeyAccess value) {
    return access && access->contains(value);
}

// Enough of a key id to tell keys apart in a log, not enough to use it.
QString keyTag(const std::optional<QString>& keyId) {
    if (!keyId || keyId->isEmpty()) return QStringLiteral("none");
    // For example, "ABCDE12345" becomes "…2345".
    return QStringLiteral("…") + keyId->right(4);
}

// Abilities keep their list order, as in "analyticsReports+listing".
QString accessText(const std::optional<QList<ASCKeyAccess>>& access) {
    if (!access) return QStringLiteral("untested");
    if (access->isEmpty()) return QStringLiteral("nothing");
    QStringList parts;
    for (ASCKeyAccess a : *access) parts.append(a.rawValue());
    return parts.join(u'+');
}

}  // namespace

QString Account::logReference(const QUuid& id) {
    return AppLog::reference(QStringLiteral("acct"), json::uuidString(id));
}

// Surrounding whitespace is dropped and a blank number counts as absent: " 812 " gives "812", "  "
// gives nothing.
std::optional<QString> Account::effectiveVendorNumber() const {
    if (!vendorNumber) return std::nullopt;
    const QString trimmed = vendorNumber->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// An untested key is not reported as lacking anything; an empty ability list is.
bool Account::lacksAnalyticsKey() const {
    return keyAccess && !holds(keyAccess, ASCKeyAccess::analyticsReports);
}

// A separate listing key settles the matter by being set; its own abilities are not looked at.
bool Account::lacksListingKey() const {
    return keyAccess && !holds(keyAccess, ASCKeyAccess::listing) && !listingKeyId;
}

// "Only" weighs listing against analyticsReports; reportRequests beside listing still gives true.
bool Account::mainKeyIsListingOnly() const {
    return holds(keyAccess, ASCKeyAccess::listing) && !holds(keyAccess, ASCKeyAccess::analyticsReports);
}

bool Account::mainKeyIsAnalyticsOnly() const {
    return holds(keyAccess, ASCKeyAccess::analyticsReports) && !holds(keyAccess, ASCKeyAccess::listing);
}

bool Account::wantsSeparateListingKey() const {
    // A listing key already set keeps this true even when the main key can do both jobs. Without
    // one, an untested main key gives false.
    if (listingKeyId) return true;
    return keyAccess &&
           (!holds(keyAccess, ASCKeyAccess::analyticsReports) || !holds(keyAccess, ASCKeyAccess::listing));
}

QString Account::logDescription() const {
    return logReference(id) + QStringLiteral(" main key ") + keyTag(keyId) + QStringLiteral(" (") +
           accessText(keyAccess) + QStringLiteral("),") + QStringLiteral(" listing key ") +
           keyTag(listingKeyId);
}

// Gives nothing when no compared field differs; the id is not compared.
std::optional<QString> Account::changeSummary(const std::optional<Account>& from) const {
    if (!from) return QStringLiteral("added ") + logDescription();
    const Account& p = *from;
    const QString arrow = QStringLiteral(" → ");
    QStringList phrases;
    if (p.keyId != keyId)
        phrases.append(QStringLiteral("main key ") + keyTag(p.keyId) + arrow + keyTag(keyId));
    if (p.listingKeyId != listingKeyId)
        phrases.append(QStringLiteral("listing key ") + keyTag(p.listingKeyId) + arrow +
                       keyTag(listingKeyId));
    // Lists compare in order, so the same abilities in another order count as retested, while a
    // test with an identical result leaves no phrase.
    if (p.keyAccess != keyAccess) phrases.append(QStringLiteral("main key access retested"));
    // From here on only the fact of a change is logged, not the old or new value.
    if (p.issuerId != issuerId) phrases.append(QStringLiteral("issuer changed"));
    if (p.vendorNumber != vendorNumber) phrases.append(QStringLiteral("vendor number changed"));
    if (p.name != name) phrases.append(QStringLiteral("renamed"));
    if (phrases.isEmpty()) return std::nullopt;
    return QStringLiteral("edited ") + logReference(id) + QStringLiteral(": ") +
           phrases.join(QStringLiteral(", ")) + QStringLiteral("; now ") + logDescription();
}

Account Account::fromJson(const json::Object& object) {
    return accountCodec.decode(object);
}

QJsonObject Account::toJson() const {
    return accountCodec.encode(*this);
}

size_t qHash(const Account& a, size_t seed) {
    using namespace hashing;
    size_t h = combine(seed, qHash(a.id, seed));
    h = combine(h, qHash(a.name, seed));
    h = combine(h, qHash(a.issuerId, seed));
    h = combine(h, qHash(a.keyId, seed));
    // The markers 1 and 2 keep a tested key with an empty list apart from an untested one in the
    // hash input.
    h = combine(h, a.keyAccess ? combine(1, hashList(*a.keyAccess, seed)) : 2);
    h = combine(h, hashOptional(a.listingKeyId, seed));
    return combine(h, hashOptional(a.vendorNumber, seed));
}

}  // namespace orv
