/*
 * Holds the fixed registry of analytics providers and answers questions about it.
 * googleAnalytics() builds the one description, all() puts it in the registry, and lookup() and
 * available() both search that registry. Only available() applies the enabled ids, so a provider
 * that is not offered can still be looked up.
 */
#include "Catalog/IntegrationProviderDescriptor.h"

#include "platform/RecordHashing.h"

namespace orv {

// Empty for Google Analytics, whose only field, the client ID, is not marked secret.
QSet<QString> IntegrationProviderDescriptor::secretCredentialKeys() const {
    QSet<QString> keys;
    for (const CredentialField& field : credentialFields)
        if (field.isSecret) keys.insert(field.key);
    return keys;
}

const IntegrationProviderDescriptor& IntegrationProviderDescriptor::googleAnalytics() {
    static const IntegrationProviderDescriptor descriptor = [] {
        IntegrationProviderDescriptor d;
        d.id = QStringLiteral("google-analytics");
        d.displayName = QStringLiteral("Google Analytics");
        d.shortName = QStringLiteral("GA");
        d.authKind = IntegrationAuthKind::oauth2PKCE;
        d.credentialFields = {CredentialField{
            QStringLiteral("clientID"), QStringLiteral("OAuth client ID"),
            QStringLiteral(
                "A “Desktop app” type OAuth client from Google Cloud console, with the Analytics Data API "
                "and "
                "Analytics Admin API enabled on that project. One project is enough — after you sign "
                "in, Orvenna can read every Analytics property your Google account has access to, "
                "whichever Firebase project it belongs to."),
            false, std::nullopt, false}};
        d.metricKeys = {QStringLiteral("activeUsers"),     QStringLiteral("active1DayUsers"),
                        QStringLiteral("active7DayUsers"), QStringLiteral("active28DayUsers"),
                        QStringLiteral("newUsers"),        QStringLiteral("sessions"),
                        QStringLiteral("screenPageViews"), QStringLiteral("userEngagementDuration")};
        // A count of distinct users cannot be summed, as someone active on three days would count
        // three times. screenPageViews has no canonical metric either, but its days add up, so it
        // stays out of this set.
        d.unmappedNonAdditiveKeys = {QStringLiteral("active1DayUsers")};
        // Daily users come from activeUsers, which is why active1DayUsers is left without a
        // canonical metric.
        d.canonicalMetrics = {
            {CanonicalMetric::dailyActiveUsers, QStringLiteral("activeUsers")},
            {CanonicalMetric::weeklyActiveUsers, QStringLiteral("active7DayUsers")},
            {CanonicalMetric::monthlyActiveUsers, QStringLiteral("active28DayUsers")},
            {CanonicalMetric::newUsers, QStringLiteral("newUsers")},
            {CanonicalMetric::sessions, QStringLiteral("sessions")},
            {CanonicalMetric::engagementDuration, QStringLiteral("userEngagementDuration")},
        };
        d.resourceNoun = QStringLiteral("property");
        return d;
    }();
    return descriptor;
}

const QList<IntegrationProviderDescriptor>& IntegrationProviderDescriptor::all() {
    // The list holds a copy, so a row from lookup() has a different address from
    // googleAnalytics(); compare providers by id or value, not by pointer.
    static const QList<IntegrationProviderDescriptor> registry = {googleAnalytics()};
    return registry;
}

const QSet<QString>& IntegrationProviderDescriptor::enabledIDs() {
    // An id added here takes effect only if it equals the id of a registry row; available() passes
    // over others.
    static const QSet<QString> ids;
    return ids;
}

QList<IntegrationProviderDescriptor> IntegrationProviderDescriptor::available() {
    QList<IntegrationProviderDescriptor> out;
    for (const IntegrationProviderDescriptor& d : all())
        if (enabledIDs().contains(d.id)) out.append(d);
    return out;
}

// The pointer leads into the static registry, so it stays valid and the caller must not delete it.
const IntegrationProviderDescriptor* IntegrationProviderDescriptor::lookup(const QString& id) {
    for (const IntegrationProviderDescriptor& d : all())
        if (d.id == id) return &d;
    return nullptr;
}

// Covers the same fields as the defaulted equality. A field added to the struct belongs here too,
// or descriptors differing only in it will collide.
size_t qHash(const IntegrationProviderDescriptor& d, size_t seed) {
    using namespace hashing;
    size_t h = combine(seed, qHash(d.id, seed));
    h = combine(h, qHash(d.displayName, seed));
    h = combine(h, qHash(d.shortName, seed));
    h = combine(h, qHash(d.authKind, seed));
    h = combine(h, hashList(d.credentialFields, seed));
    h = combine(h, hashList(d.metricKeys, seed));
    // QSet has no fixed iteration order, so an order-dependent hash could differ for equal sets
    // and break the rule that equal descriptors hash alike.
    h = combine(h, hashUnorderedSet(d.unmappedNonAdditiveKeys, seed));
    h = combine(h, hashUnorderedMap(d.canonicalMetrics, seed));
    return combine(h, qHash(d.resourceNoun, seed));
}

}  // namespace orv
