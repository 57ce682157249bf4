#pragma once
// Screenshots for the App Store Connect stand-ins.
//
// The documents: a screenshot resource, a localization's sets with their screenshots included, a
// reservation with its upload operations. Suites that script FakeASCServer answer by hand use them,
// and so does StandInScreenshots.
//
// StandInScreenshots: the screenshot sets of a listing's version localizations as App Store Connect
// keeps them, served through FakeASCServer's responder. A reservation (POST /v1/appScreenshots) adds
// a screenshot "AWAITING_UPLOAD" to its set and hands out parts of partSize bytes, each a PUT to
// /upload/<id>/<n> on the same server; the commit (PATCH with "uploaded" and the MD5) needs every
// part and turns the screenshot "UPLOAD_COMPLETE" (or "FAILED" when the MD5 is not that of the bytes
// received), and it becomes "COMPLETE" after processingReads reads of it, alone or in its set; from
// then on it has an image asset whose address (GET /stand-in/images/<id>/...) answers the bytes
// received.
// Deletes, set creation and reorders change the sets. A part of a file ("<locale>/<file name>") can
// be made to answer a status a number of times, or to wait until release(). Two addresses serve the
// test side: GET /stand-in/screenshots answers state(), POST /stand-in/release calls release().
//
// Threads: thread-safe; a held part blocks only its own request, until release() (which must come
// before the server is destroyed).
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "support/FakeASCServer.h"

namespace orvtest {

// A screenshot as App Store Connect describes it. Its image asset is described only once it is
// "COMPLETE", as App Store Connect does, and only when it has an address.
struct Remote {
    QString id;
    QString checksum;
    QString state = "COMPLETE";
    QStringList errors = {};
    QString fileName = {};
    qint64 fileSize = -1;  // none when negative
    QString templateURL = {};
    int width = 0;
    int height = 0;
};

QJsonObject screenshotResource(const Remote& screenshot);

struct RemoteSet {
    QString id;
    QString displayType;
    QList<Remote> screenshots;
};

// {"data": [sets, each relating its screenshots in order], "included": [screenshots]}.
QJsonObject screenshotSetsDocument(const QList<RemoteSet>& sets);
// One "APP_IPHONE_67" set `setID` holding `shots`; no set when `setID` is empty.
QJsonObject setsAnswer(const QString& setID, const QList<Remote>& shots);
// A PUT of [offset, offset + length) to `url` with "Content-Type: image/png".
QJsonObject uploadOperation(const QString& url, qint64 offset, qint64 length);
QJsonObject reservationDocument(const QString& id, const QJsonArray& operations);
// The screenshot ids of a reorder's body, in order.
QStringList reorderedIDs(const FakeASCServer::Request& request);

class StandInScreenshots {
public:
    struct Options {
        int processingReads = 1;
        qint64 partSize = 1024 * 1024;
    };

    // The version localizations (id and locale) of `listing` (see StandInListing.h); a localization
    // may start with sets: "screenshotSets": [{"id", "displayType", "screenshots": [{"id", "fileName",
    // "checksum", "state"}]}].
    explicit StandInScreenshots(const QJsonObject& listing, Options options);
    explicit StandInScreenshots(const QJsonObject& listing) : StandInScreenshots(listing, Options()) {}

    // Answers the screenshot requests `server` has no script for.
    void serve(FakeASCServer& server);

    // The next `times` parts sent for `file` ("<locale>/<file name>") answer `status` (0: the
    // connection is dropped).
    void failPart(const QString& file, int status, int times);
    // Parts sent for `file` wait until release().
    void holdPart(const QString& file);
    void release();
    // How many parts wait now.
    int held() const;

    // {"sets": [{"id", "locale", "displayType", "screenshots": [{"id", "fileName", "checksum",
    //  "state"}]}], "openReservations": [ids of screenshots not committed yet]}.
    QJsonObject state() const;

    std::optional<FakeASCServer::Answer> answer(const FakeASCServer::Request& request);

private:
    struct Shot {
        Remote remote;
        QString setID;
        QList<std::pair<qint64, qint64>> parts;
        QMap<int, QByteArray> received;
        QByteArray image;
        bool committed = false;
        int readsLeft = 0;
    };
    struct Set {
        QString id;
        QString localizationID;
        QString displayType;
        QStringList order;
    };
    struct State {
        mutable std::mutex mutex;
        std::condition_variable released;
        QString baseURL;
        Options options;
        QMap<QString, QString> locales;  // localization id -> locale
        QList<Set> sets;
        QMap<QString, Shot> shots;
        QMap<QString, QList<int>> partFaults;  // file -> statuses still to answer
        QSet<QString> heldFiles;
        int held = 0;
        int released_ = 0;  // release() calls so far
        int nextID = 1;
    };

    Set* setOf(const QString& id);
    QString fileOf(const Shot& shot);
    std::optional<FakeASCServer::Answer> answerLocked(const FakeASCServer::Request& request,
                                                      std::unique_lock<std::mutex>& lock);

    std::shared_ptr<State> m_state;
};

}  // namespace orvtest
