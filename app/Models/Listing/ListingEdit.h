#pragma once
// The listing editor's draft for one language of one platform, and the fix requests it makes
// against a loaded source: per field in field order, a replacement when the draft differs from the
// text App Store Connect holds, then, for a field marked for translation with a non-blank draft, one
// translation request per other language of the record. Also the earlier release notes the
// single-field prompt quotes. Plain value and pure functions; any thread.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "Model/Listing/ListingFix.h"
#include "Model/Listing/ListingSnapshot.h"

namespace orv {

struct ListingEdit {
    QString locale;
    QString platform;
    // Draft text per field the editor loaded; a field without an entry is not part of the draft.
    QMap<ListingFix::Field, QString> texts;
    // Fields whose draft is also translated into the record's other languages on save.
    QSet<ListingFix::Field> translate;

    bool operator==(const ListingEdit&) const = default;

    QList<ListingFix::Request> requests(const ListingFix::Source& source) const;
    // The locales of the record holding the field (the platform ignored for name and subtitle), in
    // stored order, without `locale` (compared without regard to case).
    static QStringList translationLocales(ListingFix::Field field, const QString& platform,
                                          const QString& locale, const ListingFix::Source& source);
    // Up to 3 What's New texts of the platform's live versions, newest first, each trimmed and cut to
    // 800 characters; the locale's text, else the primary locale's when the version lacks the locale.
    static QStringList pastReleaseNotes(const ListingSnapshot& snapshot, const QString& platform,
                                        const QString& locale);
};

}  // namespace orv
