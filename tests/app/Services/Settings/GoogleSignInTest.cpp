// The browser sign-in against a loopback stand-in for Google's token endpoint: a fake browser takes
// the consent address and a test client plays the browser's redirect to the sign-in's port.
#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "app/Services/Settings/GoogleSignIn.h"
#include "platform/Digest.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// The token stand-in, the sign-in with its fake browser, and what the sign-in reported.
struct SignInHarness {
    // The handler runs on the server's side and reads tokenStatus and tokenBody when a request
    // arrives, so a test can change them after building the harness, as long as it does so before
    // the redirect is sent.
    SignInHarness() {
        http.server().Post("/token", http.recording([this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = tokenStatus;
            res.set_content(tokenBody, "application/json");
        }));
        http.start();
        // Each outcome lands in an optional, so a test can tell "not reported yet" from any
        // reported value, even an empty text.
        QObject::connect(&signIn, &GoogleSignIn::signedIn,
                         [this](const GoogleOAuth::Tokens& t) { tokens = t; });
        QObject::connect(&signIn, &GoogleSignIn::failed, [this](const QString& text) { failure = text; });
    }

    // True after either outcome; tests wait on this and then check which of the two it was.
    bool finished() const { return tokens.has_value() || failure.has_value(); }

    // The browser's request to the loopback port; the page it got back (empty when refused).
    QByteArray browse(const QByteArray& request, quint16 port = 0) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port ? port : browserPort);
        // The sign-in's listener and this socket share the test's thread, so waiting has to go
        // through waitUntil; blocking here would keep the listener from ever accepting.
        if (!orvtest::waitUntil([&] {
                return socket.state() != QAbstractSocket::ConnectingState &&
                       socket.state() != QAbstractSocket::HostLookupState;
            }) ||
            socket.state() != QAbstractSocket::ConnectedState)
            return {};
        socket.write(request);
        QByteArray answer;
        // The answer is complete only when the other side closes the connection, so bytes are
        // gathered until then.
        orvtest::waitUntil([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        // Picks up whatever arrived together with the close.
        return answer + socket.readAll();
    }
    // The query goes into the request line as it stands, so callers must percent-encode values
    // themselves; the state is encoded at each call for that reason.
    QByteArray redirect(const QString& query) {
        return "GET /?" + query.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
    // Waits for the attempt to be settled one way or the other: connected means something still
    // listens, unconnected means the port is closed.
    bool portRefuses(quint16 port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        orvtest::waitUntil([&] {
            return socket.state() == QAbstractSocket::UnconnectedState ||
                   socket.state() == QAbstractSocket::ConnectedState;
        });
        return socket.state() == QAbstractSocket::UnconnectedState;
    }
    // Starts the sign-in and keeps what its consent address carries. The port is noted here
    // because the tests still need it after the sign-in has closed it.
    void start() {
        signIn.signIn("client-1.apps.example.com");
        // The fake browser is called from within signIn(), so the address is there at once,
        // without any waiting.
        ASSERT_TRUE(opened.isValid());
        const QUrlQuery query(opened);
        state = query.queryItemValue("state", QUrl::FullyDecoded);
        challenge = query.queryItemValue("code_challenge", QUrl::FullyDecoded);
        browserPort = signIn.port();
        ASSERT_NE(browserPort, 0);
        // The redirect address must name the very port the sign-in listens on, which is known only
        // at run time.
        EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded),
                  QStringLiteral("http://127.0.0.1:%1/").arg(browserPort));
    }

    orvtest::LocalHTTPServer http;
    // Sends the token exchange to the local server. It must stay declared after `http`, whose
    // address it reads, and the address is needed before the constructor's body starts the server.
    orvtest::ScopedEnv oauthBase{GoogleAnalyticsProvider::oauthOverrideVariable,
                                 http.url().toString().toUtf8()};
    std::mutex mutex;
    int tokenStatus = 200;
    // A complete answer by default, with both tokens; the failure tests replace it.
    std::string tokenBody =
        R"({"access_token": "access-1", "expires_in": 3599, "refresh_token": "1//refresh"})";
    QUrl opened;
    // Stands in for opening a browser: it keeps the address and returns true to say that the
    // window opened.
    GoogleSignIn signIn{[this](const QUrl& url) {
        opened = url;
        return true;
    }};
    std::optional<GoogleOAuth::Tokens> tokens;
    std::optional<QString> failure;
    QString state, challenge;
    quint16 browserPort = 0;
};

// The whole successful path: consent address, redirect, exchange of the code, tokens reported,
// port closed.
TEST(GoogleSignInFlow, TheRedirectsCodeIsExchangedWithTheVerifierAndThePortCloses) {
    SignInHarness t;
    t.start();
    EXPECT_EQ(t.opened.path(), "/o/oauth2/v2/auth");
    // 43 characters is the length of 32 bytes in base64url without padding: 256 bits at 6 bits a
    // character, rounded up.
    EXPECT_EQ(t.state.size(), 43);
    EXPECT_EQ(QUrlQuery(t.opened).queryItemValue("code_challenge_method"), "S256");

    // A connection that sends nothing (a browser's preconnect) does not use up the one request.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, t.browserPort);
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle.state() == QAbstractSocket::ConnectedState; }));

    // The code is sent as "4%2Fc0de" and must be decoded once, so the exchange below has to carry
    // "4/c0de".
    const QByteArray page =
        t.browse(t.redirect("state=" + QUrl::toPercentEncoding(t.state) + "&code=4%2Fc0de&scope=x"));
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK")) << page.toStdString();
    EXPECT_TRUE(page.contains("Signed in to Google"));
    // The port closes after the answered redirect even though the idle connection is still there.
    EXPECT_TRUE(t.portRefuses(t.browserPort));

    ASSERT_TRUE(orvtest::waitUntil([&] { return t.finished(); }));
    ASSERT_TRUE(t.tokens) << t.failure->toStdString();
    EXPECT_EQ(t.tokens->accessToken, "access-1");
    EXPECT_EQ(t.tokens->refreshToken, "1//refresh");

    const auto requests = t.http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body.find("client_id="), 0u) << "keys in ascending order";
    const QUrlQuery form(QString::fromStdString(requests[0].body));
    EXPECT_EQ(form.queryItemValue("grant_type"), "authorization_code");
    EXPECT_EQ(form.queryItemValue("code", QUrl::FullyDecoded), "4/c0de");
    EXPECT_EQ(form.queryItemValue("client_id"), "client-1.apps.example.com");
    // The exchange must repeat the redirect address of the consent request, port included.
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/").arg(t.browserPort));
    // Ties the two halves of PKCE together: hashing the verifier sent with the exchange must give
    // the challenge that went out in the consent address.
    EXPECT_EQ(GoogleOAuth::base64URL(Digest::of(form.queryItemValue("code_verifier").toUtf8())), t.challenge);
    EXPECT_FALSE(form.hasQueryItem("client_secret"));
}

// Three ways to end before a code is available. Each must report its text, close the port and
// never contact the token endpoint.
TEST(GoogleSignInFlow, EndsWithTheUsersTextAndNoTokenRequest) {
    struct Case {
        const char* name;
        std::function<void(SignInHarness&)> act;
        const char* text;
    };
    const Case cases[] = {
        {"Google's refusal",
         [](SignInHarness& t) {
             t.browse(t.redirect("error=access_denied&state=" + QUrl::toPercentEncoding(t.state)));
         },
         "The integration isn’t authorized: access_denied"},
        {"a redirect without a code",
         [](SignInHarness& t) { t.browse(t.redirect("state=" + QUrl::toPercentEncoding(t.state))); },
         "Unexpected response from the integration: redirect without a code"},
        {"cancel", [](SignInHarness& t) { t.signIn.cancel(); },
         "The integration isn’t authorized: Sign-in was cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A finished sign-in has closed its port, so every case gets a harness of its own.
        SignInHarness t;
        t.start();
        c.act(t);
        ASSERT_TRUE(orvtest::waitUntil([&] { return t.finished(); }));
        EXPECT_FALSE(t.tokens);
        // The expected texts hold a typographic apostrophe, so they are read explicitly as UTF-8.
        EXPECT_EQ(t.failure, QString::fromUtf8(c.text));
        EXPECT_TRUE(t.portRefuses(t.browserPort)) << "a second request finds the port closed";
        EXPECT_TRUE(t.http.requests().empty());
    }
}

// Any local program can reach the port: what it sends without this sign-in's state is refused, is
// never shown, and leaves the sign-in waiting for the browser's redirect.
TEST(GoogleSignInFlow, ARequestWithoutThisSignInsStateIsRefusedAndTheSignInGoesOn) {
    SignInHarness t;
    t.start();
    // The requests cover a wrong state, a missing one and an empty one. The POST carries the
    // correct state, so it can only be refused for its method, and the favicon request has no
    // query at all.
    const QByteArray strangers[] = {
        t.redirect("error=%3Cimg%20src%3D%22%2Ftmp%2Ffifo%22%3E&state=not-mine"),
        t.redirect("error=access_denied"),
        t.redirect("state=not-mine&code=c0de"),
        t.redirect("state=&code=c0de"),
        "POST /?state=" + QUrl::toPercentEncoding(t.state) + "&code=c0de HTTP/1.1\r\n\r\n",
        "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    };
    for (const QByteArray& request : strangers) {
        SCOPED_TRACE(request.toStdString());
        const QByteArray page = t.browse(request);
        EXPECT_TRUE(page.startsWith("HTTP/1.1 400 Bad Request")) << page.toStdString();
        EXPECT_FALSE(t.finished()) << t.failure.value_or(QString()).toStdString();
        // An unchanged port shows that the same listener is still waiting, not a new one on
        // another port.
        EXPECT_EQ(t.signIn.port(), t.browserPort);
    }
    // The code comes before the state here, the reverse of the first test, so the order of the
    // parameters must not matter.
    const QByteArray page = t.browse(t.redirect("code=c0de&state=" + QUrl::toPercentEncoding(t.state)));
    EXPECT_TRUE(page.contains("Signed in to Google")) << page.toStdString();
    ASSERT_TRUE(orvtest::waitUntil([&] { return t.finished(); }));
    ASSERT_TRUE(t.tokens) << t.failure->toStdString();
    // Only the genuine code was exchanged; those sent with a wrong or empty state never reached
    // the token endpoint.
    EXPECT_EQ(t.http.requests().size(), 1u);
}

// Connections that never send anything are capped: a flood of them leaves the descriptors of the
// process bounded and the browser's redirect still answered.
TEST(GoogleSignInFlow, IdleConnectionsAreCappedAndTheRedirectStillGetsThrough) {
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    SignInHarness t;
    t.start();
    const auto before = openDescriptors();
    constexpr int idleCount = 100;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < idleCount; ++i) {
        // A QTcpSocket can be neither copied nor moved, so the growing vector holds pointers.
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, t.browserPort);
    }
    // Each idle connection the sign-in lets go is closed on the test's side too; all but the cap's
    // worth of them go.
    const auto dropped = [&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    // The comparison is exact: dropping too few would mean that the cap is not kept, dropping too
    // many that connections are let go below it.
    ASSERT_TRUE(orvtest::waitUntil([&] {
        return dropped() == idleCount - GoogleSignIn::maxPendingConnections;
    })) << dropped()
        << " of " << idleCount << " idle connections dropped";
    // The test's own 100 sockets, the sign-in's side of the cap's worth, and a few of Qt's own.
    EXPECT_LE(openDescriptors(), before + idleCount + GoogleSignIn::maxPendingConnections + 4);

    // The cap's worth of idle connections is still open at this point, so the sign-in must make
    // room for the browser's connection instead of turning it away.
    const QByteArray page = t.browse(t.redirect("code=c0de&state=" + QUrl::toPercentEncoding(t.state)));
    EXPECT_TRUE(page.contains("Signed in to Google")) << page.toStdString();
    ASSERT_TRUE(orvtest::waitUntil([&] { return t.finished(); }));
    EXPECT_TRUE(t.tokens) << t.failure.value_or(QString()).toStdString();
}

TEST(GoogleSignInFlow, TheTimeLimitCancels) {
    SignInHarness t;
    // Set before start(), so that the limit is in force when the sign-in begins. No redirect is
    // ever sent, and only the limit can end it.
    t.signIn.setTimeLimit(30);
    t.start();
    ASSERT_TRUE(orvtest::waitUntil([&] { return t.finished(); }));
    // Running out of time reads the same to the user as cancelling by hand.
    EXPECT_EQ(t.failure, "The integration isn’t authorized: Sign-in was cancelled.");
    EXPECT_TRUE(t.portRefuses(t.browserPort));
}

TEST(GoogleSignInFlow, TokensWithoutARefreshTokenOrARefusedExchangeFail) {
    SignInHarness t;
    // The endpoint answers 200 with a usable access token, but without a refresh token the sign-in
    // must still count as failed.
    t.tokenBody = R"({"access_token": "access-1", "expires_in": 3599})";
    t.start();
    t.browse(t.redirect("code=c&state=" + QUrl::toPercentEncoding(t.state)));
    ASSERT_TRUE(orvtest::waitUntil([&] { return t.finished(); }));
    EXPECT_EQ(t.failure,
              "The integration isn’t authorized: Google didn’t return a refresh token. Remove Orvenna "
              "at https://myaccount.google.com/permissions and try again.");

    // A second harness, because the first sign-in has already ended. Its scoped variable points to
    // its own server until it goes out of scope.
    SignInHarness refused;
    refused.tokenStatus = 400;
    refused.tokenBody = R"({"error": "invalid_grant", "error_description": "Bad Request"})";
    refused.start();
    refused.browse(refused.redirect("code=c&state=" + QUrl::toPercentEncoding(refused.state)));
    ASSERT_TRUE(orvtest::waitUntil([&] { return refused.finished(); }));
    // The text shown comes from error_description, not from the short code in "error".
    EXPECT_EQ(refused.failure, "The integration isn’t authorized: Bad Request");
}

// Needs no harness, since nothing is exchanged when the browser does not open.
TEST(GoogleSignIn, ABrowserThatWontOpenFailsLaterNotInline) {
    GoogleSignIn signIn([](const QUrl&) { return false; });
    std::optional<QString> failure;
    QObject::connect(&signIn, &GoogleSignIn::failed, [&](const QString& text) { failure = text; });
    signIn.signIn("c");
    // The failure must not be reported from inside signIn(): a caller gets control back first and
    // hears of it later through the event loop.
    EXPECT_FALSE(failure);
    ASSERT_TRUE(orvtest::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure, "The integration isn’t authorized: Couldn’t open the sign-in window.");
    // Port 0 means that nothing is listening any more after the failure.
    EXPECT_EQ(signIn.port(), 0);
}

}  // namespace
