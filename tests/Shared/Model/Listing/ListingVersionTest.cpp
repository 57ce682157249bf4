/*
 * Checks how listing versions are read, compared, ordered and grouped. The tests start with the
 * handling of one version text, go on to the ordering of whole records by number, date and
 * identifier, and end with the results that rest on that ordering: the sorted list, the newest
 * live version for each platform, the default version, the suggested next number and the platform
 * groups of a snapshot. Records come from one small builder, and lists are compared by their
 * identifiers. Many cases are tables run by a single loop, so a new case is a new row.
 */
#include <gtest/gtest.h>

#include "Model/Listing/ListingSnapshot.h"
#include "Model/Listing/ListingVersion.h"

using namespace orv;

namespace {

// A shared date lets two versions tie on it. Cases that need an older one subtract days from it.
const QDateTime kDay(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);

// The number has no default, so a test has to state it, even as nullopt. Passing {} for state or
// platform leaves that field unset, which is how a case reaches the creation date without setting
// the fields before it.
ListingVersion version(const QString& id, std::optional<QString> number,
                       std::optional<QString> state = std::nullopt,
                       std::optional<QString> platform = std::nullopt,
                       std::optional<QDateTime> created = std::nullopt) {
    ListingVersion v;
    v.id = id;
    v.versionString = std::move(number);
    v.state = std::move(state);
    v.platform = std::move(platform);
    v.createdDate = std::move(created);
    return v;
}

QStringList ids(const QList<ListingVersion>& versions) {
    QStringList result;
    for (const ListingVersion& v : versions) result.append(v.id);
    return result;
}

TEST(ListingVersion, NormalizedVersionString) {
    // Outer spaces and tabs go first, then one leading v or V, but only when a digit follows: "
    // \tv2.1\t " becomes "v2.1" and then "2.1", while "vx1" and "version" stay whole. A trailing
    // newline is kept, and a digit outside ASCII counts as a digit here.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" \tv2.1\t ", "2.1"}, {"V10", "10"},      {"v", "v"}, {"vx1", "vx1"},
        {"v\u0663", "\u0663"}, {"1.0\n", "1.0\n"}, {"  ", ""}, {"version", "version"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListingVersion::normalizedVersionString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
}

TEST(ListingVersion, CompareVersionStrings) {
    // Empty components are skipped, so "1..2" equals "1.2", and when one text runs out of
    // components the longer one is higher, so "1.0" is above "1". Two numeric components compare
    // as numbers, 10 above 9. If either is not a number they compare as text: in "1.2a" against
    // "1.10", "2a" is above "10" because '2' follows '1'. That text comparison respects case,
    // hence "1.A" below "1.a".
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.0", "1", 1},
        {"v2", "2", 0},
        {"1.2a", "1.10", 1},
        {"1.A", "1.a", -1},
        {"", "0", -1},
        {" 1.2 ", "1.2", 0},
        {"1..2", "1.2", 0},
        {"1.2.", "1.2", 0},
        {"", "", 0},
        {"+3", "3", 0},
        {"-1", "0", -1},
        {"99999999999999999999", "2", 1},  // too large: text comparison
    };
    for (const auto& c : cases) {
        // The results are exactly -1, 0 or 1, not just a sign. The swapped call must give the
        // opposite result, otherwise a sort built on the comparison would depend on argument
        // order.
        EXPECT_EQ(ListingVersion::compareVersionStrings(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(ListingVersion::compareVersionStrings(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(ListingVersion, VersionComponents) {
    using L = QStringList;
    // Trailing zero components are dropped, so "V1.0.0" and "1.00.0" both reduce to "1". The
    // comparison above differs on this point: it ranks "1.0" over "1".
    EXPECT_EQ(ListingVersion::versionComponents("V1.0.0"), L{"1"});
    EXPECT_EQ(ListingVersion::versionComponents(" 01 "), L{"1"});
    EXPECT_EQ(ListingVersion::versionComponents("1.00.0"), L{"1"});
    // Components that are not numbers are lower-cased and otherwise kept, so "0-beta" is not taken
    // for a zero.
    EXPECT_EQ(ListingVersion::versionComponents("2.0-Beta"), (L{"2", "0-beta"}));
    // One zero has to remain, or "0.0" would end up with no components at all.
    EXPECT_EQ(ListingVersion::versionComponents("0.0"), L{"0"});
    EXPECT_EQ(ListingVersion::versionComponents("+2.05"), (L{"2", "5"}));
    // Only zeros at the end go. Dropping the inner zero of "1.0.1" would make it equal to "1.1".
    EXPECT_NE(ListingVersion::versionComponents("1.0.1"), ListingVersion::versionComponents("1.1"));
}

TEST(ListingVersion, IsInitialVersionString) {
    // Two or three numeric components with the value 1.0 or 1.0.0 qualify, with leading zeros and
    // one v allowed. Surrounding newlines are ignored here, although normalizedVersionString keeps
    // them.
    for (const char* yes : {"1.0", "1.0.0", " v1.0 ", "V01.00", "\t1.0\n"})
        EXPECT_TRUE(ListingVersion::isInitialVersionString(QString::fromUtf8(yes))) << yes;
    // A bare "1" and a fourth component are both refused, as are empty components, letters, a
    // second v, a number too large to read and digits outside ASCII.
    for (const char* no : {"1", "1.0.1", "1.1", "2.0", "1.0.0.0", "1..0", "1.0b", "", "v", "1.0.", "vv1.0",
                           "1.99999999999999999999999", "\u0661.0"})
        EXPECT_FALSE(ListingVersion::isInitialVersionString(QString::fromUtf8(no))) << no;
}

TEST(ListingVersion, IsNewerByNumberThenDateThenIdentifier) {
    // The number decides before the date is looked at: 2.0 wins although only 1.9 has a date.
    EXPECT_TRUE(version("a", "2.0").isNewer(version("b", "1.9", {}, {}, kDay)));
    EXPECT_TRUE(version("a", "1.0", {}, {}, kDay).isNewer(version("b", "1.0")));  // no date: distant past
    EXPECT_FALSE(version("a", "1.0").isNewer(version("b", "1.0", {}, {}, kDay)));
    // With number and date equal, identifiers compare as text, so "9" is above "10".
    EXPECT_TRUE(version("9", "1.0", {}, {}, kDay).isNewer(version("10", "1.0", {}, {}, kDay)));  // text order
    // A full tie is not newer in either direction, which a sort needs from its ordering.
    EXPECT_FALSE(version("9", "1.0").isNewer(version("9", "1.0")));
    EXPECT_TRUE(version("a", "0").isNewer(version("b", std::nullopt)));  // no number sorts last

    const QList<ListingVersion> list{version("x", std::nullopt), version("old", "1.0"),
                                     version("new", "1.1")};
    EXPECT_EQ(ids(ListingVersion::sortedNewestFirst(list)), QStringList({"new", "old", "x"}));
}

TEST(ListingVersion, NewestByPlatformCountsLiveVersionsOnly) {
    // Of the states used here, READY_FOR_SALE and READY_FOR_DISTRIBUTION count as live. The iOS
    // 2.0 in review therefore loses to the live 1.1, and the Mac and TV entries yield nothing. An
    // unset and an empty platform fall into one group, where 1.5 beats 1.0, so "none" is absent
    // from the result.
    const QList<ListingVersion> list{
        version("ios-old", "1.0", "READY_FOR_SALE", "IOS"),
        version("ios-new", "1.1", "READY_FOR_DISTRIBUTION", "IOS"),
        version("ios-review", "2.0", "IN_REVIEW", "IOS"),
        version("preorder", "3.0", "PREORDER_READY_FOR_SALE", "MAC_OS"),
        version("stateless", "4.0", std::nullopt, "TV_OS"),
        version("none", "1.0", "READY_FOR_SALE"),
        version("empty", "1.5", "READY_FOR_SALE", ""),
    };
    EXPECT_EQ(ListingVersion::newestByPlatform(list), QSet<QString>({"ios-new", "empty"}));

    // Ties keep the earlier version.
    EXPECT_EQ(ListingVersion::newestByPlatform(
                  {version("9", "1.0", "READY_FOR_SALE"), version("9", "1.0", "READY_FOR_SALE")}),
              QSet<QString>({"9"}));
}

TEST(ListingVersion, DefaultVersion) {
    const auto mac = version("mac", "3.0", "READY_FOR_SALE", "MAC_OS");
    const auto ios = version("ios", "2.0", "READY_FOR_DISTRIBUTION", "IOS");
    const auto iosPrep = version("ios-prep", "4.0", "PREPARE_FOR_SUBMISSION", "IOS");
    const auto tv = version("tv", "5.0", "READY_FOR_SALE", "TV_OS");
    // A live iOS version is preferred over a live version of another platform, even one with a
    // higher number.
    EXPECT_EQ(ListingVersion::defaultVersion({mac, ios})->id, "ios");
    // The preference needs a live version: iOS 4.0 in preparation gives way to the live Mac 3.0.
    EXPECT_EQ(ListingVersion::defaultVersion({mac, iosPrep})->id, "mac");
    EXPECT_EQ(ListingVersion::defaultVersion({mac, tv, iosPrep})->id, "tv");  // newest live one
    // With nothing live, the newest of the whole list is taken, whatever its state.
    EXPECT_EQ(
        ListingVersion::defaultVersion({version("a", "1.0", "IN_REVIEW"), version("b", "1.2", "REJECTED")})
            ->id,
        "b");
    EXPECT_FALSE(ListingVersion::defaultVersion({}));
}

TEST(ListingVersion, StateTexts) {
    // A missing state, a state outside the known ones and a known one in the wrong case all fall
    // back to "Not live yet". States are matched exactly, so "in_review" does not read as "In
    // review".
    const struct {
        std::optional<QString> state;
        const char* text;
    } cases[] = {
        {std::nullopt, "Not live yet"},
        {"READY_FOR_DISTRIBUTION", "Released"},
        {"READY_FOR_SALE", "Released"},
        {"PREPARE_FOR_SUBMISSION", "In preparation"},
        {"PREPARING_FOR_REVIEW", "In review"},
        {"WAITING_FOR_REVIEW", "In review"},
        {"IN_REVIEW", "In review"},
        {"READY_FOR_REVIEW", "In review"},
        {"PENDING_DEVELOPER_RELEASE", "Waiting to be released"},
        {"PENDING_APPLE_RELEASE", "Being released"},
        {"PROCESSING_FOR_DISTRIBUTION", "Being released"},
        {"PENDING_RELEASE", "Being released"},
        {"REJECTED", "Rejected"},
        {"METADATA_REJECTED", "Rejected"},
        {"DEVELOPER_REJECTED", "Rejected"},
        {"INVALID_BINARY", "Rejected"},
        {"REPLACED_WITH_NEW_VERSION", "Replaced"},
        {"REPLACED_WITH_NEW_INFO", "Replaced"},
        {"DEVELOPER_REMOVED_FROM_SALE", "Removed from sale"},
        {"REMOVED_FROM_SALE", "Removed from sale"},
        {"PREORDER_READY_FOR_SALE", "Not live yet"},
        {"in_review", "Not live yet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(version("v", "1", c.state).stateText(), c.text) << c.state.value_or("-").toStdString();
    EXPECT_EQ(ListingVersion::releasedStates().size(), 7);
    // A live state has to be a released one too. Adding a state to liveStates alone would break
    // this.
    EXPECT_TRUE(ListingVersion::releasedStates().contains(ListingVersion::liveStates()));
}

TEST(ListingVersion, SuggestedNextVersionString) {
    // The last component goes up by one and the others stay, without a carry: "2.3.9" gives
    // "2.3.10". A leading V survives, outer spaces and empty components do not, so "1.0." gives
    // "1.1". If a component is not a number there is no suggestion, as with "1.0b2".
    const struct {
        std::optional<QString> number;
        std::optional<QString> expected;
    } cases[] = {
        {"2.3.9", "2.3.10"},
        {"V1.2", "V1.3"},
        {" 4 ", "5"},
        {"1.0.", "1.1"},
        {"3.-1", "3.0"},
        {"1.0b2", {}},
        {"2.x", {}},
        {"", {}},
        {"v", {}},
        {std::nullopt, {}},
        {"...", {}},
        {"1.+7", "1.8"},
        {"1.9223372036854775807", {}},  // adding one would overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListingVersion::suggestedNextVersionString({version("v", c.number)}), c.expected)
            << c.number.value_or("-").toStdString();
    // No versions at all suggests a first number, whereas a newest version with an unusable number
    // suggests nothing.
    EXPECT_EQ(ListingVersion::suggestedNextVersionString({}), QString("1.0"));
    // By version number, not by creation date.
    EXPECT_EQ(ListingVersion::suggestedNextVersionString(
                  {version("a", "1.5", {}, {}, kDay), version("b", "2.0", {}, {}, kDay.addDays(-30))}),
              QString("2.1"));
}

TEST(ListingSnapshot, GroupedByPlatform) {
    ListingSnapshot s;
    // Even without versions there is one group, empty and without platform or title, so a caller
    // can count on a first element.
    EXPECT_EQ(s.groupedByPlatform(),
              (QList<ListingSnapshot::VersionGroup>{{std::nullopt, {}, std::nullopt}}));

    s.versions = {version("i1", "1.0", {}, "IOS"), version("i2", "2.0", {}, "IOS")};
    const auto single = s.groupedByPlatform();
    ASSERT_EQ(single.size(), 1);
    // A single platform needs no heading, so both platform and title stay unset although the
    // versions do name IOS.
    EXPECT_FALSE(single[0].platform || single[0].title);
    EXPECT_EQ(ids(single[0].versions), QStringList({"i2", "i1"}));

    s.versions += {version("m1", "3.0", {}, "MAC_OS"), version("x", "0.5", {}, "WATCH"), version("n", "0.1"),
                   version("e", "0.2", {}, "")};
    // The groups come out by their highest number: Mac 3.0, iOS 2.0, WATCH 0.5, then 0.2 for the
    // versions without a platform. A code without a known name serves as its own title. An unset
    // and an empty platform share the last group, whose platform is unset and whose id is the
    // empty string.
    const auto groups = s.groupedByPlatform();
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].platform, QString("MAC_OS"));
    EXPECT_EQ(groups[0].title, QString("Mac"));
    EXPECT_EQ(groups[1].title, QString("iPhone & iPad"));
    EXPECT_EQ(ids(groups[1].versions), QStringList({"i2", "i1"}));
    EXPECT_EQ(groups[2].title, QString("WATCH"));
    EXPECT_FALSE(groups[3].platform);
    EXPECT_EQ(groups[3].id(), "");
    EXPECT_EQ(groups[3].title, QString("Unknown platform"));
    EXPECT_EQ(ids(groups[3].versions), QStringList({"e", "n"}));
}

}  // namespace
