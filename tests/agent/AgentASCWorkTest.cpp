// The listing, screenshot and reviews operations over a real socket, run by the agent's App Store
// Connect work against the App Store Connect stand-in.
#include <QJsonArray>

#include "Services/Storage/ListingStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "agent/AgentASCWork.h"
#include "agent/AgentFixture.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStore.h"
#include "support/FakeASCServer.h"

namespace orvtest {
namespace {

using Op = orv::AgentProtocol::Op;
using Result = orv::AgentSocketClient::Result;

QJsonObject resource(const QString& id, const QJsonObject& attributes) {
    return {{"id", id}, {"attributes", attributes}};
}

// Without keywords the attribute is left out, not sent as an empty string.
QJsonObject localization(const QString& id, const QString& locale, const QString& keywords = {}) {
    QJsonObject attributes{{"locale", locale}};
    if (!keywords.isEmpty()) attributes.insert("keywords", keywords);
    return resource(id, attributes);
}

// Two App Store Connect error entries, which the failure text joins.
FakeASCServer::Answer twoErrors(int status) {
    return FakeASCServer::json(
        status,
        QJsonObject{
            {"errors",
             QJsonArray{
                 QJsonObject{{"status", QString::number(status)}, {"title", "First"}, {"detail", "one"}},
                 QJsonObject{{"status", QString::number(status)}, {"title", "Second"}, {"detail", "two"}}}}});
}

// Readable failure messages for JSON values.
std::string shown(const QJsonValue& value) {
    // The value is wrapped in an array because a JSON document can hold only an array or an object
    // at its top level. A null prints as [null].
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Compared character by character, curly apostrophe included.
const QString versionGone =
    "This version is no longer on this app’s App Store listing, so there is nothing to read.";

// Sends operations through the agent's socket as a client would, and compares the reply with what
// the work stored on disk.
class AgentASCReads : public AgentFixture {
protected:
    void SetUp() override {
        orv::KeychainStore::apiKeys(keys).set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(accountID));
        startAgent({"111"});
        // The work is built on the store once the agent has started, and is handed to the backends
        // before the client connects, so no request arrives with nothing to carry it out.
        work = std::make_unique<orv::AgentASCWork>(*store, center, orv::KeychainStore::apiKeys(keys));
        backends.connectASCWork(work.get());
        client = connect();
    }

    // Sends one operation and runs the event loop until its answer is there. "Replied" means only
    // that the agent answered: a refused operation also counts, with its message in the reply. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure the caller gets an empty Result.
    Result ask(Op op, const QJsonObject& args) {
        std::optional<Result> answer;
        QObject context;
        client->request({op, args}, 10000, &context, [&](const Result& r) { answer = r; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }))
            << QString(orv::AgentProtocol::operation(op).name).toStdString();
        EXPECT_EQ(answer.value_or(Result{}).status, Result::Status::replied)
            << answer.value_or(Result{}).message.toStdString();
        return answer.value_or(Result{});
    }

    // The whole listing of app 111: one live version "ios" whose texts the read takes.
    void scriptListing() {
        // The localizations of version "ios" are not scripted here; each test adds its own, so
        // that it can tell one read from the next.
        asc.onJSON("GET", "/v1/apps/111", 200,
                   QJsonObject{{"data", resource("111", {{"primaryLocale", "en-US"}})}});
        asc.onJSON("GET", "/v1/apps/111/appStoreVersions", 200,
                   FakeASCServer::page({resource("ios", {{"versionString", "2.0"},
                                                         {"appVersionState", "READY_FOR_SALE"},
                                                         {"platform", "IOS"}})}));
        asc.onJSON("GET", "/v1/apps/111/appInfos", 200,
                   FakeASCServer::page({resource("info", {{"state", "READY_FOR_SALE"}})}));
        // "info" in this address is the id from the appInfos answer above.
        asc.onJSON("GET", "/v1/appInfos/info/appInfoLocalizations", 200,
                   FakeASCServer::page({resource("n", {{"locale", "en-US"}, {"name", "Name"}})}));
    }

    // From now on the clients talk to a second server that answers `path` with `answer` only.
    void refuseFromNowOn(const std::string& path, FakeASCServer::Answer answer) {
        // The answer is in place before the address changes, so the first request to arrive finds
        // it.
        refusing.on("GET", path, std::move(answer));
        // Meant for one call per test: on a second call the new override would be made before the
        // old one is destroyed.
        elsewhere =
            std::make_unique<ScopedEnv>("ORVENNA_ASC_BASE_URL", refusing.baseURL().toString().toUtf8());
    }

    // Uses a new ListingStore each time, so the checks rest on the saved snapshot and not on state
    // the work keeps in memory.
    std::optional<orv::ListingSnapshot> stored() const {
        return orv::ListingStore(store->paths()).snapshot("111");
    }

    FakeASCServer asc;
    ScopedEnv base{"ORVENNA_ASC_BASE_URL", asc.baseURL().toString().toUtf8()};
    std::shared_ptr<orv::KeychainMemoryBackend> keys = std::make_shared<orv::KeychainMemoryBackend>();
    FakeASCServer refusing;
    std::unique_ptr<ScopedEnv> elsewhere;
    // Destroyed after the client but before the keychain and both servers, which its reads use.
    std::unique_ptr<orv::AgentASCWork> work;
    std::unique_ptr<orv::AgentSocketClient> client;
};

TEST_F(AgentASCReads, ListingReadsAreStoredAndMergedVersionByVersion) {
    scriptListing();
    // Two answers for the same address are used in turn, so the keywords "first" or "second" tell
    // which read supplied the stored text.
    asc.onJSON("GET", "/v1/appStoreVersions/ios/appStoreVersionLocalizations", 200,
               FakeASCServer::page({localization("l1", "en-US", "first")}));
    asc.onJSON("GET", "/v1/appStoreVersions/ios/appStoreVersionLocalizations", 200,
               FakeASCServer::page({localization("l1", "en-US", "second")}));

    // Without a stored snapshot a version read is the whole read, and no request names that version.
    EXPECT_EQ(ask(Op::fetchListingVersion, {{"appID", "111"}, {"versionID", "old"}}).reply, QJsonValue());
    ASSERT_TRUE(stored()) << log().toStdString();
    EXPECT_EQ(stored()->texts.value("ios").localizations.value(0).keywords, "first");
    EXPECT_EQ(stored()->versionListFetchedAt, std::nullopt);
    EXPECT_TRUE(asc.requests("GET", "/v1/appStoreVersions/old/appStoreVersionLocalizations").empty());

    // Now the version is looked up, then found missing from the stored list: nothing changes.
    asc.onJSON("GET", "/v1/appStoreVersions/old/appStoreVersionLocalizations", 200, FakeASCServer::page({}));
    // The raw bytes are compared, so even a rewrite that changed nothing but a timestamp would be
    // noticed.
    const QByteArray before = read("listing/111.json");
    EXPECT_EQ(shown(ask(Op::fetchListingVersion, {{"appID", "111"}, {"versionID", "old"}}).reply),
              shown(versionGone));
    // One request shows that the refusal came after the lookup, not from the stored list alone.
    EXPECT_EQ(asc.requests("GET", "/v1/appStoreVersions/old/appStoreVersionLocalizations").size(), 1u);
    EXPECT_EQ(read("listing/111.json"), before);

    EXPECT_EQ(ask(Op::fetchListingVersion, {{"appID", "111"}, {"versionID", "ios"}}).reply, QJsonValue());
    // The version read replaced the texts of "ios" in the snapshot that was already there.
    EXPECT_EQ(stored()->texts.value("ios").localizations.value(0).keywords, "second");

    // A refused read keeps the stored snapshot and answers every error entry.
    refuseFromNowOn("/v1/apps/111", twoErrors(409));
    const QByteArray kept = read("listing/111.json");
    // Each error entry becomes "title — detail", and the entries are joined with "; ".
    EXPECT_EQ(shown(ask(Op::refreshListing, {{"appID", "111"}}).reply), shown("First — one; Second — two"));
    EXPECT_EQ(read("listing/111.json"), kept);
}

TEST_F(AgentASCReads, AListingReadAnswersOnceAfterTheCallAndNeverToAContextThatIsGone) {
    int answers = 0;
    std::exception_ptr failure;
    // Shared by both reads below, so the counter covers the whole test.
    const auto count = [&](std::optional<orv::ListingSnapshot>, std::exception_ptr error) {
        ++answers;
        failure = error;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // An app whose account is gone is refused before any request, but not inside the call.
    orv::TrackedApp stranger = *store->app("111");
    // A changed copy with an account id that no account has; the stored app stays as it was.
    stranger.accountID = QUuid::createUuid();
    QObject context;
    work->listings().readListing(stranger, now, &context, count);
    // Zero straight after the call: even an immediate refusal arrives through the event loop, so
    // the caller is not re-entered.
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    try {
        // Rethrown because an exception_ptr gives no direct access to the error's type or kind.
        std::rethrow_exception(failure);
    } catch (const orv::ListingService::ListingError& e) {
        EXPECT_EQ(e.kind(), orv::ListingService::ListingError::Kind::noAccount);
    } catch (...) {
        ADD_FAILURE() << "not a ListingError";
    }
    EXPECT_TRUE(asc.requests().empty());

    // The read of a caller that went away still completes and is stored; its completion is dropped.
    scriptListing();
    asc.onJSON("GET", "/v1/appStoreVersions/ios/appStoreVersionLocalizations", 200,
               FakeASCServer::page({localization("l1", "en-US", "first")}));
    auto gone = std::make_unique<QObject>();
    work->listings().readListing(*store->app("111"), now, gone.get(), count);
    // Destroyed before the event loop runs again, so the completion cannot have been delivered
    // yet.
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return stored().has_value(); }));
    // The backends were given a plain pointer to the work, so they have to let go of it before it
    // is destroyed.
    backends.connectASCWork(nullptr);
    work.reset();  // waits for the worker; what it posted is then dropped
    // Gives a completion that was posted by mistake the chance to run; without this the count
    // below would prove little.
    drainEvents();
    // Still the one answer from the refused read.
    EXPECT_EQ(answers, 1);
}

TEST_F(AgentASCReads, ScreenshotsMatchTheLocaleAndNameAMissingKeyRole) {
    asc.onJSON("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations", 200,
               FakeASCServer::page({localization("L1", "en-US"), localization("L2", "de-DE")}));
    // The set names its screenshot only by id "a"; the attributes are in "included" under the same
    // id.
    asc.onJSON(
        "GET", "/v1/appStoreVersionLocalizations/L1/appScreenshotSets", 200,
        QJsonObject{
            {"data", QJsonArray{QJsonObject{
                         {"id", "s1"},
                         {"attributes", QJsonObject{{"screenshotDisplayType", "APP_IPHONE_67"}}},
                         {"relationships",
                          QJsonObject{{"appScreenshots",
                                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "a"}}}}}}}}}}},
            {"included", QJsonArray{QJsonObject{{"id", "a"},
                                                {"type", "appScreenshots"},
                                                {"attributes", QJsonObject{{"fileName", "a.png"}}}}}}});

    // "EN-us" has to find the localization "en-US", so the match ignores case.
    const QJsonValue matched =
        ask(Op::fetchScreenshots, {{"appID", "111"}, {"versionID", "v1"}, {"locale", "EN-us"}}).reply;
    // QJsonValue() is null, which differs from the undefined value of an absent key: the reply
    // must contain "failure" with null.
    EXPECT_EQ(matched["failure"], QJsonValue());
    // The ids of both locales are returned, but sets are read only for the one asked for, so L2
    // gets no request.
    EXPECT_EQ(matched["screenshots"]["localizationIDs"], (QJsonObject{{"de-DE", "L2"}, {"en-US", "L1"}}));
    EXPECT_EQ(matched["screenshots"]["sets"].toObject().keys(), QStringList{"en-US"});
    EXPECT_TRUE(asc.requests("GET", "/v1/appStoreVersionLocalizations/L2/appScreenshotSets").empty());

    const QJsonValue none =
        ask(Op::fetchScreenshots, {{"appID", "111"}, {"versionID", "v1"}, {"locale", "fr-FR"}}).reply;
    // A locale the version does not have is no failure; it gives an empty set list.
    EXPECT_EQ(none["screenshots"]["sets"], QJsonObject{});

    // The untested key passes the check; App Store Connect then refuses the listing read.
    refuseFromNowOn("/v1/appStoreVersions/v1/appStoreVersionLocalizations",
                    FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    const QJsonValue refused =
        ask(Op::fetchScreenshots, {{"appID", "111"}, {"versionID", "v1"}, {"locale", QJsonValue()}}).reply;
    // Here the roles are swapped: screenshots are null and the failure holds the text.
    EXPECT_EQ(refused["screenshots"], QJsonValue());
    // The 403 is turned into advice about the key's role instead of passing on the server's own
    // error text.
    EXPECT_EQ(
        shown(refused["failure"]),
        shown("This account’s API key isn’t allowed to read or edit the App Store listing, which requires a "
              "key with the Marketing, App Manager, or Admin role."));
}

TEST_F(AgentASCReads, AReviewsReadIsStoredAndAFailureKeepsTheSnapshot) {
    // The review itself does not say which app version it belongs to.
    const QJsonObject review{
        {"type", "customerReviews"},
        {"id", "r1"},
        {"attributes",
         QJsonObject{
             {"rating", 5}, {"createdDate", "2024-05-01T10:00:00Z"}, {"title", "T"}, {"territory", "DEU"}}}};
    asc.onJSON("GET", "/v1/apps/111/customerReviews", 200, FakeASCServer::page({review}));
    asc.onJSON("GET", "/v1/apps/111/appStoreVersions", 200,
               FakeASCServer::page({resource("ios", {{"versionString", "2.0"}, {"platform", "IOS"}})}));
    // Lists the same id r1 under version "ios"; this is how the stored review gets its versionID.
    asc.onJSON("GET", "/v1/appStoreVersions/ios/customerReviews", 200,
               FakeASCServer::page({QJsonObject{{"id", "r1"}}}));

    EXPECT_EQ(ask(Op::refreshReviews, {{"appID", "111"}}).reply, QJsonValue());
    const auto snapshot = orv::ReviewsStore(store->paths()).snapshot("111");
    ASSERT_TRUE(snapshot) << log().toStdString();
    ASSERT_EQ(snapshot->reviews.size(), 1);
    EXPECT_EQ(snapshot->reviews[0].versionID, "ios");

    // A later refusal must leave the saved reviews byte for byte as they were, as with the
    // listing.
    refuseFromNowOn("/v1/apps/111/customerReviews", twoErrors(409));
    const QByteArray kept = read("reviews/111.json");
    EXPECT_EQ(shown(ask(Op::refreshReviews, {{"appID", "111"}}).reply), shown("First — one; Second — two"));
    EXPECT_EQ(read("reviews/111.json"), kept);
}

}  // namespace
}  // namespace orvtest
