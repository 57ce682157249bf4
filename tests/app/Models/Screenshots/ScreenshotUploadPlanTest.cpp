/*
 * Checks how screenshot files are sorted into upload rows, one row per locale and display type,
 * from their paths, pixel sizes and checksums alone. The name tests cover the parsing helpers
 * directly: path to language token, token to candidate locales, file name to position. The plan
 * tests build files with the small helpers below, run them through `make`, and inspect the rows,
 * the ambiguous codes and the unplaced files that come back. Tests share no state, and the paths
 * are made up, so the expected values rest on the fields set here.
 */
#include <gtest/gtest.h>

#include "app/Models/Screenshots/ScreenshotUploadPlan.h"

using namespace orv;
using Plan = ScreenshotUploadPlan;
using Row = Plan::Row;
using Unplaced = Plan::Unplaced;

namespace {

// A readable image at `path`: an iPhone 6.7″ portrait size unless given.
ScreenshotFile image(const QString& path, qint64 width = 1290, qint64 height = 2796, QString checksum = {}) {
    // `problem` keeps its default here; tests that need an unreadable or unsupported file set it
    // afterwards.
    ScreenshotFile file;
    file.relativePath = path;
    file.pixelWidth = width;
    file.pixelHeight = height;
    // The fallback gives each path its own checksum, so two files match only when a test passes
    // equal checksums. An empty argument counts as not given.
    file.checksum = checksum.isEmpty() ? QString("sum-" + path) : checksum;
    file.byteCount = 10;
    file.uploadPath = "/tmp/" + path;
    return file;
}

// A listing screenshot that has finished delivery. Pass `std::nullopt` for one whose checksum is
// missing; tests for other delivery states overwrite the field.
ListingScreenshot shot(const QString& id, std::optional<QString> checksum) {
    ListingScreenshot s;
    s.id = id;
    s.checksum = std::move(checksum);
    s.deliveryState = "COMPLETE";
    return s;
}

QStringList paths(const QList<ScreenshotFile>& files) {
    QStringList out;
    for (const auto& f : files) out << f.relativePath;
    return out;
}

// Forwards to `Plan::make` with `platform` moved to the end, so most tests can leave it out. By
// default nothing is uploaded yet and no ambiguous code has been decided.
Plan make(const QList<ScreenshotFile>& files, const QStringList& locales, const QString& primary = "en-US",
          const QMap<QString, QList<ListingScreenshotSet>>& current = {},
          const QMap<QString, QStringList>& choices = {}, const QString& platform = "IOS") {
    return Plan::make(files, platform, primary, locales, current, choices);
}

}  // namespace

TEST(ScreenshotNames, LocaleCandidates) {
    // The list comparison is order-sensitive: `es-MX` is expected before `es-ES`, so the order is
    // not plain code order. Case is ignored on input, and `pt-br` comes back as `pt-BR`. Some tags
    // map to a differently written locale, such as `zh-TW` to `zh-Hant` and `nb` to `no`, but
    // `de-AT` yields nothing rather than falling back to `de-DE`.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"EN", {"en-AU", "en-CA", "en-GB", "en-US"}},
        {"es", {"es-MX", "es-ES"}},
        {"zh", {"zh-Hans", "zh-Hant"}},
        {"it", {"it"}},
        {"pt-br", {"pt-BR"}},
        {"zh-TW", {"zh-Hant"}},
        {"nb", {"no"}},
        {"ja-JP", {"ja"}},
        {"de-AT", {}},
        {"en-IE", {}},
        {"eng", {}},
        {"home", {}},
        {"US", {}},
        {"01", {}},
        {"e", {}},
        {"en-US-x", {}},
    };
    for (const auto& [token, expected] : cases)
        EXPECT_EQ(Plan::localeCandidates(token), expected) << token.toStdString();
}

TEST(ScreenshotNames, LanguageTokenOfPaths) {
    // Underscores become hyphens but letter case is kept, so `pt_br` gives `pt-br`; fixing the
    // case is left to `localeCandidates`. The token may be a folder or sit anywhere in the file
    // name. A name carrying both `de` and `fr` gives no token instead of the first one.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"en_US/iPhone/01.png", "en-US"},   {"en-US_01.png", "en-US"},
        {"Screenshot 1 (de).png", "de"},    {"01_en-US_home.png", "en-US"},
        {"iPhone_67_fr_FR_3.png", "fr-FR"}, {"A_de_x_fr_B.png", std::nullopt},
        {"home.png", std::nullopt},         {"pt_br/shots/02.png", "pt-br"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Plan::languageToken(path), expected) << path.toStdString();
}

TEST(ScreenshotNames, PositionOfFileNames) {
    // A number counts only at the start or end of the name and with at most three digits, so
    // `1234.png` and `home 2 shot.png` have none. In `iPhone 6.7 - 01.png` the trailing 01 wins
    // over the 6.7 inside. Zero is a real position, distinct from `std::nullopt`. A plus sign is
    // accepted in front of a leading number but not before a trailing one.
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {"01_home.png", 1},
        {"home-3.png", 3},
        {"iPhone 6.7 - 01.png", 1},
        {"+5 home.png", 5},
        {"000.png", 0},
        {"Screen+2.png", std::nullopt},
        {"1234.png", std::nullopt},
        {"shot 1234.png", std::nullopt},
        {"home 2 shot.png", std::nullopt},
        {"007.png", 7},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Plan::position(name), expected) << name.toStdString();
}

TEST(ScreenshotUploadPlan, RowsPerLocaleInNameOrderWithPrimaryFirst) {
    // The iPad file comes last in the input, yet its row follows the other `de-DE` row: rows are
    // grouped by locale, then ordered by display type.
    const Plan plan = make({image("en-US/01.png"), image("de-DE/01.png"), image("fr-FR/01.png"),
                            image("ja/01.png"), image("de-DE/ipad.png", 2048, 2732)},
                           {"en-US", "de-DE", "fr-FR", "ja"}, "de-DE");
    QStringList ids;
    for (const Row& row : plan.rows) ids << row.id();
    EXPECT_EQ(ids, (QStringList{"de-DE|APP_IPHONE_67", "de-DE|APP_IPAD_PRO_3GEN_129", "en-US|APP_IPHONE_67",
                                "fr-FR|APP_IPHONE_67", "ja|APP_IPHONE_67"}));
    EXPECT_EQ(plan.displayTypes(), (QStringList{"APP_IPHONE_67", "APP_IPAD_PRO_3GEN_129"}));
    // Nothing is uploaded yet, so all five rows count as changed.
    EXPECT_EQ(plan.changedRows().size(), 5);
}

TEST(ScreenshotUploadPlan, SingleCandidateOffTheVersionIsNotOnVersion) {
    // `de` has the single candidate `de-DE`, so it resolves without a question even though the
    // version lacks that locale. The row stays visible but is kept out of `changedRows()`.
    const Plan plan = make({image("de/01.png")}, {"en-US"});
    ASSERT_EQ(plan.rows.size(), 1);
    EXPECT_EQ(plan.rows[0].locale, "de-DE");
    EXPECT_TRUE(plan.rows[0].is(Row::Simple::notOnVersion));
    EXPECT_TRUE(plan.changedRows().isEmpty());
}

TEST(ScreenshotUploadPlan, AmbiguousCodesAndChoices) {
    const QList<ScreenshotFile> files = {image("en/01.png"), image("en/02.png"),
                                         image("en/big.png", 1000, 1000)};
    {
        const Plan plan = make(files, {"en-US", "en-GB"});
        ASSERT_EQ(plan.ambiguous.size(), 1);
        // Candidates are narrowed to locales on the version, which drops `en-AU` and `en-CA`. With
        // no choice given, the primary locale is chosen because it is among them.
        EXPECT_EQ(plan.ambiguous[0],
                  (Plan::AmbiguousCode{"en", {"en-GB", "en-US"}, 2, QStringList{"en-US"}}));
        ASSERT_EQ(plan.rows.size(), 1);
        EXPECT_EQ(plan.rows[0].locale, "en-US");
        ASSERT_EQ(plan.unplaced.size(), 1);  // the wrong size never counts towards the code
        EXPECT_EQ(plan.unplaced[0].reason, Unplaced::Reason(Unplaced::NoSlot{1000, 1000}));
    }
    {
        // An explicit choice of two locales puts the same two files into both rows. The primary
        // still comes first, although the choice lists `en-GB` first.
        const Plan plan = make(files, {"en-US", "en-GB"}, "en-US", {}, {{"en", {"en-GB", "en-US"}}});
        ASSERT_EQ(plan.rows.size(), 2);
        EXPECT_EQ(plan.rows[0].locale, "en-US");
        EXPECT_EQ(plan.rows[1].locale, "en-GB");
        EXPECT_EQ(plan.rows[1].files.size(), 2);
    }
    {
        // The primary is not a candidate here, so nothing is chosen and no row is made. The two
        // undecided files are reported through `ambiguous` only; the one unplaced file is the
        // wrongly sized one.
        const Plan plan = make(files, {"en-US", "en-GB"}, "fr-FR");
        ASSERT_EQ(plan.ambiguous.size(), 1);
        EXPECT_FALSE(plan.ambiguous[0].chosen);
        EXPECT_TRUE(plan.rows.isEmpty());
        EXPECT_EQ(plan.unplaced.size(), 1);
    }
    {
        // Only one English locale is on the version, so the code is not ambiguous.
        const Plan plan = make({image("en/01.png")}, {"en-GB"});
        EXPECT_TRUE(plan.ambiguous.isEmpty());
        ASSERT_EQ(plan.rows.size(), 1);
        EXPECT_EQ(plan.rows[0].locale, "en-GB");
    }
    {
        // With no Portuguese locale on the version, the full candidate list is offered instead of
        // an empty one.
        const Plan plan = make({image("pt/01.png")}, {"en-US"});
        ASSERT_EQ(plan.ambiguous.size(), 1);
        EXPECT_EQ(plan.ambiguous[0].candidates, (QStringList{"pt-BR", "pt-PT"}));
        EXPECT_FALSE(plan.ambiguous[0].chosen);
    }
}

TEST(ScreenshotUploadPlan, UnplacedReasonsInFinderOrder) {
    ScreenshotFile heic = image("en-US/cover.heic");
    heic.problem = ScreenshotFile::Problem::unsupportedFormat;
    // This file has a valid iPhone size and a language, so only `problem` can keep it out of a
    // row.
    ScreenshotFile broken = image("en-US/10.png");
    broken.problem = ScreenshotFile::Problem::unreadable;
    const Plan plan = make({heic, broken, image("xx/2.png"), image("home.png"),
                            image("en-US/land.png", 2796, 1290), image("en-US/mac.png", 800, 1280)},
                           {"en-US"}, "en-US", {}, {}, "IOS");
    QStringList order;
    for (const auto& u : plan.unplaced) order << u.file.relativePath;
    EXPECT_EQ(order,
              (QStringList{"en-US/10.png", "en-US/cover.heic", "en-US/mac.png", "home.png", "xx/2.png"}));
    EXPECT_EQ(plan.unplaced[0].reason, Unplaced::Reason(Unplaced::Simple::unreadable));
    EXPECT_EQ(plan.unplaced[1].reason, Unplaced::Reason(Unplaced::Simple::unsupportedFormat));
    EXPECT_EQ(plan.unplaced[3].reason, Unplaced::Reason(Unplaced::Simple::noLanguage));
    // A token is only taken when it names a language, so an unknown folder name reads as none.
    EXPECT_EQ(plan.unplaced[4].reason, Unplaced::Reason(Unplaced::Simple::noLanguage));
    ASSERT_EQ(plan.rows.size(), 1);  // a landscape iPhone image is placed

    // Orientation matters on this platform: 1280 x 800 is placed while 800 x 1280 has no slot,
    // unlike the landscape iPhone image above.
    const Plan mac = make({image("en-US/1.png", 800, 1280), image("en-US/2.png", 1280, 800)}, {"en-US"},
                          "en-US", {}, {}, "MAC_OS");
    ASSERT_EQ(mac.unplaced.size(), 1);
    EXPECT_EQ(mac.unplaced[0].reason, Unplaced::Reason(Unplaced::NoSlot{800, 1280}));
    ASSERT_EQ(mac.rows.size(), 1);
    EXPECT_EQ(mac.rows[0].displayType, "APP_DESKTOP");
}

TEST(ScreenshotUploadPlan, UploadOrderAndStatuses) {
    // Builds the single `en-US` iPhone row for the given names. File checksums start with `SUM-`
    // and the current set is keyed `EN-us`, so the tests below that expect a match also require
    // case to be ignored in checksums and locale codes.
    auto row = [](const QStringList& names, const QList<ListingScreenshot>& current = {}) {
        QList<ScreenshotFile> files;
        for (const QString& n : names) files << image("en-US/" + n, 1290, 2796, "SUM-" + n);
        const Plan plan = make(files, {"en-US"}, "en-US",
                               {{"EN-us", {ListingScreenshotSet{"set", "APP_IPHONE_67", current}}}});
        EXPECT_EQ(plan.rows.size(), 1);
        // `ASSERT_EQ` cannot be used in a lambda that returns a value, so `value(0)` supplies a
        // default row if the plan has none.
        return plan.rows.value(0);
    };
    // Numbers compare by value, putting 2 before 10, and names without a number follow.
    EXPECT_EQ(paths(row({"10.png", "2.png", "cover.png", "a.png"}).files),
              (QStringList{"en-US/2.png", "en-US/10.png", "en-US/a.png", "en-US/cover.png"}));
    // `1.png` and `01.png` both parse to position 1. The next case shows that clashing positions
    // are listed once each, in ascending order.
    EXPECT_EQ(row({"1.png", "01.png", "2.png"}).status, Row::Status(Row::DuplicatePositions{{1}}));
    EXPECT_EQ(row({"2 copy.png", "1.png", "1 copy.png", "2.png"}).status,
              Row::Status(Row::DuplicatePositions{{1, 2}}));
    QStringList eleven, ten;
    // The eleventh name repeats `1.png`, so this row has both too many files and a duplicate
    // position; `tooMany` must win. Ten files are still allowed.
    for (int i = 1; i <= 11; ++i) eleven << QString("%1.png").arg(i == 11 ? 1 : i);
    for (int i = 1; i <= 10; ++i) ten << QString("%1.png").arg(i);
    EXPECT_TRUE(row(eleven).is(Row::Simple::tooMany));
    EXPECT_TRUE(row(ten).is(Row::Simple::changes));

    const QList<ListingScreenshot> same = {shot("a", "sum-1.png"), shot("b", "sum-2.png"),
                                           shot("c", "sum-3.png")};
    const Row upToDate = row({"1.png", "2.png", "3.png"}, same);
    EXPECT_TRUE(upToDate.is(Row::Simple::upToDate));
    EXPECT_EQ(upToDate.newFileCount(), 0);
    // The argument is an index into the row: 2 is the last of three files, and -1 and 3 are out of
    // range and answer false.
    EXPECT_TRUE(upToDate.isUnchanged(2));
    EXPECT_FALSE(upToDate.isUnchanged(-1));
    EXPECT_FALSE(upToDate.isUnchanged(3));
    // The files sort back to 1, 2, 3 while the listing holds 2, 1, 3, so a difference in order
    // alone is a change.
    EXPECT_TRUE(row({"2.png", "1.png", "3.png"}, {same[1], same[0], same[2]}).is(Row::Simple::changes));
    EXPECT_TRUE(row({"1.png", "2.png", "3.png"}, {same[0], same[1], shot("c", std::nullopt)})
                    .is(Row::Simple::changes));
    // Matching checksums are not enough: one screenshot that has not completed delivery makes the
    // row count as changed.
    for (const QString state : {"FAILED", "PROCESSING"}) {
        QList<ListingScreenshot> unfinished = same;
        unfinished[1].deliveryState = state;
        EXPECT_TRUE(row({"1.png", "2.png", "3.png"}, unfinished).is(Row::Simple::changes))
            << state.toStdString();
    }
    // Only `1.png` matches a current checksum, so files 2, 3 and 4 are new. The unmatched
    // screenshot `x` still stays in `current`.
    const Row twoNew = row({"1.png", "2.png", "3.png", "4.png"}, {same[0], shot("x", "other")});
    EXPECT_EQ(twoNew.newFileCount(), 3);
    EXPECT_EQ(twoNew.current.size(), 2);
}
