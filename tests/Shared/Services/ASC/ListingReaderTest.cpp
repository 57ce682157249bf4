// The listing reader's merge rules: part by part, the newer reading wins (the fresh one on a tie).
#include <gtest/gtest.h>

#include "Services/ASC/ListingReader.h"
#include "Services/ASC/ListingService.h"

using namespace orv;

namespace {

// The fixed time at which the fresh reading was made. Stored readings are placed before, at or
// after it by adding seconds.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

ListingVersion version(const QString& id) {
    ListingVersion v;
    v.id = id;
    return v;
}

ListingVersionText text(const QDateTime& at, const QString& keywords) {
    ListingLocalization localization;
    localization.locale = "en-US";
    localization.keywords = keywords;
    return ListingVersionText{at, {localization}};
}

// Leaves versionListFetchedAt unset. The merge then takes fetchedAt as the age of the version
// list, as the "stored app-level part newer" row shows: its kept list comes out dated t0 + 60.
ListingSnapshot snapshot(const QDateTime& at, const QString& locale, const QStringList& versions,
                         const QMap<QString, ListingVersionText>& texts) {
    ListingSnapshot s;
    s.appID = "111";
    s.primaryLocale = locale;
    s.fetchedAt = at;
    for (const QString& id : versions) s.versions << version(id);
    s.texts = texts;
    return s;
}

QStringList versionIDs(const ListingSnapshot& s) {
    QStringList ids;
    for (const auto& v : s.versions) ids << v.id;
    return ids;
}

TEST(ListingReaderMerge, NewerPartsWinAndTextsFollowTheKeptVersions) {
    // The text for "x" belongs to no listed version. A first read keeps it, since nothing is
    // merged, while every merge with a stored snapshot drops it.
    const ListingSnapshot fresh = snapshot(t0, "en-US", {"a", "b"}, {{"a", text(t0, "fresh")}, {"x", text(t0, "x")}});
    struct Case {
        const char* name;
        std::optional<ListingSnapshot> previous;
        QString locale;
        QStringList versions;
        std::optional<QDateTime> versionListFetchedAt;
        QMap<QString, QString> keywords;  // version -> keywords of the merged text
    };
    // A snapshot with parts of different age: the app-level part is 60 seconds older than the
    // fresh one, the version list 30 seconds newer. The merge must take the locale from the fresh
    // reading and the list b, c from the stored one. The fresh text of "a" then goes, because "a"
    // is no longer listed.
    ListingSnapshot newerList = snapshot(t0.addSecs(-60), "de-DE", {"b", "c"}, {{"c", text(t0, "stored c")}});
    newerList.versionListFetchedAt = t0.addSecs(30);
    const QList<Case> cases{
        {"first read", std::nullopt, "en-US", {"a", "b"}, std::nullopt, {{"a", "fresh"}, {"x", "x"}}},
        {"older stored: fresh wins, stale texts dropped",
         snapshot(t0.addSecs(-60), "de-DE", {"a", "z"}, {{"a", text(t0.addSecs(-60), "old")}, {"z", text(t0, "z")}}),
         "en-US", {"a", "b"}, std::nullopt, {{"a", "fresh"}}},
        {"equal times: fresh wins", snapshot(t0, "de-DE", {"c"}, {{"a", text(t0, "same")}}), "en-US", {"a", "b"},
         std::nullopt, {{"a", "fresh"}}},
        {"stored app-level part newer", snapshot(t0.addSecs(60), "de-DE", {"a"}, {{"a", text(t0.addSecs(60), "newer")}}),
         "de-DE", {"a"}, t0.addSecs(60), {{"a", "newer"}}},
        {"stored version list newer", newerList, "en-US", {"b", "c"}, t0.addSecs(30), {{"c", "stored c"}}},
    };
    for (const Case& c : cases) {
        const ListingSnapshot merged = ListingReader::merge(c.previous, fresh);
        EXPECT_EQ(merged.primaryLocale, c.locale) << c.name;
        EXPECT_EQ(versionIDs(merged), c.versions) << c.name;
        EXPECT_EQ(merged.versionListFetchedAt, c.versionListFetchedAt) << c.name;
        // Whole maps are compared, so a text that should have been dropped fails the row just as a
        // missing one does.
        QMap<QString, QString> keywords;
        for (auto it = merged.texts.begin(); it != merged.texts.end(); ++it)
            keywords.insert(it.key(), it->localizations.value(0).keywords.value_or(""));
        EXPECT_EQ(keywords, c.keywords) << c.name;
    }
}

TEST(ListingReaderMerge, AVersionTextReplacesOnlyAnOlderOneOfAListedVersion) {
    const ListingSnapshot stored = snapshot(t0, "en-US", {"a"}, {{"a", text(t0, "stored")}});
    // One second older than the stored text, so there is nothing to replace, which is reported as
    // nullopt. At equal times the new text wins, as in the merge.
    EXPECT_EQ(ListingReader::withVersionText(stored, "a", text(t0.addSecs(-1), "late")), std::nullopt);
    const auto replaced = ListingReader::withVersionText(stored, "a", text(t0, "fresh"));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->texts.value("a").localizations.value(0).keywords, "fresh");
    try {
        // A version that is not listed is an error and not a nullopt, so the caller can tell a
        // deleted version from a text that came too late.
        ListingReader::withVersionText(stored, "gone", text(t0, "x"));
        ADD_FAILURE();
    } catch (const ListingService::ListingError& e) {
        EXPECT_EQ(e.kind(), ListingService::ListingError::Kind::versionGone);
    }
}

}  // namespace
