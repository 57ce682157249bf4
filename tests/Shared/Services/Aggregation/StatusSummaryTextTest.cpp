/*
 * Checks the one-line status texts for the snapshot and the store, then the reading of the stored
 * listing and reviews files. The text tests pass values straight in and compare whole strings. The
 * storage test writes files into a temporary folder and reads them back, and there a file that is
 * missing or cannot be decoded has to come back as no value.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Catalog/ReportSpec.h"
#include "Services/Aggregation/StatusSummaryText.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "platform/JsonCoding.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

TEST(StatusSummaryText, SnapshotItemsFollowTheCatalogueOrder) {
    const ReportSpec& first = ReportSpec::all().at(0);
    const ReportSpec& second = ReportSpec::all().at(1);
    std::map<QString, SyncStatus::SnapshotReportStatus> listed{
        {second.name, {1, 7}}, {first.name, {3, 120}}, {"No such report", {9, 9}}};
    // std::map orders by name; the text must still follow the catalogue.
    EXPECT_EQ(StatusSummaryText::snapshotStatusSummary(true, listed),
              "snapshot listed now: " + first.shortName + " 3f/120d, " + second.shortName + " 1f/7d");
    // The flag decides first: with no snapshot requested, the listed reports are ignored even
    // though the map is full.
    EXPECT_EQ(StatusSummaryText::snapshotStatusSummary(false, listed), "snapshot not requested");
    EXPECT_EQ(StatusSummaryText::snapshotStatusSummary(true, {}), "snapshot listed now: nothing");
}

TEST(StatusSummaryText, StoreStateOfTheListing) {
    // Builds a listing with one version per given state, with ids counting from "1". A nullopt
    // entry makes a version whose state is unknown.
    const auto withStates = [](std::initializer_list<std::optional<QString>> states) {
        ListingSnapshot snapshot;
        int n = 0;
        for (const auto& state : states) {
            ListingVersion v;
            v.id = QString::number(++n);
            v.state = state;
            snapshot.versions.append(v);
        }
        return snapshot;
    };
    EXPECT_EQ(StatusSummaryText::storeStatusSummary(std::nullopt), "store: listing unread");
    // A listing without versions says as little as no listing, so both give the same text.
    EXPECT_EQ(StatusSummaryText::storeStatusSummary(withStates({})), "store: listing unread");
    EXPECT_EQ(StatusSummaryText::storeStatusSummary(withStates({"REMOVED_FROM_SALE"})), "store: released");
    EXPECT_EQ(StatusSummaryText::storeStatusSummary(withStates({std::nullopt, "READY_FOR_SALE"})),
              "store: released");
    // A pre-order state does not count as a release, and neither does an unknown one.
    EXPECT_EQ(StatusSummaryText::storeStatusSummary(
                  withStates({"PREPARE_FOR_SUBMISSION", "PREORDER_READY_FOR_SALE", std::nullopt})),
              "store: never released");
}

TEST(ListingAndReviewsStores, UnreadableFilesReadAsNone) {
    orvtest::TempDir root;
    QDir().mkpath(root.file("listing"));
    QDir().mkpath(root.file("reviews"));
    // ASSERT_TRUE returns from the lambda alone, so a failed open skips the write but the test
    // goes on.
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        QFile f(root.file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const DataPaths paths(root.path());
    EXPECT_FALSE(ListingStore(paths).snapshot("1").has_value());
    write("reviews/1.json", "{not json");
    EXPECT_FALSE(ReviewsStore(paths).snapshot("1").has_value());
    EXPECT_FALSE(ListingStore(paths).snapshot("../x").has_value());

    ListingSnapshot snapshot;
    snapshot.appID = "1";
    snapshot.primaryLocale = "en-US";
    snapshot.fetchedAt = QDateTime(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);
    QJsonObject object = snapshot.toJson();
    write("listing/1.json", json::writeDocument(object));
    EXPECT_EQ(ListingStore(paths).snapshot("1"), snapshot);
    // Only this field changes from the object that was just read back equal, so the refusal comes
    // from the date's form.
    object["fetchedAt"] = 763045509.0;  // the number form is not this file's form
    write("listing/1.json", json::writeDocument(object));
    EXPECT_FALSE(ListingStore(paths).snapshot("1").has_value());
}

}  // namespace
