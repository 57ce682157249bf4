/*
 * Checks the hex, image-extension, query, loading and caching helpers against fixed tables and
 * real HTTP exchanges. The loading tests register routes on a LocalServer and hand its URLs to
 * loadData, data and cachedData, so their requests cross a real socket. They all work on the one
 * shared URLCache, which the URLLoading fixture empties around each test. Expected failures go
 * through thrownBy, which returns the caught error so its domain or code can be compared. The
 * eviction test builds its own small cache and leaves the shared one alone.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <atomic>
#include <thread>

#include "support/TestSupport.h"
#include "utils/DataHelpers.h"
#include "utils/DomainError.h"
#include "utils/TransportError.h"
#include "utils/URLCache.h"
#include "utils/URLHelpers.h"

namespace {

// A real HTTP server on 127.0.0.1 for the life of one test. The socket listens from construction,
// so requests queue until the accept loop picks them up.
class LocalServer {
public:
    // Routes are registered before the accept thread starts, so the handler table does not change
    // while requests are served. Binding on the caller's thread means the port is known, and url()
    // usable, once construction ends.
    explicit LocalServer(const std::function<void(httplib::Server&)>& routes) {
        routes(m_server);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~LocalServer() {
        // stop() makes listen_after_bind() return, without which the join would wait forever. The
        // join has to happen here because destroying a joinable std::thread terminates the
        // program, and the thread still uses m_server.
        m_server.stop();
        m_thread.join();
    }
    // The path must start with a slash, as it is placed right after the port: 5000 and "/echo"
    // give ":5000/echo". It is filled in last, so a percent sequence inside it is not taken for a
    // placeholder.
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Empty when the body returns normally. An exception of an unrelated type is not caught here and
// fails the test through gtest.
template <typename Error>
std::optional<Error> thrownBy(const std::function<void()>& body) {
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// The cache outlives a single test, and a port may be handed out again, so a body left behind
// could answer for another test's URL.
class URLLoading : public testing::Test {
protected:
    void SetUp() override { qsw::URLCache::shared().removeAllCachedData(); }
    void TearDown() override { qsw::URLCache::shared().removeAllCachedData(); }
};

TEST(DataHelpers, HexAndImageExtension) {
    // The explicit length is needed because the first byte is zero, where a C-string constructor
    // would stop. Each byte gives two lowercase digits, leading zero included.
    EXPECT_EQ(qsw::hexString(QByteArray("\x00\xab\x10", 3)), QStringLiteral("00ab10"));
    EXPECT_EQ(qsw::hexString(QByteArray()), QString());
    const struct {
        QByteArray data;
        const char* extension;
    } cases[] = {
        {QByteArray(), ".png"},      {QByteArray("GIF89a"), ".gif"},   {QByteArray("II*"), ".tiff"},
        {QByteArray("MM"), ".tiff"}, {QByteArray("\xff\xd8"), ".jpg"}, {QByteArray("\x89PNG"), ".png"},
    };
    for (const auto& c : cases) EXPECT_EQ(qsw::imageFileExtension(c.data), QString::fromLatin1(c.extension));
}

TEST(URLHelpers, QueryDictionaryDecodesAndSkipsBadPieces) {
    const struct {
        const char* url;
        // No question mark gives nullopt, while a bare "?" gives an empty map; callers can tell
        // the two apart. A repeated name keeps its last value, "a=b=c" keeps only "b", and a value
        // that does not decode as UTF-8 drops its pair.
        std::optional<QMap<QString, QString>> expected;
    } cases[] = {
        {"https://h/p?a=1&b&c=%20", QMap<QString, QString>{{"a", "1"}, {"c", " "}}},
        {"https://h/p", std::nullopt},
        {"https://h/p?", QMap<QString, QString>{}},
        {"https://h/p?a=b=c", QMap<QString, QString>{{"a", "b"}}},
        {"https://h/p?a=1&a=2", QMap<QString, QString>{{"a", "2"}}},
        {"https://h/p?%41=%C3%A9&x=%FF&y=", QMap<QString, QString>{{"A", QStringLiteral("é")}, {"y", ""}}},
        {"https://h/p?q=a+b", QMap<QString, QString>{{"q", "a+b"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qsw::queryDictionary(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
}

TEST(URLHelpers, AppendedQueryItemsStayData) {
    // Left raw, the ampersand would start a new pair and the hash would end the query. Each is
    // percent-encoded, and the accented letter becomes its two UTF-8 bytes, %C3%A9.
    const auto url = qsw::appendingQueryItem(QUrl("https://h/p?a=1"), "b", QStringLiteral("x&y=z +#é"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
              QStringLiteral("https://h/p?a=1&b=x%26y%3Dz%20%2B%23%C3%A9"));
    EXPECT_EQ(qsw::queryDictionary(*url),
              (QMap<QString, QString>{{"a", "1"}, {"b", QStringLiteral("x&y=z +#é")}}));
    // Without a value the name stands alone, with no equals sign; queryDictionary skips such a
    // piece, as it does "b" in the table above.
    EXPECT_EQ(qsw::appendingQueryItem(QUrl("https://h/p"), "flag")->toString(),
              QStringLiteral("https://h/p?flag"));
    EXPECT_FALSE(qsw::appendingQueryItem(QUrl(), "a", QStringLiteral("1")));
}

TEST_F(URLLoading, ForbiddenThrowsOtherStatusesAnswerTheirBody) {
    LocalServer server([](httplib::Server& s) {
        s.Get("/forbidden", [](const httplib::Request&, httplib::Response& r) {
            r.status = 403;
            r.set_content("you shall not pass", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("not here", "text/plain");
        });
        s.Get("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.get_header_value("X-Test"), "text/plain");
        });
    });
    const auto error = thrownBy<qsw::DomainError>([&] { qsw::loadData(server.url("/forbidden")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("NSURLErrorDomain"));
    EXPECT_EQ(error->code(), -1013);
    EXPECT_TRUE(error->userInfo().isEmpty());

    // A 404 is an ordinary answer for loadData: the body comes back and nothing is thrown, unlike
    // the 403 above.
    EXPECT_EQ(qsw::loadData(server.url("/missing")), QByteArray("not here"));
    EXPECT_FALSE(qsw::cachedData(server.url("/missing"))) << "only successful answers are cached";
    EXPECT_EQ(qsw::loadData(server.url("/echo"), {{"X-Test", "hello"}}), QByteArray("hello"));

    // The session-level load reports every status, 403 included, without throwing.
    const auto [body, response] = qsw::data(server.url("/forbidden"));
    EXPECT_EQ(body, QByteArray("you shall not pass"));
    EXPECT_EQ(response.statusCode(), 403);
}

TEST_F(URLLoading, PreferCacheAnswersTheStoredBodyWithoutARequest) {
    // Atomic because the handler runs on a server thread while the test reads it here. The count
    // is also the body, so the bytes show which request produced them.
    std::atomic<int> hits{0};
    LocalServer server([&](httplib::Server& s) {
        s.Get("/counter", [&](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::to_string(++hits), "text/plain");
        });
    });
    const QUrl url = server.url("/counter");
    EXPECT_FALSE(qsw::cachedData(url));
    EXPECT_EQ(qsw::loadData(url, {}, true), QByteArray("1"));  // nothing cached yet: loads
    EXPECT_EQ(qsw::loadData(url, {}, true), QByteArray("1"));
    EXPECT_EQ(hits.load(), 1);
    // The reload policy goes past the stored "1" and makes the second request. The next check
    // shows that its answer, "2", replaced the old entry.
    EXPECT_EQ(qsw::loadData(url, {}, false, qsw::URLRequest::CachePolicy::reloadIgnoringLocalCacheData),
              QByteArray("2"));
    EXPECT_EQ(qsw::cachedData(url), QByteArray("2"));
    qsw::URLCache::shared().removeCachedData(url);
    EXPECT_FALSE(qsw::cachedData(url));
}

TEST_F(URLLoading, RedirectsKeepCredentialsOnlyOnTheSameOrigin) {
    // Same host but another port, which is enough to make it a different origin.
    LocalServer other([](httplib::Server& s) {
        s.Get("/auth", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content("other:" + q.get_header_value("Authorization"), "text/plain");
        });
    });
    // The "/away" handler captures this by reference, so it is declared before that server: locals
    // are destroyed in reverse order, and the server's thread is joined first.
    const std::string otherAuth = other.url("/auth").toString().toStdString();
    LocalServer server([&](httplib::Server& s) {
        s.Get("/auth", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content("same:" + q.get_header_value("Authorization"), "text/plain");
        });
        s.Get("/here", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/auth", 302); });
        s.Get("/away",
              [&](const httplib::Request&, httplib::Response& r) { r.set_redirect(otherAuth, 307); });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop", 302); });
    });
    const QMap<QString, QString> headers{{"Authorization", "Bearer secret"}};
    EXPECT_EQ(qsw::loadData(server.url("/here"), headers), QByteArray("same:Bearer secret"));
    // Nothing after the colon: the redirect was followed to the second server, but the
    // Authorization header was not sent along.
    EXPECT_EQ(qsw::loadData(server.url("/away"), headers), QByteArray("other:"));
    const auto error = thrownBy<qsw::TransportError>([&] { qsw::loadData(server.url("/loop")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), qsw::TransportError::tooManyRedirects);
}

TEST_F(URLLoading, FilesAreReadAndPlainHttpOnlyReachesThisMachine) {
    orvtest::TempDir dir;
    QFile file(dir.file("image.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG bytes");
    // Closing flushes QFile's buffer, so the load below sees all the bytes.
    file.close();
    EXPECT_EQ(qsw::loadData(QUrl::fromLocalFile(file.fileName()), {}, true), QByteArray("\x89PNG bytes"));
    // A file load has no HTTP status, and 0 stands in its place.
    EXPECT_EQ(qsw::data(QUrl::fromLocalFile(file.fileName())).second.statusCode(), 0);

    const auto missing =
        thrownBy<qsw::DomainError>([&] { qsw::loadData(QUrl::fromLocalFile(dir.file("absent.png"))); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code(), -1100);

    // Plain http to a remote host, another scheme even on the loopback address, and a host name
    // that merely begins with that address. The last one would slip through a prefix comparison.
    for (const char* refused :
         {"http://example.com/a.png", "ftp://127.0.0.1/a.png", "http://127.0.0.1.example.com/"}) {
        const auto error =
            thrownBy<qsw::TransportError>([&] { qsw::loadData(QUrl(QString::fromLatin1(refused))); });
        ASSERT_TRUE(error) << refused;
        EXPECT_EQ(error->code(), qsw::TransportError::unsupportedProtocol) << refused;
    }
}

TEST(URLCache, EvictsTheLeastRecentlyUsedAndSkipsOversizedBodies) {
    // With a limit of 10, "aaaa" and "bbbb" take 8. Adding "cccc" would make 12, so one entry must
    // go, and the lookup of a in between leaves b as the oldest.
    qsw::URLCache cache(10);
    cache.storeData("aaaa", QUrl("https://h/a"));
    cache.storeData("bbbb", QUrl("https://h/b"));
    // The fragment is not part of the key, so this finds, and refreshes, the entry stored without
    // one.
    EXPECT_TRUE(cache.cachedData(QUrl("https://h/a#fragment")));  // touches a
    cache.storeData("cccc", QUrl("https://h/c"));
    EXPECT_FALSE(cache.cachedData(QUrl("https://h/b")));
    EXPECT_EQ(cache.cachedData(QUrl("https://h/a")), QByteArray("aaaa"));
    // Thirteen bytes can never fit in 10. The body is skipped without evicting anything, which the
    // lookup of c below confirms.
    cache.storeData("far too large", QUrl("https://h/big"));
    EXPECT_FALSE(cache.cachedData(QUrl("https://h/big")));
    EXPECT_EQ(cache.cachedData(QUrl("https://h/c")), QByteArray("cccc"));
}

}  // namespace
