/*
 * Checks how planned changes to listing texts are identified, matched to stored records and put
 * into words for the user. A change names its target by field, locale and platform, and the
 * go-live notes and clipboard text are built from lists of such changes. Source is the other side:
 * it holds the app-level record and one record per platform, and can be made from a snapshot and
 * turned back into one.
 */
#include <gtest/gtest.h>

#include "Model/Listing/ListingFix.h"

using namespace orv;
using Field = ListingFix::Field;

namespace {

// A change counts as savable when it has a resourceID; the go-live notes leave out one without.
// The locale is part of the new text, so expected output shows which change it came from.
ListingFix::Change change(Field field, const QString& locale, std::optional<QString> platform,
                          std::optional<QString> version, bool liveNow = false, bool savable = true) {
    ListingFix::Change c;
    c.target = {field, locale, std::move(platform)};
    c.before = "old";
    c.after = "new " + locale;
    if (savable) c.resourceID = "r1";
    c.versionString = std::move(version);
    c.goesLiveNow = liveNow;
    return c;
}

}  // namespace

TEST(ListingFix, FieldsAndIdentifiers) {
    // The raw value is "name" although the field is shown to the user as "Title", so "title" is
    // not accepted.
    EXPECT_EQ(ListingFix::fieldFromRawValue("title"), std::nullopt);
    EXPECT_EQ(ListingFix::fieldFromRawValue("name"), Field::name);
    EXPECT_EQ(ListingFix::allFields(),
              (QList<Field>{Field::name, Field::subtitle, Field::keywords, Field::promotionalText,
                            Field::whatsNew, Field::description}));
    EXPECT_EQ(ListingFix::title(Field::whatsNew), "What’s New");
    EXPECT_EQ(ListingFix::limit(Field::promotionalText), 170);
    EXPECT_TRUE(ListingFix::isLongText(Field::description));
    // The id is field, platform and lower-cased locale. An absent platform and an empty one give
    // the same id, although targets that differ in just this way are unequal.
    EXPECT_EQ(change(Field::subtitle, "fr-FR", std::nullopt, {}).id(), "subtitle||fr-fr");
    EXPECT_EQ(change(Field::subtitle, "fr-FR", QString(""), {}).id(), "subtitle||fr-fr");
    EXPECT_EQ(change(Field::keywords, "de-DE", QString("MAC_OS"), {}).id(), "keywords|MAC_OS|de-de");
}

TEST(ListingFix, TargetsCompareAndHashInNFC) {
    // The first string writes é as one code point, the second as e plus a combining accent. Both
    // look alike but differ as stored, so equality and hash must both normalise them; if only one
    // did, equal targets could land in different buckets and the lookup would miss.
    const ListingFix::Target composed{Field::keywords, QString::fromUtf8("caf\xC3\xA9"), QString("IOS")};
    const ListingFix::Target decomposed{Field::keywords, QString::fromUtf8("cafe\xCC\x81"), QString("IOS")};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    QHash<ListingFix::Target, int> table{{composed, 1}};
    EXPECT_TRUE(table.contains(decomposed));
    // Normalising doesn't fold letter case: the capitals make this a different target.
    EXPECT_NE(composed, (ListingFix::Target{Field::keywords, "CAFÉ", QString("IOS")}));
    EXPECT_NE((ListingFix::Target{Field::name, "en-US", std::nullopt}),
              (ListingFix::Target{Field::name, "en-US", QString("")}));
}

TEST(ListingFix, SourceLookups) {
    ListingFix::Source source;
    for (const QString& key : {QString("VISION_OS"), QString(""), QString("IOS"), QString("XROS")})
        source.versions.insert(key, ListingFix::Record{});
    // Known platforms come first in a fixed order, whatever the order of insertion. The empty key
    // and the unknown "XROS" follow.
    EXPECT_EQ(source.platforms(), (QStringList{"IOS", "VISION_OS", "", "XROS"}));

    ListingFix::Record record;
    ListingFix::Localization first, second;
    first.locale = "de-DE";
    first.resourceID = "a";
    second.locale = "DE-de";
    second.resourceID = "b";
    record.localizations = {first, second};
    // Both entries match when letter case is ignored, and the first in the list wins.
    EXPECT_EQ(ListingFix::Source::localization("de-de", record)->resourceID, "a");

    source.appInfo = ListingFix::Record{};
    source.appInfo->versionString = "info";
    source.versions[""].versionString = "empty";
    // A subtitle belongs to the app, so the platform passed in has no effect. Keywords belong to a
    // version, and an absent platform is looked up under the empty key.
    EXPECT_EQ(source.record(Field::subtitle, QString("IOS"))->versionString, "info");
    EXPECT_EQ(source.record(Field::keywords, std::nullopt)->versionString, "empty");
}

TEST(ListingFix, GoLiveNotes) {
    const auto iosKeywords = change(Field::keywords, "en-US", QString("IOS"), QString("2.3"));
    const auto macKeywords = change(Field::keywords, "en-US", QString("MAC_OS"), QString("2.3"));
    // The flag asks for platform names, so both versions are listed although their numbers are
    // equal. Without it, below, the two collapse into a single "version 2.3".
    EXPECT_EQ(ListingFix::goLiveNote({iosKeywords, macKeywords}, true),
              "Changes will go into iPhone & iPad version 2.3 and Mac version 2.3, which you’re preparing in "
              "App Store Connect.");
    EXPECT_EQ(ListingFix::goLiveNote({iosKeywords, macKeywords}, false),
              "Changes will go into version 2.3, which you’re preparing in App Store Connect.");
    // The name has no version and goes out with the next update. The description has no version
    // number yet, so the note speaks of the next version instead.
    EXPECT_EQ(ListingFix::goLiveNote({change(Field::name, "en-US", {}, {}),
                                      change(Field::description, "en-US", QString("IOS"), std::nullopt)},
                                     false),
              "Title and subtitle changes will go live with your next app update. The rest go into your next "
              "version and go live when it’s released.");
    EXPECT_EQ(ListingFix::goLiveNote({change(Field::name, "en-US", {}, {})}, false),
              "Changes will go live with your next app update.");
    EXPECT_EQ(ListingFix::goLiveNote({}, false), std::nullopt);
    const auto promo = change(Field::promotionalText, "en-US", QString("IOS"), QString("2.2"), true);
    // A change that goes live at once gets its own sentence, which doesn't mention its version
    // 2.2. With other changes present, that sentence comes last.
    EXPECT_EQ(ListingFix::goLiveNotes({promo}, false),
              "Promotional text will update on the App Store without a new release.");
    EXPECT_EQ(
        ListingFix::goLiveNotes({promo, iosKeywords}, false),
        "Changes will go into version 2.3, which you’re preparing in App Store Connect. Promotional text "
        "will update on the App Store without a new release.");
    // This change has no resourceID, so it is left out, and with nothing else to report there is
    // no note at all.
    EXPECT_EQ(ListingFix::goLiveNotes({change(Field::keywords, "en-US", {}, {}, false, false)}, false),
              std::nullopt);
}

TEST(ListingFix, ClipboardText) {
    EXPECT_EQ(ListingFix::clipboardText({}, false), "");
    const auto one = change(Field::keywords, "de-DE", QString("MAC_OS"), {});
    // A single change is copied as bare text without a heading, even when platform names are asked
    // for, so it can be pasted directly.
    EXPECT_EQ(ListingFix::clipboardText({one}, true), "new de-DE");
    // Two or more changes each get a heading, with a blank line between them. The title names no
    // platform because its target has none.
    EXPECT_EQ(
        ListingFix::clipboardText({one, change(Field::name, "en-US", {}, {})}, true),
        "Keywords — German (Germany) on Mac:\nnew de-DE\n\nTitle — English (United States):\nnew en-US");
}

TEST(ListingFix, SourceFromSnapshotIsReadOnlyAndRoundTrips) {
    ListingSnapshot snapshot;
    snapshot.primaryLocale = "en-US";
    ListingVersion version;
    version.id = "v1";
    version.platform = "IOS";
    version.versionString = "1.0";
    version.state = "READY_FOR_SALE";
    snapshot.versions = {version};
    ListingLocalization texts;
    texts.locale = "en-US";
    texts.keywords = "a,b";
    // The snapshot files texts under the version's id, while the source files records under the
    // platform. The record keeps the id as versionID so that the way back can restore both.
    snapshot.texts.insert("v1", ListingVersionText{QDateTime::currentDateTimeUtc(), {texts}});

    const auto source = ListingFix::Source::fromSnapshot(snapshot, "App");
    // The snapshot lists no app info, and the source keeps that as absent rather than as an empty
    // record.
    EXPECT_FALSE(source.appInfo.has_value());
    ASSERT_TRUE(source.versions.contains("IOS"));
    const auto& record = source.versions["IOS"];
    // A snapshot gives the record no resource ids, and it is not editable.
    EXPECT_FALSE(record.editable);
    EXPECT_EQ(record.versionID, "v1");
    EXPECT_EQ(record.localizations.first().keywords, "a,b");
    EXPECT_FALSE(record.localizations.first().resourceID.has_value());

    const ListingSnapshot back = source.snapshot();
    ASSERT_EQ(back.versions.size(), 1);
    EXPECT_EQ(back.versions.first().id, "v1");
    EXPECT_EQ(back.versions.first().platform, "IOS");
    EXPECT_EQ(back.texts["v1"].localizations.first().keywords, "a,b");
}
