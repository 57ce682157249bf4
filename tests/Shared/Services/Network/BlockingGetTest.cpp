// BlockingGet against a real local HTTP server: the five outcomes, redirects, the schemes it refuses
// and the time limit.
#include <gtest/gtest.h>

#include "Services/Network/BlockingGet.h"
#include "support/LocalHTTPServer.h"

namespace {

using orv::BlockingGet;
using Result = BlockingGet::Result;
constexpr auto loopback = BlockingGet::Schemes::httpsOrLoopbackHTTP;

// GoogleTest builds a new fixture for each test, so every test has its own server and its own
// record of requests. The handlers are registered before the server starts.
class BlockingGetTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server();
        s.Get("/empty", [](const auto&, httplib::Response& r) { r.status = 200; });
        // 299 is the last status of the success range, so its body has to come back as ok.
        s.Get("/edge", [](const auto&, httplib::Response& r) {
            r.status = 299;
            r.set_content("edge", "text/plain");
        });
        s.Get("/missing", [](const auto&, httplib::Response& r) { r.status = 404; });
        s.Get("/unchanged", [](const auto&, httplib::Response& r) { r.status = 304; });
        // The target address is built when the request arrives, not when the handler is
        // registered, because the server isn't started until the end of SetUp.
        s.Get("/hop", [this](const auto&, httplib::Response& r) {
            r.set_redirect(http.url("/edge").toString().toStdString());
        });
        s.Get("/to-file", [](const auto&, httplib::Response& r) { r.set_redirect("file:///etc/hostname"); });
        s.Get("/to-outside",
              [](const auto&, httplib::Response& r) { r.set_redirect("http://example.invalid/x"); });
        s.Get("/large", [](const auto&, httplib::Response& r) {
            r.status = 200;
            r.set_content(std::string(4096, 'x'), "application/octet-stream");
        });
        s.Get("/hang", [this](const auto&, httplib::Response& r) {
            http.holdUntilReleased();
            r.status = 200;
        });
        http.start();
    }
    orvtest::LocalHTTPServer http;
};

TEST_F(BlockingGetTest, OutcomesOfAnswers) {
    struct Case {
        const char* path;
        Result expected;
    } cases[] = {
        {"/empty", Result::ok({})},
        {"/edge", Result::ok("edge")},
        {"/missing", Result::httpStatus(404)},
        {"/unchanged", Result::httpStatus(304)},
        {"/hop", Result::ok("edge")},
        {"/to-file", Result::failed(BlockingGet::unsupportedURL)},
        {"/to-outside", Result::failed(BlockingGet::unsupportedURL)},
    };
    // "/hop" yields the body of "/edge", so a followed redirect leaves no trace in the result. The
    // scheme rule applies to the target as well: "/to-file" and "/to-outside" start at an allowed
    // loopback address and still end as unsupportedURL.
    for (const Case& c : cases)
        EXPECT_EQ(BlockingGet::get(http.url(c.path), true, loopback), c.expected) << c.path;
}

TEST_F(BlockingGetTest, OnlyHttpsIsReadUnlessLoopbackIsAllowed) {
    // A file or plain http address (such as a template URL from App Store Connect data) is never read.
    EXPECT_EQ(BlockingGet::get(QUrl("file:///etc/hostname"), false),
              Result::failed(BlockingGet::unsupportedURL));
    EXPECT_EQ(BlockingGet::get(QUrl("file:///etc/hostname"), false, loopback),
              Result::failed(BlockingGet::unsupportedURL));
    // The running loopback server is refused too when no scheme argument is given: plain http has
    // to be asked for.
    EXPECT_EQ(BlockingGet::get(http.url("/edge"), false), Result::failed(BlockingGet::unsupportedURL));
    // Names under ".invalid" never resolve, so a lookup would have ended in another failure.
    // unsupportedURL shows that the host was turned down first.
    EXPECT_EQ(BlockingGet::get(QUrl("http://example.invalid/x"), false, loopback),
              Result::failed(BlockingGet::unsupportedURL));
    // The server has seen nothing, so the refusal of "/edge" came before a request was sent and
    // not after an answer.
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(BlockingGetTest, TransportFailuresAndTheTimeLimit) {
    BlockingGet::Limits limits;
    // The idle limit is far above the 0.3 seconds of the overall wait, so the timeout can only
    // come from waitSeconds.
    limits.requestIdleSeconds = 15;
    limits.waitSeconds = 0.3;
    EXPECT_EQ(BlockingGet::get(http.url("/hang"), true, loopback, limits), Result::timedOut());
    // The handler is still held after the client has given up. Releasing it lets it finish before
    // the next requests are made.
    http.release();

    // A body past the size limit is never held whole.
    BlockingGet::Limits small;
    // The body is 4096 bytes, so the two limits sit on either side of the boundary: 4095 fails,
    // and 4096 passes because the limit itself is allowed.
    small.maxBodyBytes = 4095;
    EXPECT_EQ(BlockingGet::get(http.url("/large"), true, loopback, small),
              Result::failed(BlockingGet::dataLengthExceedsMaximum));
    small.maxBodyBytes = 4096;
    EXPECT_EQ(BlockingGet::get(http.url("/large"), true, loopback, small), Result::ok(QByteArray(4096, 'x')));

    // Taken with the next check, a transport code of 6 becomes cannotFindHost, which counts as
    // being offline. 60 maps to a separate code for a failed secure connection.
    EXPECT_TRUE(BlockingGet::offlineCodes().contains(BlockingGet::cannotFindHost));
    EXPECT_EQ(BlockingGet::urlErrorCode(6), BlockingGet::cannotFindHost);
    EXPECT_EQ(BlockingGet::urlErrorCode(60), BlockingGet::secureConnectionFailed);
}

}  // namespace
