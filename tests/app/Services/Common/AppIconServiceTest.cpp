// App icons: the lookup's batching, fallback and retries against a loopback stand-in of the public App
// Store, and the service's downloads, files, notifications and deferred look-ups on a real data folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <deque>
#include <map>

#include "app/Services/Common/AppIconLookup.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Common/IconTransfer.h"
#include "app/Services/Demo/DemoData.h"
#include "platform/AppLog.h"
#include "support/DataStoreTestSupport.h"
#include "support/LocalHTTPServer.h"

using orv::AppIconLookup;
using orv::AppIconService;

namespace {

// Encodes a plain image in memory. Tests compare these bytes with the icon file, which shows that
// a download is stored as it came and not encoded again.
QByteArray pngOf(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The public App Store lookup and an artwork host on 127.0.0.1. Per storefront, the artwork objects
// of the apps it lists; per storefront, answers to give before the normal ones (status, body).
class FakeAppStore {
public:
    // Both routes are set up before the server starts. The handlers run on the server's threads
    // while the test changes the maps, so each handler takes the mutex first.
    FakeAppStore() {
        server.server().Get("/lookup", server.recording([this](const httplib::Request& req,
                                                               httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            const std::string country = req.get_param_value("country");
            auto& script = scripts[country];
            // Scripted answers come first, one per request. With a single 503 scripted for "us",
            // the first lookup gets the 503 and the second gets the normal listing.
            if (!script.empty()) {
                const auto [status, body] = script.front();
                script.pop_front();
                res.status = status;
                res.set_content(body, "application/json");
                return;
            }
            QJsonArray results;
            const QStringList ids = QString::fromStdString(req.get_param_value("id")).split(',');
            for (const QString& id : ids) {
                // A storefront nobody filled in becomes an empty map here, so it answers with an
                // empty result list and not with an error.
                const auto found = listings[country].find(id);
                if (found == listings[country].end()) continue;
                QJsonObject object = found->second;
                // The id goes in as a number, as in the public lookup; an id given as text is not
                // accepted by the parser.
                object.insert("trackId", id.toLongLong());
                results.append(object);
            }
            res.set_content(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}})
                                .toJson()
                                .toStdString(),
                            "application/json");
        }));
        server.server().Get(R"(/art/(.+))",
                            server.recording([this](const httplib::Request& req, httplib::Response& res) {
                                std::lock_guard<std::mutex> lock(mutex);
                                // matches[1] is the part of the path after "/art/". A name that
                                // was never served gives a 404.
                                const auto found = artwork.find(req.matches[1]);
                                if (found == artwork.end()) {
                                    res.status = 404;
                                    return;
                                }
                                res.status = found->second.first;
                                res.set_content(found->second.second.toStdString(), "image/png");
                            }));
        server.start();
    }

    void list(const std::string& country, const QString& id, const QJsonObject& object) {
        std::lock_guard<std::mutex> lock(mutex);
        listings[country][id] = object;
    }
    void listArtwork(const std::string& country, const QString& id, const QString& name) {
        list(country, id, QJsonObject{{"artworkUrl512", artworkURL(name)}});
    }
    void script(const std::string& country, int status, const std::string& body = "{\"results\":[]}") {
        std::lock_guard<std::mutex> lock(mutex);
        // Appended to a queue, so several calls for one storefront are answered in the order they
        // were made.
        scripts[country].push_back({status, body});
    }
    void serve(const std::string& name, const QByteArray& bytes, int status = 200) {
        std::lock_guard<std::mutex> lock(mutex);
        artwork[name] = {status, bytes};
    }
    QString artworkURL(const QString& name) const { return server.url("/art/" + name).toString(); }

    // The lookups sent, as "country:id,id,...".
    QStringList lookups() const {
        QStringList list;
        for (const auto& r : server.requests()) {
            if (r.target.rfind("/lookup", 0) != 0) continue;
            const QUrlQuery query(QUrl(QString::fromStdString(r.target)));
            // Full decoding turns an encoded comma back into a plain one, so the ids compare the
            // same however the client wrote them.
            list << query.queryItemValue("country") + ":" + query.queryItemValue("id", QUrl::FullyDecoded);
        }
        return list;
    }
    int artworkRequests() const {
        int n = 0;
        // rfind with position 0 matches only at the start of the target, so this counts paths that
        // begin with "/art/".
        for (const auto& r : server.requests()) n += r.target.rfind("/art/", 0) == 0 ? 1 : 0;
        return n;
    }

    orvtest::LocalHTTPServer server;
    // Initialised before the constructor body starts the server, so server.url() has to be settled
    // once the server object is built. It must also stay below `server`, which it reads. The
    // variable points lookups at this server for as long as the object lives.
    orvtest::ScopedEnv base{"ORVENNA_APPSTORE_BASE_URL", server.url().toString().toUtf8()};

private:
    // Guards the three maps below, which the test fills and the server's handlers read and change.
    std::mutex mutex;
    std::map<std::string, std::map<QString, QJsonObject>> listings;
    std::map<std::string, std::deque<std::pair<int, std::string>>> scripts;
    std::map<std::string, std::pair<int, QByteArray>> artwork;
};

// The lookup's transport over the real bounded GET, with pauses recorded instead of waited for.
struct RecordedTransport {
    QList<int> pauses;
    // The pause function refers to this object, so it has to outlive the lookup. The lookup's own
    // pauses are multiplied by `scale`: with 0.5 the spacing of 120 ms is recorded as 60.
    AppIconLookup::Transport transport(double scale = 1.0) {
        return {orv::IconTransfer::lookupFetch(qsw::CancelToken()),
                [this](int ms) {
                    pauses << ms;
                    return true;
                },
                scale};
    }
};

// Both ends are included: numbered(1, 3) gives "1", "2" and "3".
QStringList numbered(int from, int to) {
    QStringList ids;
    for (int i = from; i <= to; ++i) ids << QString::number(i);
    return ids;
}

}  // namespace

// 250 ids make three requests of 100, 100 and 50.
TEST(AppIconLookup, BatchesOfAHundredWithSpacing) {
    FakeAppStore store;
    for (const QString& id : numbered(1, 250)) store.listArtwork("us", id, id + ".png");
    RecordedTransport recorded;
    const auto result = AppIconLookup::lookUpArtwork(numbered(1, 250), {}, recorded.transport());
    EXPECT_EQ(result.artworkURLs.size(), 250);
    EXPECT_EQ(result.artworkURLs.value("250"), store.artworkURL("250.png"));
    EXPECT_TRUE(result.failedIDs.isEmpty() && result.unlistedIDs.isEmpty());
    const QStringList lookups = store.lookups();
    ASSERT_EQ(lookups.size(), 3);
    EXPECT_EQ(lookups[0], "us:" + numbered(1, 100).join(','));
    EXPECT_EQ(lookups[1], "us:" + numbered(101, 200).join(','));
    EXPECT_EQ(lookups[2], "us:" + numbered(201, 250).join(','));
    // The spacing lies between requests only, so three requests have two pauses and none follows
    // the last.
    EXPECT_EQ(recorded.pauses, (QList<int>{120, 120}));
}

TEST(AppIconLookup, FallsBackThroughTheStorefrontsOfMissingApps) {
    FakeAppStore store;
    store.listArtwork("us", "1", "one.png");
    store.listArtwork("de", "3", "three.png");
    store.listArtwork("gb", "2", "two.png");
    RecordedTransport recorded;
    // After "us" the apps 2, 3 and 4 are missing. "de" could serve two of them and is asked first,
    // but it lists only 3. For the two left, "fr", "gb" and "it" can each serve one, so they are
    // asked in alphabetical order.
    const QHash<QString, QSet<QString>> storefronts{{"2", {"gb", "de"}}, {"3", {"de"}}, {"4", {"fr", "it"}}};
    const auto result =
        AppIconLookup::lookUpArtwork({"1", "2", "3", "4"}, storefronts, recorded.transport(0.5));
    // "de" covers two missing apps; then "gb" for the one still missing; "fr" and "it" tie for app 4,
    // and "fr" sorts first; "it" is asked last.
    EXPECT_EQ(store.lookups(), (QStringList{"us:1,2,3,4", "de:2,3", "fr:4", "gb:2", "it:4"}));
    EXPECT_EQ(result.artworkURLs.size(), 3);
    EXPECT_EQ(result.artworkURLs.value("2"), store.artworkURL("two.png"));
    // App 4 was asked for in each of its storefronts and all of them answered without it. That
    // makes it unlisted, not failed.
    EXPECT_EQ(result.unlistedIDs, QStringList{"4"});
    EXPECT_TRUE(result.failedIDs.isEmpty());
    // Five requests have four gaps, each of 120 ms times the scale of 0.5.
    EXPECT_EQ(recorded.pauses, (QList<int>{60, 60, 60, 60}));
}

// A lookup makes at most three attempts, with 2 and then 8 seconds between them. A 404 ends it at
// once, while a 403, a 429, a server error or a body that cannot be read is tried again.
TEST(AppIconLookup, RetriesByStatus) {
    struct Case {
        const char* name;
        // Served in order before the store's normal answer. Where a case has fewer answers than
        // attempts, the next attempt gets the real listing of app 7.
        std::vector<std::pair<int, std::string>> answers;
        int requests;
        QList<int> pauses;
        bool failed;  // else listed (an address) or unlisted
        bool listed;
    };
    // Compare the last two cases: a missing "results" array counts as a broken answer and is
    // retried, while an empty array is a valid answer that makes the app unlisted, although the
    // store would have listed it on a second try.
    const Case cases[] = {
        {"not found gives up at once", {{404, ""}}, 1, {}, true, false},
        {"throttled three times fails", {{429, ""}, {429, ""}, {429, ""}}, 3, {2000, 8000}, true, false},
        {"a server error, then an answer", {{503, ""}}, 2, {2000}, false, true},
        {"refused twice, then an answer", {{403, ""}, {403, ""}}, 3, {2000, 8000}, false, true},
        {"a body that is no JSON is retried", {{200, "<html>"}}, 2, {2000}, false, true},
        {"no results array is retried", {{200, "{\"resultCount\":0}"}}, 2, {2000}, false, true},
        {"an empty list is an answer", {{200, "{\"results\":[]}"}}, 1, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so no scripted answers or recorded requests are left over
        // from the one before.
        FakeAppStore store;
        store.listArtwork("us", "7", "seven.png");
        for (const auto& [status, body] : c.answers) store.script("us", status, body);
        RecordedTransport recorded;
        const auto result = AppIconLookup::lookUpArtwork({"7"}, {}, recorded.transport());
        EXPECT_EQ(store.lookups().size(), c.requests);
        EXPECT_EQ(recorded.pauses, c.pauses);
        EXPECT_EQ(result.failedIDs, c.failed ? QStringList{"7"} : QStringList{});
        EXPECT_EQ(result.artworkURLs.contains("7"), c.listed);
        // An app ends in exactly one of the three groups, so it is unlisted when it is neither
        // failed nor listed.
        EXPECT_EQ(result.unlistedIDs, !c.failed && !c.listed ? QStringList{"7"} : QStringList{});
    }
}

TEST(AppIconLookup, TransportFailuresAreRetriedThenFail) {
    // Nothing listens on the port once the server has stopped: every connection is refused.
    orvtest::LocalHTTPServer stopped;
    stopped.start();
    stopped.server().stop();
    // Only this variable leads the lookup to the stopped server; the address stays readable after
    // the stop.
    orvtest::ScopedEnv env("ORVENNA_APPSTORE_BASE_URL", stopped.url().toString().toUtf8());
    RecordedTransport recorded;
    // App 1 also has the storefront "gb" and app 2 has none, so a refused "us" is followed by one
    // more round for app 1 alone.
    const auto result = AppIconLookup::lookUpArtwork({"1", "2"}, {{"1", {"gb"}}}, recorded.transport());
    EXPECT_EQ(result.failedIDs, (QStringList{"1", "2"}));
    // Two attempts' pauses in "us", the spacing before "gb", its two pauses.
    EXPECT_EQ(recorded.pauses, (QList<int>{2000, 8000, 120, 2000, 8000}));
}

TEST(AppIconLookup, ReadingAnAnswer) {
    // Three apps are asked for, so an entry for any other id has to be dropped.
    const auto parse = [](const char* json) {
        return AppIconLookup::parseArtworkResponse(json, {"1", "2", "3"});
    };
    // These answers are refused as a whole: no object at the top, "results" that is no array, and
    // an array with an element that is no object.
    EXPECT_FALSE(parse("[]"));
    EXPECT_FALSE(parse("{\"results\": {}}"));
    EXPECT_FALSE(parse("{\"results\": [1]}"));
    // Here the frame is sound, so an entry that cannot be used is skipped and the others still
    // count. App 2 shows that a smaller artwork is taken when the larger ones are absent.
    const auto urls = parse(R"({"results": [
        {"trackId": 1, "artworkUrl512": 5, "artworkUrl100": "https://a/100.png"},
        {"trackId": 2, "artworkUrl60": "https://a/60.png"},
        {"trackId": "3", "artworkUrl512": "https://a/3.png"},
        {"trackId": 9, "artworkUrl512": "https://a/9.png"},
        {"artworkUrl512": "https://a/none.png"}]})");
    ASSERT_TRUE(urls);
    // App 1: the first key present is not text, so no address at all; 3's id is text, 9 was not asked.
    EXPECT_EQ(*urls, (AppIconLookup::ArtworkURLs{{"2", "https://a/60.png"}}));
}

// ---- the service ----

namespace {

// Joins a real data folder with the fake App Store and a clock that moves only when a test sets
// it. The account is added first, since the apps that track adds refer to its id.
class AppIconServiceTest : public orvtest::DataStoreFixture {
protected:
    AppIconServiceTest() {
        account = orvtest::makeAccount("Team");
        app().addAccount(account);
    }
    // Connects before the service is handed to the test, so no change it announces can be missed.
    std::unique_ptr<AppIconService> observed(std::unique_ptr<AppIconService> service) {
        QObject::connect(service.get(), &AppIconService::iconDidChange, &context,
                         [this](const QString& appID) { iconChanges << appID; });
        return service;
    }

    std::unique_ptr<AppIconService> makeService() {
        AppIconService::Environment env;
        // Pauses end at once, so retries and spacing do not slow the tests down.
        env.pause = [](int) { return true; };
        // The service reads the clock through `this` each time, so assigning `clock` moves time
        // for a service that already exists.
        env.clock = [this] { return clock; };
        return observed(std::make_unique<AppIconService>(app(), env));
    }
    // Returns the app as the store holds it after the insert, not the value that was passed in.
    orv::TrackedApp track(const char* id) {
        app().addApp(orvtest::makeApp(id, account.id));
        return *app().app(id);
    }
    // Runs a refresh and waits, with the event loop turning, until its completion has come. The
    // assertion ends only this helper, so a test goes on after a timeout with the failure already
    // recorded.
    void refresh(AppIconService& service, const QList<orv::TrackedApp>& apps) {
        bool done = false;
        service.refresh(apps, [&] { done = true; });
        ASSERT_TRUE(orvtest::waitUntil([&] { return done; }));
    }
    QString iconPath(const QString& id) const { return path("icons/" + id + ".png"); }

    FakeAppStore store;
    orv::Account account;
    QStringList iconChanges;
    QDateTime clock{QDate(2026, 5, 1), QTime(8, 0), Qt::UTC};
};

}  // namespace

// Follows one icon from the listing to the file, the saved address, the signal and the cache, and
// then checks when a second refresh downloads again.
TEST_F(AppIconServiceTest, DownloadsWritesAndAnnouncesAnIcon) {
    auto service = makeService();
    const QByteArray png = pngOf(64, 64);
    store.serve("a.png", png);
    store.listArtwork("us", "123", "a.png");
    const orv::TrackedApp tracked = track("123");

    refresh(*service, {tracked});
    EXPECT_EQ(orvtest::readFile(iconPath("123")), png);
    // The address is saved with the app. The next refresh compares it with the listing to decide
    // whether a download is needed.
    EXPECT_EQ(app().app("123")->iconSourceURL, store.artworkURL("a.png"));
    EXPECT_EQ(iconChanges, QStringList{"123"});
    EXPECT_EQ(service->icon("123").size(), QSize(64, 64));
    EXPECT_FALSE(service->isInFlight("123"));
    EXPECT_EQ(service->lastLookup("123"), clock);

    // The same address with the file in place: looked up, not downloaded.
    refresh(*service, {*app().app("123")});
    // The count stays at 1, because both conditions for skipping hold: the address is unchanged
    // and the file is there.
    EXPECT_EQ(store.artworkRequests(), 1);
    // The file is gone: downloaded again.
    QFile::remove(iconPath("123"));
    // The saved address still matches, so it is the missing file alone that causes this download.
    refresh(*service, {*app().app("123")});
    EXPECT_EQ(store.artworkRequests(), 2);
    EXPECT_EQ(orvtest::readFile(iconPath("123")), png);
}

TEST_F(AppIconServiceTest, NothingToDoForTheDemoApp) {
    auto service = makeService();
    orv::TrackedApp demo = orvtest::makeApp(orv::DemoData::appID.data(), account.id);
    demo.isDemo = true;
    // The helper waits for the completion, so this also shows that it runs when there is nothing
    // to look up.
    refresh(*service, {demo});
    EXPECT_TRUE(store.lookups().isEmpty());
    EXPECT_FALSE(log().contains("Icons:"));
}

// What the service refuses to take as an icon; each leaves the file, the address and the cache alone.
TEST_F(AppIconServiceTest, ArtworkItWillNotTake) {
    // `requested` tells whether the artwork address was fetched at all. The first two are refused
    // by their address alone, the others only once the answer is there.
    struct Case {
        const char* name;
        QString address;
        QByteArray body;
        int status;
        bool requested;
    };
    const QByteArray png = pngOf(32, 32);
    // One byte over the limit: 5 * 1024 * 1024 + 1 is 5242881 bytes.
    const QByteArray huge = QByteArray(5 * 1024 * 1024 + 1, 'x');
    const Case cases[] = {
        {"plain http to another host", "http://example.com/x.png", png, 200, false},
        {"a file address", "file:///etc/hostname", png, 200, false},
        {"not a 200", store.artworkURL("gone.png"), png, 410, true},
        {"not an image", store.artworkURL("text.png"), "hello", 200, true},
        {"over 5 MB", store.artworkURL("huge.png"), huge, 200, true},
    };
    int id = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case starts with an empty cache, and the ids run from 501 to 505,
        // so no icon can come from an earlier case.
        auto service = makeService();
        const QString appID = QString::number(++id);
        store.list("us", appID, QJsonObject{{"artworkUrl512", c.address}});
        // Serves the body under the last part of the address, such as "gone.png". For the two
        // refused addresses it is set up but never fetched.
        store.serve(QUrl(c.address).fileName().toStdString(), c.body, c.status);
        // The store is shared by all cases, so the requests are counted as a difference.
        const int before = store.artworkRequests();
        refresh(*service, {track(appID.toLatin1().constData())});
        EXPECT_EQ(store.artworkRequests() - before, c.requested ? 1 : 0);
        EXPECT_FALSE(QFile::exists(iconPath(appID)));
        // With no address saved, a later refresh does not take the icon for one it already has.
        EXPECT_FALSE(app().app(appID)->iconSourceURL);
        EXPECT_TRUE(service->icon(appID).isNull());
        EXPECT_TRUE(iconChanges.isEmpty());
    }
}

// A write that fails keeps the old address, so the next launch downloads again.
TEST_F(AppIconServiceTest, AFailedWriteKeepsTheAddress) {
    auto service = makeService();
    store.serve("new.png", pngOf(16, 16));
    store.listArtwork("us", "77", "new.png");
    orv::TrackedApp tracked = track("77");
    // The app begins with another address than the listing's, so the refresh has a reason to
    // download.
    tracked.iconSourceURL = "https://old.example/old.png";
    app().updateApp(tracked);
    orvtest::TempDir outside;
    // The icon's path is a symlink to a file outside the data folder that does not exist yet.
    // Writing through the link would create that file, so its absence below shows that the link
    // was not followed.
    ASSERT_TRUE(QFile::link(outside.file("planted.png"), iconPath("77")));

    refresh(*service, {tracked});
    EXPECT_FALSE(QFile::exists(outside.file("planted.png")));
    // Saving the new address here would make it match the listing at the next launch, while the
    // icon file was never written.
    EXPECT_EQ(app().app("77")->iconSourceURL, "https://old.example/old.png");
    // Shown for this run all the same.
    EXPECT_EQ(iconChanges, QStringList{"77"});
    EXPECT_FALSE(service->icon("77").isNull());
}

// Failed and unlisted apps are logged apart: app 11 gets a 404 in place of an answer, app 12 a
// proper answer without an entry.
TEST_F(AppIconServiceTest, LogsUnlistedAndFailedApps) {
    auto service = makeService();
    // One scripted answer is enough, since a 404 is not retried. It is used up by app 11, so app
    // 12 gets the normal, empty list.
    store.script("us", 404);
    refresh(*service, {track("11")});
    EXPECT_TRUE(log().contains("Icons: lookup failed for 1 app(s)"));
    refresh(*service, {track("12")});
    EXPECT_TRUE(log().contains("Icons: no App Store listing for " + orv::AppLog::reference("app", "12")));
}

// An app with data but no icon is looked up again 900 seconds after its last lookup, not sooner.
TEST_F(AppIconServiceTest, DeferredLookupWaitsForItsTime) {
    auto service = makeService();
    const orv::TrackedApp tracked = track("31");
    // The store lists nothing for app 31, so it stays without an icon, but the time of this lookup
    // is kept and starts the wait.
    refresh(*service, {tracked});
    const QDateTime first = clock;
    ASSERT_EQ(store.lookups().size(), 1);

    clock = first.addSecs(100);
    // Announces new data 100 seconds after the lookup. That is too soon, so the app is put off to
    // second 900 and no request goes out.
    app().postMetricsDidChange("31");
    orvtest::drainEvents();
    EXPECT_EQ(store.lookups().size(), 1);
    EXPECT_EQ(service->deferredIDs(), QSet<QString>{"31"});
    EXPECT_EQ(service->deferredWakeUp(), first.addSecs(900));
    clock = first.addSecs(400);
    app().postMetricsDidChange("31");
    // Another announcement at second 400 does not push the wake-up back: it is counted from the
    // last lookup, not from the latest announcement.
    EXPECT_EQ(service->deferredWakeUp(), first.addSecs(900));

    // The wake-up, once the time has come: looked up again.
    clock = first.addSecs(900);
    // Called directly, because only the fixture's clock has moved and a real timer would still
    // have its full time to wait.
    service->scheduleDeferredLookups();
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return store.lookups().size() == 2 && !service->isInFlight("31"); }));
    EXPECT_EQ(service->lastLookup("31"), clock);
    EXPECT_FALSE(service->deferredWakeUp());

    // Apps with an icon file, and the demo app, are not deferred; an app never looked up goes at once.
    orvtest::writeFile(iconPath("31"), pngOf(8, 8));
    orv::TrackedApp demo = orvtest::makeApp(orv::DemoData::appID.data(), account.id);
    demo.isDemo = true;
    app().addApp(demo);
    track("32");
    // Posted without an app, so all tracked apps are considered: 31 now has a file, 999 is not
    // involved, the demo app is left out, and 32 has no earlier lookup to wait for.
    center.post(orv::NotificationName::dataStoreMetricsDidChange);
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return store.lookups().size() == 3 && !service->isInFlight("32"); }));
    EXPECT_EQ(store.lookups().last(), "us:32");
}

// The shape is checked on an image that is not square, and then the asset install, which writes an
// icon without any lookup.
TEST_F(AppIconServiceTest, RoundedIconsAndAssets) {
    QImage wide(512, 256, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    const QImage rounded = AppIconService::roundedIcon(wide);
    EXPECT_EQ(rounded.size(), QSize(256, 256));
    // Corner radius 57.6: the corner is cut, the middle of an edge is not.
    EXPECT_EQ(qAlpha(rounded.pixel(4, 4)), 0);
    EXPECT_EQ(qAlpha(rounded.pixel(30, 30)), 255);
    EXPECT_EQ(qAlpha(rounded.pixel(128, 0)), 255);
    EXPECT_TRUE(AppIconService::roundedIcon(QImage()).isNull());

    auto service = makeService();
    // An unknown asset is refused, and so is a name or an app id with a path in it, as both end up
    // in file paths. None of the three announces a change.
    EXPECT_FALSE(service->installIconAsset("NoSuchAsset", "40"));
    EXPECT_FALSE(service->installIconAsset("../LevenryDemoIcon", "40"));
    EXPECT_FALSE(service->installIconAsset("LevenryDemoIcon", "../40"));
    EXPECT_TRUE(iconChanges.isEmpty());
    ASSERT_TRUE(service->installIconAsset("LevenryDemoIcon", "40"));
    EXPECT_EQ(QImage(iconPath("40")).size(), QSize(256, 256));
    EXPECT_EQ(iconChanges, QStringList{"40"});
}

// The owner goes while a lookup hangs: it cancels the transfer and waits, and nothing calls back.
TEST_F(AppIconServiceTest, DestroyedWhileALookupHangs) {
    orvtest::LocalHTTPServer hanging;
    // Holds the request open without answering, so the lookup is still under way when the service
    // is destroyed.
    hanging.server().Get("/lookup",
                         [&](const httplib::Request&, httplib::Response&) { hanging.holdUntilReleased(); });
    hanging.start();
    // Takes the place of the address that the fixture's own store has set, and gives it back at
    // the end of the test.
    orvtest::ScopedEnv env("ORVENNA_APPSTORE_BASE_URL", hanging.url().toString().toUtf8());
    AppIconService::Environment defaults;
    defaults.clock = [this] { return clock; };
    auto service = observed(std::make_unique<AppIconService>(app(), defaults));
    bool called = false;
    service->refresh({track("90")}, [&] { called = true; });
    // Waits until the request has reached the server. Destroying the service sooner might find no
    // transfer to cancel.
    ASSERT_TRUE(orvtest::waitUntil([&] { return hanging.holding() == 1; }));
    // The server is still holding the request, so this returns promptly only if the transfer is
    // cancelled and its answer not awaited.
    service.reset();
    // A completion already posted to the event loop would run here, which is why `called` is
    // checked only afterwards.
    orvtest::drainEvents();
    EXPECT_FALSE(called);
}
