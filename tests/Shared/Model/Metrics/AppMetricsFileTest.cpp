/*
 * Checks the stored metrics file of an app, the platform names and the first-sync status computed
 * from such a file. A filled sample goes through JSON and back, and small documents with one part
 * replaced probe which keys are required and how errors name their path. The last test builds a
 * file step by step and watches the status change. It depends on the report catalogue, whose
 * entries decide how a pending report is shown.
 */
#include <gtest/gtest.h>

#include "Catalog/AppStorePlatform.h"
#include "Catalog/ReportSpec.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/FirstSyncStatus.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// The time has whole seconds because the file's date format refuses fractions, as the reading
// rules below show.
const QDateTime kGenerated(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

AppMetricsFile sampleFile() {
    AppMetricsFile file;
    DailyMetrics day;
    day.impressions = 10;
    day.activeSubscriptions = 3;
    day.reportCoverage = QStringList{"App Downloads Standard"};
    file.daily["2025-03-06"] = day;
    // A day with nothing but defaults must survive the round trip as an entry of its own and not
    // vanish.
    file.daily["2025-03-07"] = DailyMetrics();
    file.generatedAt = kGenerated;
    // This differs from generatedAt so that mixing up the two dates would show.
    file.dataChangedAt = kGenerated.addSecs(-60);
    file.requestID = "req-1";
    file.status.reportsFound = {"App Downloads Standard", "App Crashes"};
    file.status.reportsMissing = {"App Opt In"};
    file.status.instancesPending = {"App Sessions Standard"};
    file.status.snapshot.present = true;
    file.status.snapshot.reports["App Downloads Standard"] = {2, 30};
    return file;
}

// A well-formed file with one part of it replaced.
QByteArray fileWith(const char* status, const char* extra = "") {
    // The extra text lands after the status and has to bring its own leading comma. Repeating a
    // key there overrides the earlier one, since the later value wins on reading; that is how the
    // bad day and the fractional date replace the good ones.
    return QByteArray(
               R"({"daily":{"2025-03-06":{"impressions":4}},"generatedAt":"2025-03-07T13:05:09Z","status":)") +
           status + extra + "}";
}

// The smallest complete status: all four keys are present and empty, because a missing one is an
// error.
constexpr const char* kStatus =
    R"({"reportsFound":[],"reportsMissing":[],"instancesPending":[],"snapshot":{"present":false,"reports":{}}})";

TEST(AppMetricsFile, RoundTrip) {
    const AppMetricsFile file = sampleFile();
    EXPECT_EQ(roundTrip(file), file);
    const QJsonObject status = file.toJson().value("status").toObject();
    EXPECT_EQ(status.value("snapshot").toObject().value("reports").toObject().value("App Downloads Standard"),
              (QJsonObject{{"instancesFound", 2}, {"days", 30}}));

    AppMetricsFile bare = file;
    bare.dataChangedAt.reset();
    bare.requestID.reset();
    const QJsonObject object = bare.toJson();
    // Unset optional values are left out and not written as null. QJsonObject returns its keys
    // sorted, so this list has to be in alphabetical order.
    EXPECT_EQ(object.keys(), (QStringList{"daily", "generatedAt", "status"}));
    EXPECT_EQ(roundTrip(bare), bare);
}

TEST(AppMetricsFile, ReadingRules) {
    const QByteArray fine = fileWith(kStatus);
    const QByteArray noPending =
        fileWith(R"({"reportsFound":[],"reportsMissing":[],"snapshot":{"present":false,"reports":{}}})");
    const QByteArray noDays = fileWith(
        R"({"reportsFound":[],"reportsMissing":[],"instancesPending":[],"snapshot":{"present":true,"reports":{"R":{"instancesFound":1}}}})");
    const QByteArray oldKey = fileWith(
        R"({"reportsFound":[],"reportsMissing":[],"instancesPending":[],"snapshot":{"present":true,"reports":{"R":{"instances":1,"days":2}}}})");
    const QByteArray nulls = fileWith(kStatus, R"(,"dataChangedAt":null,"requestID":null,"x":1)");
    const QByteArray badDay = fileWith(kStatus, R"(,"daily":{"2025-03-06":{"units":"4"}})");
    const QByteArray fraction = fileWith(kStatus, R"(,"generatedAt":"2025-03-07T13:05:09.5Z")");
    // Each row gives a name, the document, the expected outcome and the path of the offending key.
    // Two rows carry an empty status, which would be an error itself. They rely on daily and
    // generatedAt being read before status, so changing the reading order would change the path
    // reported.
    expectDecoding<AppMetricsFile>(
        {
            {"well formed", fine.constData(), decodes},
            {"nulls and unknown keys", nulls.constData(), decodes},
            {"status without instancesPending", noPending.constData(), keyNotFound,
             "status.instancesPending"},
            {"report without days", noDays.constData(), keyNotFound, "status.snapshot.reports.R.days"},
            {"only instancesFound is accepted", oldKey.constData(), keyNotFound,
             "status.snapshot.reports.R.instancesFound"},
            {"missing status", R"({"daily":{},"generatedAt":"2025-03-07T13:05:09Z"})", keyNotFound, "status"},
            {"missing daily", R"({"generatedAt":"2025-03-07T13:05:09Z","status":{}})", keyNotFound, "daily"},
            {"one bad day fails the file", badDay.constData(), typeMismatch, "daily.2025-03-06.units"},
            {"fractional seconds", fraction.constData(), dataCorrupted, "generatedAt"},
            {"generatedAt as number", R"({"daily":{},"generatedAt":5,"status":{}})", typeMismatch,
             "generatedAt"},
        },
        [](const AppMetricsFile& f) {
            // One decoding row leaves these keys out and the other sets them to null. Both have to
            // read as unset.
            EXPECT_FALSE(f.dataChangedAt.has_value());
            EXPECT_FALSE(f.requestID.has_value());
            // Days written before a column existed read with its default.
            EXPECT_EQ(f.daily.at("2025-03-06").impressions, 4);
            // An optional column stays unset when absent, which keeps "not known" apart from zero,
            // while the plain counter units becomes 0.
            EXPECT_FALSE(f.daily.at("2025-03-06").activeSubscriptions.has_value());
            EXPECT_EQ(f.daily.at("2025-03-06").units, 0);
        });
}

TEST(AppMetricsFile, Equality) {
    const AppMetricsFile file = sampleFile();
    AppMetricsFile reordered = file;
    // The order of reportsFound counts: the same two names swapped make a different file.
    std::swap(reordered.status.reportsFound[0], reordered.status.reportsFound[1]);
    EXPECT_NE(file, reordered);
    AppMetricsFile otherDay = file;
    otherDay.daily["2025-03-07"].units = 1;
    EXPECT_NE(file, otherDay);
    AppMetricsFile noChangeDate = file;
    noChangeDate.dataChangedAt.reset();
    EXPECT_NE(file, noChangeDate);
    // The reports of the snapshot are a map: insertion order plays no part.
    AppMetricsFile a = file, b = file;
    a.status.snapshot.reports["X"] = {1, 1};
    a.status.snapshot.reports["Y"] = {1, 2};
    b.status.snapshot.reports["Y"] = {1, 2};
    b.status.snapshot.reports["X"] = {1, 1};
    EXPECT_EQ(a, b);
}

TEST(AppStorePlatform, Presentation) {
    using P = AppStorePlatform::Presentation;
    EXPECT_EQ(AppStorePlatform::presentation("IOS"), (P{"iPhone & iPad", "iphone"}));
    EXPECT_EQ(AppStorePlatform::presentation("MAC_OS"), (P{"Mac", "laptopcomputer"}));
    EXPECT_EQ(AppStorePlatform::presentation("TV_OS"), (P{"Apple TV", "appletv"}));
    EXPECT_EQ(AppStorePlatform::presentation("VISION_OS"), (P{"Vision Pro", "vision.pro"}));
    // Codes are matched exactly, including case. One that does not match is shown as it is, with
    // the question mark symbol.
    EXPECT_EQ(AppStorePlatform::presentation("ios"), (P{"ios", "questionmark.square"}));
    EXPECT_EQ(AppStorePlatform::presentation("WATCH_OS"), (P{"WATCH_OS", "questionmark.square"}));
}

TEST(FirstSyncStatus, ReportLinesAndSnapshot) {
    using State = FirstSyncStatus::ReportState;
    using Snapshot = FirstSyncStatus::SnapshotState;
    // This has to be a reference to the catalogue, because specs are told apart by address further
    // down.
    const QList<ReportSpec>& catalogue = ReportSpec::all();

    // No file at all means no sync has happened yet. There is still one line for each report in
    // the catalogue, so the list keeps its full length.
    const FirstSyncStatus never(std::nullopt, std::nullopt);
    EXPECT_TRUE(never.neverSynced);
    ASSERT_EQ(never.reportLines.size(), catalogue.size());
    for (const auto& line : never.reportLines) EXPECT_EQ(line.state, State::notListed);
    EXPECT_EQ(never.snapshot, Snapshot::notRequested());

    // Pending wins over found; pending reads as generating for a core report only.
    const ReportSpec* core = nullptr;
    const ReportSpec* other = nullptr;
    // The loop runs to the end, so each pointer is left at the last spec of its kind. The last
    // spec of the catalogue is therefore one of the two.
    for (const ReportSpec& r : catalogue) (r.gatesBackfill ? core : other) = &r;
    // The test needs both kinds of report in the catalogue and stops here if one is gone, before a
    // null pointer is used.
    ASSERT_TRUE(core && other);
    AppMetricsFile file;
    file.status.instancesPending = {core->name, other->name};
    // The core report is pending and found at once. The last spec is pending, found and missing
    // together, being either core or other, and must still read as pending.
    file.status.reportsFound = {core->name, catalogue.first().name, catalogue.last().name};
    file.status.reportsMissing = {catalogue.last().name};
    file.status.snapshot.present = true;
    file.status.snapshot.reports = {{"a", {1, 0}}, {"b", {1, 0}}};
    const FirstSyncStatus status(file, std::nullopt);
    EXPECT_FALSE(status.neverSynced);
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        // A reference again: a copy would have its own address and match neither core nor other.
        const ReportSpec& r = catalogue[i];
        EXPECT_EQ(status.reportLines[i].name, r.shortName);
        // Same order of precedence as the status itself: pending first, split by the kind of
        // report, then found, and not listed for the rest.
        const State expected = &r == core                                  ? State::generating
                               : &r == other                               ? State::noActivity
                               : file.status.reportsFound.contains(r.name) ? State::receiving
                                                                           : State::notListed;
        EXPECT_EQ(status.reportLines[i].state, expected) << r.name.toStdString();
    }
    // The snapshot is present, but its reports hold 0 days in total, so it counts as requested and
    // not yet as merging.
    EXPECT_EQ(status.snapshot, Snapshot::requested());

    file.status.snapshot.reports = {{"a", {1, 30}}, {"b", {1, 12}}};
    // The days of the reports are added up: 30 + 12 = 42.
    EXPECT_EQ(FirstSyncStatus(file, std::nullopt).snapshot, Snapshot::merging(42));
    // An error text outranks the merge progress, and on the next line it is shown even without a
    // file.
    EXPECT_EQ(FirstSyncStatus(file, QString("Forbidden")).snapshot, Snapshot::failed("Forbidden"));
    EXPECT_EQ(FirstSyncStatus(std::nullopt, QString("Forbidden")).snapshot, Snapshot::failed("Forbidden"));
    // Once present is false the 42 days listed under reports no longer matter.
    file.status.snapshot.present = false;
    EXPECT_EQ(FirstSyncStatus(file, std::nullopt).snapshot, Snapshot::notRequested());
}

}  // namespace
