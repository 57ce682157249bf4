// The parts of the listing-fix vocabulary that name languages and read the listing checks' choice of
// versions: defined here, beside those checks, rather than with the vocabulary in Model/Listing,
// which the checks build on.
#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Listing/ListingFix.h"

namespace orv {

// The platform part is added only when the caller asks for it and the target has a non-empty one,
// so an unset platform and an empty one read alike.
QString ListingFix::Target::label(bool showsPlatform) const {
    QString label = title(field) + QStringLiteral(" — ") + ListingCheck::languageName(locale);
    if (showsPlatform && platform && !platform->isEmpty())
        label += QStringLiteral(" on ") + AppStorePlatform::presentation(*platform).displayName;
    return label;
}

QString ListingFix::clipboardText(const QList<Change>& changes, bool showsPlatform) {
    if (changes.isEmpty()) return {};
    // A single change is returned as its bare new text, with no label, so it can go straight into
    // its field. Two or more become blocks of label, colon, line feed and text, separated by a
    // blank line.
    if (changes.size() == 1) return changes.first().after;
    QStringList blocks;
    for (const Change& change : changes)
        blocks.append(change.target.label(showsPlatform) + QStringLiteral(":\n") + change.after);
    return blocks.join(QStringLiteral("\n\n"));
}

ListingFix::Source ListingFix::Source::fromSnapshot(const ListingSnapshot& snapshot, const QString& appName) {
    Source source;
    source.appName = appName;
    source.primaryLocale = snapshot.primaryLocale;
    // With no app info in the snapshot, source.appInfo keeps its default instead of receiving a
    // record with no localizations.
    if (!snapshot.appInfo.isEmpty()) {
        Record record;
        for (const ListingLocalization& names : snapshot.appInfo) {
            Localization localization;
            localization.locale = names.locale;
            localization.name = names.name;
            localization.subtitle = names.subtitle;
            record.localizations.append(localization);
        }
        source.appInfo = record;
    }
    // Which versions count is decided by liveVersionTexts. These records carry description,
    // keywords, promotional text and what's new, while name and subtitle are filled only in the
    // app info record above.
    for (const auto& [version, text] : ListingCheck::liveVersionTexts(snapshot)) {
        Record record;
        record.versionID = version.id;
        record.versionString = version.versionString;
        for (const ListingLocalization& texts : text.localizations) {
            Localization localization;
            localization.locale = texts.locale;
            localization.description = texts.description;
            localization.keywords = texts.keywords;
            localization.promotionalText = texts.promotionalText;
            localization.whatsNew = texts.whatsNew;
            record.localizations.append(localization);
        }
        // A version without a platform is filed under the empty string, so a lookup for it has to
        // use that key.
        source.versions.insert(version.platform.value_or(QString()), record);
    }
    return source;
}

}  // namespace orv
