// Google sign-in's stateless steps: the PKCE pair, the authorization address, reading the redirect
// (state checked), the form encoding of token requests, and finding a provider by id.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrlQuery>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Integrations/GoogleOAuth.h"
#include "Services/Integrations/IntegrationRegistry.h"
#include "platform/Digest.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

TEST(GoogleOAuth, PKCEIsBase64URLOfFreshBytesWithItsS256Challenge) {
    const GoogleOAuth::PKCE first = GoogleOAuth::makePKCE();
    const GoogleOAuth::PKCE second = GoogleOAuth::makePKCE();
    // 32 bytes are 256 bits, and at six bits per character that takes 43 characters once the
    // padding is dropped. A "+", "/" or "=" fails the match, so all three texts can go into a
    // query unescaped.
    const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    for (const QString& text : {first.verifier, first.challenge, GoogleOAuth::makeState()})
        EXPECT_TRUE(base64url.match(text).hasMatch()) << text.toStdString();
    EXPECT_NE(first.verifier, second.verifier);
    // The challenge is the digest of the verifier's text as UTF-8, not of the bytes that text was
    // encoded from. A server repeats this sum on the verifier it receives, so hashing anything
    // else would break the token request.
    EXPECT_EQ(first.challenge, GoogleOAuth::base64URL(Digest::of(first.verifier.toUtf8())));
}

TEST(GoogleOAuth, FormEncodingSortsKeysAndEncodesValuesOnly) {
    // The pairs are given out of key order, and the result has to come out sorted. The "+" must
    // become %2B, because a form decoder reads a bare "+" as a space and the token would change.
    EXPECT_EQ(GoogleOAuth::formEncoded(
                  {{"refresh_token", "1/a+b"}, {"grant_type", "refresh_token"}, {"client_id", "c"}}),
              "client_id=c&grant_type=refresh_token&refresh_token=1%2Fa%2Bb");
    // A space becomes %20 and not "+", "~" stays as it is, and "é" is encoded as its two UTF-8
    // bytes, C3 A9. "&" and "=" are escaped so that they can't end the value early.
    EXPECT_EQ(GoogleOAuth::formEncoded({{"code", "a b~é&="}}), "code=a%20b~%C3%A9%26%3D");
}

TEST(GoogleOAuth, AuthorizationAddressCarriesPKCEStateAndTheLoopbackRedirect) {
    // The override stays in force to the end of the test body, so it is set before
    // authorizationURL is called.
    orvtest::ScopedEnv base{GoogleAnalyticsProvider::oauthOverrideVariable, "http://127.0.0.1:9"};
    const QString redirect = GoogleOAuth::loopbackRedirectURI(51234);
    EXPECT_EQ(redirect, "http://127.0.0.1:51234/");
    const QUrl url = GoogleOAuth::authorizationURL("id.apps", redirect, "challenge", "st&te");
    EXPECT_EQ(url.path(), "/o/oauth2/v2/auth");
    const QUrlQuery query(url);
    QStringList names;
    for (const auto& [name, value] : query.queryItems()) names << name;
    // List equality compares order too, so adding, dropping or moving a parameter in
    // authorizationURL fails here.
    EXPECT_EQ(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                  "code_challenge_method", "access_type", "prompt", "state"}));
    // Full decoding is needed because Qt's default leaves escaped delimiters such as %26 in the
    // value. The "&" in "st&te" is the telling case: unescaped, it would end the state at "st" and
    // start another parameter.
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
    EXPECT_EQ(query.queryItemValue("state", QUrl::FullyDecoded), "st&te");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
}

TEST(GoogleOAuth, RedirectGivesTheCodeOnlyForThisSignInsState) {
    struct Case {
        const char* name;
        const char* callback;
        std::optional<IntegrationError::Kind> failure;  // none: the code "c0de"
    };
    // The rows fix which finding wins. A non-empty error is reported even when a code is there as
    // well. A wrong or absent state is notAuthorized, while a matching state without a code is
    // malformedResponse.
    const Case cases[] = {
        {"code", "http://127.0.0.1:1/?state=S1&code=c0de", std::nullopt},
        {"error wins", "http://127.0.0.1:1/?error=access_denied&state=S1&code=c0de",
         IntegrationError::Kind::notAuthorized},
        {"empty error passed over", "http://127.0.0.1:1/?error=&state=S1&code=c0de", std::nullopt},
        {"other state", "http://127.0.0.1:1/?state=S2&code=c0de", IntegrationError::Kind::notAuthorized},
        {"no state", "http://127.0.0.1:1/?code=c0de", IntegrationError::Kind::notAuthorized},
        {"no code", "http://127.0.0.1:1/?state=S1", IntegrationError::Kind::malformedResponse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_EQ(GoogleOAuth::authorizationCode(QUrl(QString::fromLatin1(c.callback)), "S1"), "c0de");
            // Reached only when authorizationCode returned without throwing, so a row that expects
            // a failure is caught here.
            EXPECT_FALSE(c.failure);
        } catch (const IntegrationError& e) {
            // This must be an ASSERT: it leaves the test before the next line dereferences an
            // empty optional.
            ASSERT_TRUE(c.failure) << e.description().toStdString();
            EXPECT_EQ(e.kind(), *c.failure);
        }
    }
    // Google's error carries the state; an error without it is nobody's to read.
    const std::pair<const char*, const char*> errors[] = {
        {"http://127.0.0.1:1/?error=access_denied&state=S1",
         "The integration isn’t authorized: access_denied"},
        {"http://127.0.0.1:1/?error=%3Cb%3Eno%3C%2Fb%3E&state=S2",
         "The integration isn’t authorized: the sign-in answer didn’t come from this sign-in"},
        {"http://127.0.0.1:1/?error=access_denied",
         "The integration isn’t authorized: the sign-in answer didn’t come from this sign-in"},
    };
    // The last two rows check the order of the steps. With state S2, or with none, the message is
    // the fixed sentence and nothing from the error parameter (here "<b>no</b>" once decoded)
    // shows up in it.
    for (const auto& [callback, text] : errors) {
        SCOPED_TRACE(callback);
        try {
            GoogleOAuth::authorizationCode(QUrl(QString::fromLatin1(callback)), "S1");
            ADD_FAILURE() << "no error";
        } catch (const IntegrationError& e) {
            EXPECT_EQ(e.description(), QString::fromUtf8(text));
        }
    }
    const QString redirect = "http://127.0.0.1:1/";
    // carriesState works on the raw request head, before any URL is parsed out of it. An error
    // answer with the right state counts as this sign-in's answer too.
    EXPECT_TRUE(GoogleOAuth::carriesState("GET /?state=S1&error=x HTTP/1.1\r\nHost: h", redirect, "S1"));
    // Each head misses in one way: another state, no state, POST instead of GET, and a request
    // line without its HTTP version.
    for (const char* head :
         {"GET /?state=S2&code=c HTTP/1.1\r\nHost: h", "GET /?code=c HTTP/1.1\r\nHost: h",
          "POST /?state=S1&code=c HTTP/1.1\r\nHost: h", "GET /?state=S1&code=c\r\nHost: h"})
        EXPECT_FALSE(GoogleOAuth::carriesState(head, redirect, "S1")) << head;
}

TEST(IntegrationRegistry, FindsEveryRegistryRowByItsExactId) {
    // The descriptor list is empty here while the registry still finds its row, so an empty list
    // doesn't mean that descriptor() finds nothing.
    EXPECT_TRUE(IntegrationProviderDescriptor::available().isEmpty());
    EXPECT_EQ(IntegrationRegistry::descriptor("google-analytics").displayName, "Google Analytics");
    // The lookup is case-sensitive, and a miss throws instead of returning a blank descriptor. The
    // message quotes the id just as it was asked for.
    for (const char* id : {"Google-Analytics", ""}) {
        try {
            IntegrationRegistry::descriptor(QString::fromLatin1(id));
            ADD_FAILURE() << id;
        } catch (const IntegrationError& e) {
            EXPECT_EQ(e.kind(), IntegrationError::Kind::unknownProvider);
            EXPECT_EQ(e.description(),
                      QStringLiteral("No integration provider named “%1” is available.").arg(id));
        }
    }
    EXPECT_EQ(IntegrationError::missingCredential("OAuth client ID").description(),
              "This integration is missing its “OAuth client ID”. Re-connect it in Settings.");
}

}  // namespace
