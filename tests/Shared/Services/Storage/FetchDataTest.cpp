/*
 * Runs fetchData against a local HTTP server and against addresses where the transfer fails, and
 * checks which half of the outcome is filled in. Both tests go through one helper that turns the
 * callback into a return value by waiting until it has fired. A 404 still arrives as a value with
 * its body, while a failed transfer arrives as an error.
 */
#include <gtest/gtest.h>

#include "Services/Storage/FetchData.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/TransportError.h"

using namespace orv;

namespace {

// The one answer of a fetch of `url`.
qsw::WorkerOutcome<FetchedData> fetched(const QUrl& url) {
    QObject context;
    const qsw::CancelToken cancel;
    std::optional<qsw::WorkerOutcome<FetchedData>> answer;
    fetchData(url, &context, cancel,
              [&](qsw::WorkerOutcome<FetchedData> outcome) { answer = std::move(outcome); });
    // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded here
    // and the caller goes on with the empty outcome below.
    EXPECT_TRUE(orvtest::waitUntil([&] { return answer.has_value(); })) << url.toString().toStdString();
    return answer.value_or(qsw::WorkerOutcome<FetchedData>{});
}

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

    const std::optional<FetchedData> ok = fetched(server.url("/icon.png")).value;
    const std::optional<FetchedData> missing = fetched(server.url("/missing")).value;
    ASSERT_TRUE(ok && missing);
    EXPECT_EQ(ok->data, "PNGDATA");
    EXPECT_EQ(ok->response.statusCode(), 200);
    EXPECT_EQ(missing->data, "nope");
    EXPECT_EQ(missing->response.statusCode(), 404);
}

TEST(FetchData, HandsTheTransferFailureOn) {
    // Nothing listens on port 1: the connection is refused at once.
    for (const char* url : {"http://127.0.0.1:1/icon.png", "ftp://127.0.0.1/x"}) {
        const qsw::WorkerOutcome<FetchedData> failed = fetched(QUrl(url));
        // std::rethrow_exception must not be given a null pointer, so the error is asserted before
        // it is rethrown.
        ASSERT_TRUE(failed.error) << url;
        EXPECT_THROW(std::rethrow_exception(failed.error), qsw::TransportError) << url;
    }
}

}  // namespace
