#pragma once
// The description of one outside analytics provider: how the user connects it, which of its metrics
// are fetched and which of them stand for the product's own (CanonicalMetric). The providers form a
// fixed registry; only those in the enabled set are offered (none at present), but the whole
// registry still knows every provider an existing integration may name.
//
// Constant data, built once on first use (thread-safe); no JSON form.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>

#include "Catalog/CanonicalMetric.h"
#include "Catalog/CredentialField.h"
#include "Catalog/IntegrationAuthKind.h"

namespace orv {

struct IntegrationProviderDescriptor {
    QString id;
    QString displayName;
    QString shortName;
    IntegrationAuthKind authKind;
    QList<CredentialField> credentialFields;
    QStringList metricKeys;
    // Provider metrics with no canonical metric whose values must not be summed over days.
    QSet<QString> unmappedNonAdditiveKeys;
    std::map<CanonicalMetric, QString> canonicalMetrics;
    // What one resource is called in texts ("property").
    QString resourceNoun;

    bool operator==(const IntegrationProviderDescriptor&) const = default;

    // The keys of the credential fields whose values are secrets (kept in the keychain only).
    QSet<QString> secretCredentialKeys() const;

    // The registry, in registry order.
    static const QList<IntegrationProviderDescriptor>& all();
    static const IntegrationProviderDescriptor& googleAnalytics();
    // The ids the product offers; empty, which hides the integration feature.
    static const QSet<QString>& enabledIDs();
    // The registry rows whose id is enabled, in registry order.
    static QList<IntegrationProviderDescriptor> available();
    // The registry row with exactly this id (offered or not), or null.
    static const IntegrationProviderDescriptor* lookup(const QString& id);
};

size_t qHash(const IntegrationProviderDescriptor& descriptor, size_t seed = 0);

}  // namespace orv
