#pragma once
// The App Store Connect stand-in set up for screenshot uploads: answers for a localization's sets,
// reservations whose parts go to the stand-in itself, commits, delivery states and deletes, with a
// ScreenshotSync on the test client whose waits are recorded on an injected clock.
#include <gtest/gtest.h>

#include "Shared/Services/ASC/ASCClientFixture.h"
#include "app/Services/Screenshots/ScreenshotSync.h"
#include "platform/Digest.h"
#include "support/StandInScreenshots.h"
#include "support/TestSupport.h"

namespace orvtest {

class ScreenshotStandIn : public orvtest::ASCClientFixture {
protected:
    void SetUp() override {
        ASCClientFixture::SetUp();
        client->setRetryBaseDelay(0);
        orv::ScreenshotSync::Configuration configuration;
        configuration.clock = [this] { return monotonic; };
        configuration.sleeper = [this](double seconds, const qsw::CancelToken&) {
            syncWaits.push_back(seconds);
            monotonic += seconds;
        };
        sync = std::make_unique<orv::ScreenshotSync>(*client, account.id, configuration);
        server.onJSON("POST", "/v1/appScreenshotSets", 201,
                      QJsonObject{{"data", QJsonObject{{"type", "appScreenshotSets"}, {"id", "newset"}}}});
        server.on("PATCH", "/v1/appScreenshotSets/set/relationships/appScreenshots",
                  FakeASCServer::empty(204));
        server.on("PATCH", "/v1/appScreenshotSets/newset/relationships/appScreenshots",
                  FakeASCServer::empty(204));
    }

    // A file of `size` bytes whose content is its name repeated.
    orv::ScreenshotFile file(const QString& name, int size = 20) {
        QByteArray bytes;
        while (bytes.size() < size) bytes += name.toUtf8();
        bytes.truncate(size);
        orvtest::writeFile(dir.file(name), bytes);
        orv::ScreenshotFile f;
        f.relativePath = "en-US/" + name;
        f.pixelWidth = 1290;
        f.pixelHeight = 2796;
        f.byteCount = size;
        f.checksum = orv::Digest::hexOf(bytes, orv::Digest::Algorithm::md5);
        f.uploadPath = dir.file(name);
        return f;
    }

    static FakeASCServer::Answer reservation(const QString& id, const QJsonArray& operations) {
        return FakeASCServer::json(201, reservationDocument(id, operations));
    }

    // A reservation `id` whose parts cover the given [offset, length) ranges, each sent to /upload/<id>/<n>.
    void reserve(const QString& id, const QList<std::pair<qint64, qint64>>& parts,
                 const QString& state = "COMPLETE", const QStringList& errors = {}) {
        QJsonArray operations;
        for (int n = 0; n < parts.size(); ++n)
            operations.append(uploadOperation(server.nextLink(QString("/upload/%1/%2").arg(id).arg(n)),
                                              parts[n].first, parts[n].second));
        // The stand-in keeps answering with its last queued answer: a new group starts a new queue.
        if (std::exchange(newGroup, false))
            server.set("POST", "/v1/appScreenshots", reservation(id, operations));
        else
            server.on("POST", "/v1/appScreenshots", reservation(id, operations));
        for (int n = 0; n < parts.size(); ++n)
            server.on("PUT", QString("/upload/%1/%2").arg(id).arg(n).toStdString(),
                      FakeASCServer::empty(200));
        const std::string path = ("/v1/appScreenshots/" + id).toStdString();
        server.onJSON("PATCH", path, 200,
                      QJsonObject{{"data", screenshotResource({id, {}, "UPLOAD_COMPLETE"})}});
        server.onJSON("GET", path, 200,
                      QJsonObject{{"data", screenshotResource({id, "abc", state, errors})}});
        server.on("DELETE", path, FakeASCServer::empty(204));
    }

    void remoteSets(const QList<QJsonObject>& answers) {
        for (const QJsonObject& a : answers)
            server.onJSON("GET", "/v1/appStoreVersionLocalizations/L1/appScreenshotSets", 200, a);
    }

    orvtest::TempDir dir;
    bool newGroup = true;
    double monotonic = 100;
    std::vector<double> syncWaits;
    std::unique_ptr<orv::ScreenshotSync> sync;
};

}  // namespace orvtest
