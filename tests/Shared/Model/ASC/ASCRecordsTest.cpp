/*
 * Checks how ASC JSON becomes records and how failures become text. Literals go through parse()
 * and then to a fromResource factory or an ASCDocument reader. The two treat bad input
 * differently: a factory throws ASCError when a needed field is missing, while the version reader
 * drops the bad entry and keeps the rest. The exact error texts are pinned too, so rewording one
 * means changing it here as well.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Model/ASC/ASCApp.h"
#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Model/ASC/ASCReportRequest.h"

using namespace orv;

namespace {
// Invalid JSON gives an empty object, which a factory sees as missing fields, so the literals have
// to stay well formed for the throwing cases to mean anything.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
}  // namespace

TEST(ASCRecords, AppsAndReportRequests) {
    // A null bundleId reads as absent and does not reject the app.
    EXPECT_EQ(ASCApp::fromResource(parse(R"({"id":"1","attributes":{"name":"A","bundleId":null}})")),
              (ASCApp{"1", "A", std::nullopt}));
    // A numeric id, a missing name and missing attributes share one message; a number is not
    // converted to text.
    for (const char* bad :
         {R"({"id":1,"attributes":{"name":"A"}})", R"({"id":"1","attributes":{}})", R"({"id":"1"})"}) {
        try {
            ASCApp::fromResource(parse(bad));
            // Reached just when nothing was thrown. It records the input and lets the loop go on
            // to the next one.
            ADD_FAILURE() << bad;
        } catch (const ASCError& e) {
            EXPECT_EQ(
                e.description(),
                QStringLiteral("Malformed ASC response: app object is missing its id, attributes, or name"));
        }
    }
    // A null stoppedDueToInactivity reads as false, whereas a missing accessType makes the
    // resource invalid.
    EXPECT_EQ(ASCReportRequest::fromResource(
                  parse(R"({"id":"r","attributes":{"accessType":"DAILY","stoppedDueToInactivity":null}})")),
              (ASCReportRequest{"r", "DAILY", false}));
    EXPECT_THROW(ASCReportRequest::fromResource(parse(R"({"id":"r","attributes":{}})")), ASCError);
}

TEST(ASCRecords, VersionsAndAppInfos) {
    // The middle entry has a number as id and is skipped, so three entries give two versions and
    // index 1 is "b".
    const auto versions = ASCDocument::versions(parse(R"({"data":[
        {"id":"a","attributes":{"appVersionState":null,"appStoreState":"PREPARE_FOR_SUBMISSION","createdDate":"2024-01-02"}},
        {"id":7},
        {"id":"b","attributes":{"createdDate":"2024-01-02T03:04:05Z","downloadable":true}}]})"));
    // An assertion, because the lines below index the list.
    ASSERT_EQ(versions.size(), 2);
    // The null appVersionState makes the reader fall back to appStoreState.
    EXPECT_EQ(versions[0].state, QStringLiteral("PREPARE_FOR_SUBMISSION"));
    // A date without a time is not accepted as createdDate, but the version itself is kept. The
    // full timestamp of "b" is read.
    EXPECT_EQ(versions[0].createdDate, std::nullopt);
    EXPECT_TRUE(versions[1].createdDate.has_value());
    EXPECT_EQ(versions[1].downloadable, true);

    // The live record is found by its state, not by position: the first entry is still being
    // prepared, so the second one wins.
    EXPECT_EQ(ASCDocument::liveAppInfoID(
                  parse(R"({"data":[{"id":"1","attributes":{"state":"PREPARE_FOR_SUBMISSION"}},
        {"id":"2","attributes":{"state":"READY_FOR_DISTRIBUTION"}}]})")),
              QStringLiteral("2"));
    // Either field can mark a record as live. Entry 1 has a state that is not live, but its
    // appStoreState of READY_FOR_SALE is enough.
    EXPECT_EQ(
        ASCDocument::liveAppInfoID(parse(
            R"({"data":[{"id":"1","attributes":{"state":"PREPARE_FOR_SUBMISSION","appStoreState":"READY_FOR_SALE"}},
        {"id":"2","attributes":{"state":"REJECTED"}}]})")),
        QStringLiteral("1"));
    EXPECT_EQ(ASCDocument::liveAppInfoID(parse(R"({"data":[]})")), std::nullopt);
    EXPECT_EQ(ASCDocument::primaryLocale(parse(R"({"data":{"attributes":{"primaryLocale":"de-DE"}}})")),
              QStringLiteral("de-DE"));
}

TEST(ASCRecords, ErrorTexts) {
    // The factory takes the expected sum first and the actual one second, while the text shows the
    // actual one first.
    EXPECT_EQ(ASCError::checksumMismatch(QStringLiteral("E"), QStringLiteral("A")).description(),
              QStringLiteral("Checksum mismatch: A != E"));
    EXPECT_EQ(ASCError::segmentDownloadFailed(404).description(),
              QStringLiteral("Segment download failed with HTTP 404"));
    EXPECT_EQ(ASCError::malformedResponse({}).description(), QStringLiteral("Malformed ASC response: "));
    EXPECT_EQ(ASCError::notUTF8().description(), QStringLiteral("Segment data is not UTF-8"));
}
