/*
 * Turns the drafts of one locale into listing change requests, and collects earlier release notes
 * from a snapshot. requests compares each draft with the source's current text, then asks
 * translationLocales where a translation should go. pastReleaseNotes stands apart from the drafts
 * and reads only the snapshot it is given.
 */
#include "app/Models/Listing/ListingEdit.h"

#include <algorithm>

#include "Model/Insights/ListingText.h"
#include "Model/Listing/ListingVersion.h"

namespace orv {

using Field = ListingFix::Field;

QList<ListingFix::Request> ListingEdit::requests(const ListingFix::Source& source) const {
    QList<ListingFix::Request> requests;
    // Going through allFields rather than the drafts gives the requests a fixed field order.
    for (Field field : ListingFix::allFields()) {
        const auto draft = texts.constFind(field);
        if (draft == texts.cend()) continue;
        // App info fields are looked up and requested without a platform.
        const std::optional<QString> requestPlatform =
            ListingFix::isAppInfoField(field) ? std::nullopt : std::optional<QString>(platform);
        // A missing record, localization or text counts as empty. An empty draft then makes no
        // request, while an empty draft over "Old" makes a replace that clears it.
        QString current;
        if (const auto record = source.record(field, requestPlatform))
            if (const auto localization = ListingFix::Source::localization(locale, *record))
                current = localization->text(field).value_or(QString());
        if (*draft != current)
            requests.append({{field, locale, requestPlatform}, ListingFix::Edit::replace(*draft)});
        // Independent of the comparison above: an unchanged draft is still translated when its
        // field is marked, but a blank one never is.
        if (translate.contains(field) && !ListingText::isBlank(*draft))
            for (const QString& other : translationLocales(field, platform, locale, source))
                requests.append({{field, other, requestPlatform},
                                 ListingFix::Edit::write(ListingFix::Writing::translation(locale, *draft))});
    }
    return requests;
}

QStringList ListingEdit::translationLocales(Field field, const QString& platform, const QString& locale,
                                            const ListingFix::Source& source) {
    QStringList locales;
    const auto record = source.record(field, platform);
    if (!record) return locales;
    // Ignores case, so "en-us" is not taken as a translation target for "en-US".
    for (const ListingFix::Localization& localization : record->localizations)
        if (localization.locale.compare(locale, Qt::CaseInsensitive) != 0)
            locales.append(localization.locale);
    return locales;
}

QStringList ListingEdit::pastReleaseNotes(const ListingSnapshot& snapshot, const QString& platform,
                                          const QString& locale) {
    QList<ListingVersion> live;
    for (const ListingVersion& version : snapshot.versions)
        if (version.state && ListingVersion::liveStates().contains(*version.state) &&
            version.platform.value_or(QString()) == platform)
            live.append(version);
    // Newest first; the stable sort keeps snapshot order for versions of which neither is newer.
    std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.isNewer(b); });
    QStringList notes;
    for (const ListingVersion& version : live) {
        // Counts notes collected, not versions visited, so a version without notes does not use up
        // one of the three places.
        if (notes.size() >= 3) break;
        const auto text = snapshot.texts.constFind(version.id);
        if (text == snapshot.texts.cend()) continue;
        const auto find = [&](const QString& code) -> const ListingLocalization* {
            for (const ListingLocalization& localization : text->localizations)
                if (localization.locale.compare(code, Qt::CaseInsensitive) == 0) return &localization;
            return nullptr;
        };
        const ListingLocalization* chosen = find(locale);
        // The primary locale steps in only when the wanted localization is absent. One that exists
        // with blank notes skips the version instead.
        if (!chosen) chosen = find(snapshot.primaryLocale);
        if (!chosen || !chosen->whatsNew) continue;
        const QString note = ListingText::trimmed(*chosen->whatsNew);
        if (note.isEmpty()) continue;
        notes.append(ListingText::leadingCharacters(note, 800));
    }
    return notes;
}

}  // namespace orv
