/*
 * Looks up and combines what one cached listing holds, without changing it. Texts come in two
 * halves, app-level ones stored per locale and version-level ones stored per version and then per
 * locale, and the lookups join them under a locale compared without letter case. Prepared app
 * information is kept apart from the merged texts and is reported only as differences from the
 * values in effect. Grouping for the version picker relies on the ordering that ListingVersion
 * defines.
 */
#include "Model/Listing/ListingSnapshot.h"

#include <QSet>

#include "Catalog/AppStorePlatform.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr auto kDates = json::DateForm::iso8601;

constexpr json::RecordCodec listingSnapshotCodec{
    json::field("appID", &ListingSnapshot::appID),
    json::field("primaryLocale", &ListingSnapshot::primaryLocale),
    json::dateField("fetchedAt", &ListingSnapshot::fetchedAt, kDates),
    json::dateField("versionListFetchedAt", &ListingSnapshot::versionListFetchedAt, kDates),
    json::field("appInfo", &ListingSnapshot::appInfo),
    json::field("pendingAppInfo", &ListingSnapshot::pendingAppInfo),
    json::field("versions", &ListingSnapshot::versions),
    json::field("texts", &ListingSnapshot::texts)};

// The result points into the given list, so that list must outlive it. When a locale occurs twice,
// the first entry wins.
const ListingLocalization* firstForLocale(const QList<ListingLocalization>& list, const QString& locale) {
    for (const ListingLocalization& l : list)
        if (l.locale.compare(locale, Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
}

}  // namespace

ListingSnapshot ListingSnapshot::fromJson(const json::Object& object) {
    return listingSnapshotCodec.decode(object);
}

QJsonObject ListingSnapshot::toJson() const {
    return listingSnapshotCodec.encode(*this);
}

std::optional<ListingVersionText> ListingSnapshot::text(const std::optional<QString>& forVersionID) const {
    if (!forVersionID) return std::nullopt;
    const auto it = texts.constFind(*forVersionID);
    if (it == texts.constEnd()) return std::nullopt;
    return *it;
}

std::optional<ListingVersion> ListingSnapshot::version(const std::optional<QString>& id) const {
    if (!id) return std::nullopt;
    for (const ListingVersion& v : versions)
        if (v.id == *id) return v;
    return std::nullopt;
}

QStringList ListingSnapshot::locales(const std::optional<QString>& forVersionID) const {
    // Being first, the primary locale leads the result and its spelling wins: primary "en-US" with
    // version texts "en-us" and "fr" gives "en-US", "fr".
    QStringList candidates{primaryLocale};
    if (const auto versionText = text(forVersionID))
        for (const ListingLocalization& l : versionText->localizations) candidates.append(l.locale);
    for (const ListingLocalization& l : appInfo) candidates.append(l.locale);

    QStringList result;
    QSet<QString> seen;
    for (const QString& locale : std::as_const(candidates)) {
        if (locale.isEmpty()) continue;
        // The lower-case form serves only for comparing; the result keeps the spelling found.
        const QString key = locale.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        result.append(locale);
    }
    return result;
}

std::optional<ListingLocalization> ListingSnapshot::localization(const std::optional<QString>& versionID,
                                                                 const std::optional<QString>& locale) const {
    if (!locale) return std::nullopt;
    // This copy must stay in scope until the merge is done, because the version half is used
    // through a pointer into it.
    const auto versionText = text(versionID);
    const ListingLocalization* versionPart =
        versionText ? firstForLocale(versionText->localizations, *locale) : nullptr;
    const ListingLocalization* appPart = firstForLocale(appInfo, *locale);
    if (!versionPart && !appPart) return std::nullopt;

    // Each half supplies only its own fields, so a description that happened to sit in an
    // app-level entry would not show up here. If one half lacks the locale, its fields stay
    // absent.
    ListingLocalization merged;
    merged.locale = *locale;
    if (appPart) {
        merged.name = appPart->name;
        merged.subtitle = appPart->subtitle;
    }
    if (versionPart) {
        merged.description = versionPart->description;
        merged.keywords = versionPart->keywords;
        merged.promotionalText = versionPart->promotionalText;
        merged.whatsNew = versionPart->whatsNew;
    }
    return merged;
}

std::optional<QString> ListingSnapshot::pendingAppInfoValue(ListingLocalization::TextField field,
                                                            const std::optional<QString>& locale) const {
    if (!locale || !pendingAppInfo) return std::nullopt;
    const ListingLocalization* pending = firstForLocale(*pendingAppInfo, *locale);
    if (!pending) return std::nullopt;
    // Absent, empty and blank values all become empty text, so swapping one for another is no
    // change. A live "Notes" with a pending " Notes " yields nothing, while a live "Notes" with no
    // pending value yields empty text.
    const QString pendingValue = (pending->*field).value_or(QString()).trimmed();
    // A locale that exists only in the prepared information compares against empty text, so any
    // non-blank value counts as a change.
    const ListingLocalization* live = firstForLocale(appInfo, *locale);
    const QString liveValue = live ? (live->*field).value_or(QString()).trimmed() : QString();
    if (pendingValue == liveValue) return std::nullopt;
    return pendingValue;
}

QList<ListingSnapshot::VersionGroup> ListingSnapshot::groupedByPlatform() const {
    // Sorting before grouping gives both orders at once: versions inside a group stay newest
    // first, and the platform of the newest version is met first.
    const QList<ListingVersion> sorted = ListingVersion::sortedNewestFirst(versions);
    QStringList keys;  // in order of first appearance
    // The hash has no dependable order of its own, which is why the keys are also kept in a list.
    QHash<QString, QList<ListingVersion>> byKey;
    for (const ListingVersion& v : sorted) {
        const QString key = v.platform.value_or(QString());
        if (!byKey.contains(key)) keys.append(key);
        byKey[key].append(v);
    }
    // An empty version list also ends here, giving one group with no versions. The platform is
    // left absent even when all versions share one.
    if (keys.size() < 2) return {VersionGroup{std::nullopt, sorted, std::nullopt}};

    QList<VersionGroup> groups;
    for (const QString& key : std::as_const(keys)) {
        VersionGroup group;
        // A key is recorded only together with a version, so the group has at least one and taking
        // its first is valid.
        group.versions = byKey.value(key);
        if (!key.isEmpty()) group.platform = key;
        // The group of versions without a platform also holds those whose platform is empty text;
        // both are shown under the same heading.
        const auto& platform = group.versions.first().platform;
        group.title = platform && !platform->isEmpty() ? AppStorePlatform::presentation(*platform).displayName
                                                       : QStringLiteral("Unknown platform");
        groups.append(group);
    }
    return groups;
}

}  // namespace orv
