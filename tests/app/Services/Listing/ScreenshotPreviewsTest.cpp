// Screenshot previews downloaded from a real local HTTP server into a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>

#include "Services/AppStore/AppStoreEndpoint.h"
#include "app/Services/Listing/ScreenshotPreviews.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

ListingScreenshot shot(const QString& id, std::optional<QString> fileName, const QString& path) {
    ListingScreenshot s;
    s.id = id;
    s.fileName = std::move(fileName);
    s.width = 100;
    s.height = 200;
    if (!path.isEmpty()) s.templateURL = path;
    return s;
}

}  // namespace

// In order, only those that downloaded; local names never taken from server text as a path; a second
// call reuses the files; a failed answer leaves nothing behind.
TEST(ScreenshotPreviews, DownloadsInOrderKeepsNamesSafeAndReusesFiles) {
    LocalHTTPServer server;
    server.server().Get(".*",
                        server.recording([](const httplib::Request& request, httplib::Response& response) {
                            if (request.path.find("missing") != std::string::npos) {
                                response.status = 404;
                                return;
                            }
                            response.set_content("PNG:" + request.path, "image/png");
                        }));
    server.start();
    // Plain http is accepted only from a loopback stand-in, as in the icon downloads.
    ScopedEnv base(AppStoreEndpoint::overrideVariable, server.url().toString().toUtf8());
    TempDir root;
    const QString folder = root.file("previews");
    const ScreenshotPreviews previews(folder);
    const QString image = server.url().toString() + "/img/{w}x{h}.{f}";

    const QList<ListingScreenshot> shots{
        shot("s1", QString("Home.Screen.jpeg"), image),
        shot("s2", QString("two.png"), QString()),  // no image address
        shot("s3", std::nullopt, image),
        shot("../s4", QString("../../escape.png"), image),
        shot("s5", QString("gone.png"), server.url().toString() + "/missing/{w}.{f}"),
    };
    const QList<std::pair<QString, QString>> found = previews.downloadAll(shots);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].first, "s1");
    EXPECT_EQ(found[0].second, folder + "/s1/Home.Screen.png");
    EXPECT_EQ(found[1].first, "s3");
    EXPECT_EQ(found[1].second, folder + "/s3/s3.png");
    EXPECT_EQ(found[2].first, "../s4");
    for (const auto& [id, file] : found) {
        EXPECT_TRUE(QFileInfo(file).canonicalFilePath().startsWith(QFileInfo(folder).canonicalFilePath()))
            << file.toStdString();
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    EXPECT_EQ(QFileInfo(found[2].second).fileName().size(), 32 + 4);
    QFile first(found[0].second);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "PNG:/img/100x200.png");  // the full-size PNG
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/s5"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/s2"));

    const size_t requests = server.requests().size();
    EXPECT_EQ(requests, 4u);
    EXPECT_EQ(previews.downloadAll({shots[0]}).size(), 1);
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_TRUE(previews.downloadAll({}).isEmpty());
}

// Only https leaves the machine: a plain http address of another host is never fetched.
TEST(ScreenshotPreviews, PlainHttpElsewhereIsRefused) {
    TempDir root;
    const ScreenshotPreviews previews(root.file("previews"));
    EXPECT_FALSE(previews.download(shot("s1", QString("a.png"), "http://example.com/{w}x{h}.{f}")));
    EXPECT_FALSE(QFileInfo::exists(root.file("previews")));
}

// A link planted where a preview goes (at the file's name or at its screenshot's folder) is refused:
// nothing is written through it and nothing outside the preview folder is handed out as a preview.
TEST(ScreenshotPreviews, APlantedLinkIsNeverWrittenThroughOrShown) {
    LocalHTTPServer server;
    server.server().Get(".*", server.recording([](const httplib::Request&, httplib::Response& response) {
        response.set_content("PNG", "image/png");
    }));
    server.start();
    ScopedEnv base(AppStoreEndpoint::overrideVariable, server.url().toString().toUtf8());
    const QString image = server.url().toString() + "/img/{w}x{h}.{f}";

    struct Case {
        const char* name;
        // Plants the link in `folder`, pointing into `outside`.
        std::function<void(const QString& folder, const QString& outside)> plant;
    } cases[] = {
        {"link to a missing file",
         [](const QString& folder, const QString& outside) {
             QDir().mkpath(folder + "/s1");
             ASSERT_TRUE(QFile::link(outside + "/victim.png", folder + "/s1/Home.png"));
         }},
        {"link to an existing file",
         [](const QString& folder, const QString& outside) {
             writeFile(outside + "/victim.png", "secret");
             QDir().mkpath(folder + "/s1");
             ASSERT_TRUE(QFile::link(outside + "/victim.png", folder + "/s1/Home.png"));
         }},
        {"link in place of the screenshot's folder",
         [](const QString& folder, const QString& outside) {
             writeFile(outside + "/Home.png", "secret");
             QDir().mkpath(folder);
             ASSERT_TRUE(QFile::link(outside, folder + "/s1"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const QString folder = root.file("previews");
        const QString outside = root.file("outside");
        QDir().mkpath(outside);
        ASSERT_NO_FATAL_FAILURE(c.plant(folder, outside));
        const QStringList before = QDir(outside).entryList(QDir::Files);
        QMap<QString, QByteArray> contents;
        for (const QString& name : before) contents.insert(name, readFile(outside + "/" + name));

        const ScreenshotPreviews previews(folder);
        EXPECT_EQ(previews.download(shot("s1", QString("Home.jpeg"), image)), std::nullopt);
        EXPECT_EQ(QDir(outside).entryList(QDir::Files), before);
        for (const QString& name : before) EXPECT_EQ(readFile(outside + "/" + name), contents.value(name));
    }
}
