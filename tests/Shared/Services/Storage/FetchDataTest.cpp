#include <gtest/gtest.h>

#include "Services/Storage/FetchData.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/TransportError.h"

using namespace orv;

namespace {

TEST(FetchData, AnswersBodyAndResponseWhateverTheStatus) {
    orvtest::LocalHTTPServer server;
    server.server().Get("/icon.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("PNGDATA", "image/png");
    });
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("nope", "text/plain");
    });
    server.start();

    QFuture<FetchedData> ok = fetchData(server.url("/icon.png"));
    QFuture<FetchedData> missing = fetchData(server.url("/missing"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return ok.isFinished() && missing.isFinished(); }));
    EXPECT_EQ(ok.result().data, "PNGDATA");
    EXPECT_EQ(ok.result().response.statusCode(), 200);
    EXPECT_EQ(missing.result().data, "nope");
    EXPECT_EQ(missing.result().response.statusCode(), 404);
}

TEST(FetchData, HandsTheTransferFailureOn) {
    // Nothing listens on port 1: the connection is refused at once.
    QFuture<FetchedData> failed = fetchData(QUrl("http://127.0.0.1:1/icon.png"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return failed.isFinished(); }));
    EXPECT_THROW(failed.result(), qsw::TransportError);
    QFuture<FetchedData> refused = fetchData(QUrl("ftp://127.0.0.1/x"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return refused.isFinished(); }));
    EXPECT_THROW(refused.result(), qsw::TransportError);
}

}  // namespace
