/*
 * Plays App Store Connect's screenshot sets and uploads from memory, and builds the JSON documents
 * such answers consist of. A screenshot is reserved with a POST that hands out upload URLs, filled
 * by a PUT for each part, committed by a PATCH that checks the MD5, and then moved through
 * processing by reads. One mutex guards the state, which copies of the object share; answer()
 * takes it and answerLocked() works under it, giving it up only while a held part waits for
 * release().
 */
#include "support/StandInScreenshots.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <optional>
#include <tuple>

namespace orvtest {

// An empty checksum or file name and a negative size stand for unknown and are left out; a size of
// 0 is sent. The image is given only once the state is COMPLETE, so a reader sees no image of a
// screenshot still in processing.
QJsonObject screenshotResource(const Remote& r) {
    QJsonArray errors;
    for (const QString& e : r.errors) errors.append(QJsonObject{{"code", "E"}, {"description", e}});
    QJsonObject attributes{{"assetDeliveryState", QJsonObject{{"state", r.state}, {"errors", errors}}}};
    if (!r.checksum.isEmpty()) attributes.insert("sourceFileChecksum", r.checksum);
    if (!r.fileName.isEmpty()) attributes.insert("fileName", r.fileName);
    if (r.fileSize >= 0) attributes.insert("fileSize", double(r.fileSize));
    if (r.state == "COMPLETE" && !r.templateURL.isEmpty())
        attributes.insert(
            "imageAsset",
            QJsonObject{{"templateUrl", r.templateURL}, {"width", r.width}, {"height", r.height}});
    return QJsonObject{{"type", "appScreenshots"}, {"id", r.id}, {"attributes", attributes}};
}

// Follows JSON:API: a set names its screenshots by type and id, in order, and their attributes
// stand in "included". Two sets with two and one screenshots give two entries in "data" and three
// in "included".
QJsonObject screenshotSetsDocument(const QList<RemoteSet>& sets) {
    QJsonArray data, included;
    for (const RemoteSet& set : sets) {
        QJsonArray related;
        for (const Remote& r : set.screenshots) {
            related.append(QJsonObject{{"type", "appScreenshots"}, {"id", r.id}});
            included.append(screenshotResource(r));
        }
        data.append(
            QJsonObject{{"type", "appScreenshotSets"},
                        {"id", set.id},
                        {"attributes", QJsonObject{{"screenshotDisplayType", set.displayType}}},
                        {"relationships", QJsonObject{{"appScreenshots", QJsonObject{{"data", related}}}}}});
    }
    return QJsonObject{{"data", data}, {"included", included}};
}

// An empty set id means that there is no set at all, and `shots` is then ignored; a set without
// screenshots needs an id and an empty list.
QJsonObject setsAnswer(const QString& setID, const QList<Remote>& shots) {
    if (setID.isEmpty()) return screenshotSetsDocument({});
    return screenshotSetsDocument({{setID, "APP_IPHONE_67", shots}});
}

// Offset and length name the bytes of the file that this one request has to carry.
QJsonObject uploadOperation(const QString& url, qint64 offset, qint64 length) {
    return QJsonObject{
        {"method", "PUT"},
        {"url", url},
        {"offset", double(offset)},
        {"length", double(length)},
        {"requestHeaders", QJsonArray{QJsonObject{{"name", "Content-Type"}, {"value", "image/png"}}}}};
}

QJsonObject reservationDocument(const QString& id, const QJsonArray& operations) {
    return QJsonObject{{"data", QJsonObject{{"type", "appScreenshots"},
                                            {"id", id},
                                            {"attributes", QJsonObject{{"uploadOperations", operations}}}}}};
}

// Keeps the order of the request's body, which is the order being asked for. A body without "data"
// gives an empty list.
QStringList reorderedIDs(const FakeASCServer::Request& request) {
    QStringList ids;
    for (const QJsonValue& v : request.json().value("data").toArray())
        ids << v.toObject().value("id").toString();
    return ids;
}

namespace {

FakeASCServer::Answer notFound() {
    return FakeASCServer::error(404, "NOT_FOUND", "Not found", "No such resource.");
}

// A PNG's pixel size from its header; none for other bytes.
std::optional<std::pair<int, int>> pngSize(const QByteArray& bytes) {
    // Eight bytes of signature, then the header chunk's length and type, put the width at byte 16
    // and the height at 20, so 24 bytes are needed.
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n")) return std::nullopt;
    // PNG numbers are big-endian: 00 00 05 0A is 5 * 256 + 10 = 1290. Without the casts a byte
    // above 7F could be negative and spoil the others.
    const auto word = [&](int at) {
        return int((uchar(bytes[at]) << 24) | (uchar(bytes[at + 1]) << 16) | (uchar(bytes[at + 2]) << 8) |
                   uchar(bytes[at + 3]));
    };
    return std::pair{word(16), word(20)};
}

// A link missing anywhere along the way gives an empty string, not an error.
QString relatedID(const QJsonObject& data, const char* relationship) {
    return data["relationships"].toObject()[relationship].toObject()["data"].toObject()["id"].toString();
}

}  // namespace

StandInScreenshots::StandInScreenshots(const QJsonObject& listing, Options options)
    : m_state(std::make_shared<State>()) {
    m_state->options = options;
    for (const QJsonValue& version : listing["versions"].toArray())
        for (const QJsonValue& value : version.toObject()["localizations"].toArray()) {
            const QJsonObject localization = value.toObject();
            const QString localizationID = localization["id"].toString();
            // Kept for localisations without sets too, since requests are checked against this map
            // before a set is listed or created.
            m_state->locales.insert(localizationID, localization["locale"].toString());
            for (const QJsonValue& setValue : localization["screenshotSets"].toArray()) {
                const QJsonObject set = setValue.toObject();
                Set made{set["id"].toString(), localizationID, set["displayType"].toString(), {}};
                for (const QJsonValue& shotValue : set["screenshots"].toArray()) {
                    const QJsonObject shot = shotValue.toObject();
                    Shot kept;
                    // A screenshot in the listing counts as COMPLETE unless it gives a state.
                    kept.remote = {shot["id"].toString(),
                                   shot["checksum"].toString(),
                                   shot["state"].toString("COMPLETE"),
                                   {},
                                   shot["fileName"].toString()};
                    kept.setID = made.id;
                    // Keeps it out of the open reservations and makes further parts or a second
                    // commit for it be refused.
                    kept.committed = true;
                    // The screenshots of all sets share this one map, so their ids must differ
                    // across sets; a set's own list holds only the ids, in order.
                    m_state->shots.insert(kept.remote.id, kept);
                    made.order.append(kept.remote.id);
                }
                m_state->sets.append(made);
            }
        }
}

void StandInScreenshots::serve(FakeASCServer& server) {
    {
        // The base URL has to be known before the responder is in place, since upload and image
        // URLs are built from it.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->baseURL = server.baseURL().toString();
    }
    // The copy shares the state, so the responder keeps working after this object is gone.
    StandInScreenshots self = *this;
    server.setResponder(
        [self](const FakeASCServer::Request& request) mutable { return self.answer(request); });
}

// Adds to the file's queue, from which each arriving part takes one entry. Two times 500 and then
// once 0 make two parts fail with 500 and the third lose its connection. `file` is written as
// fileOf() writes it, such as "en-US/home.png".
void StandInScreenshots::failPart(const QString& file, int status, int times) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (int i = 0; i < times; ++i) m_state->partFaults[file].append(status);
}

void StandInScreenshots::holdPart(const QString& file) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->heldFiles.insert(file);
}

// Clearing the files lets later parts through; raising the count is what frees those already
// waiting. A file held again afterwards stops only parts that arrive after that.
void StandInScreenshots::release() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->heldFiles.clear();
    ++m_state->released_;
    m_state->released.notify_all();
}

// The number of parts waiting at this moment, so a test can tell that an upload has reached the
// hold.
int StandInScreenshots::held() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->held;
}

QJsonObject StandInScreenshots::state() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    QJsonArray sets, open;
    for (const Set& set : m_state->sets) {
        QJsonArray shots;
        for (const QString& id : set.order) {
            // value() gives a default for an unknown id, where operator[] would add an entry.
            const Shot shot = m_state->shots.value(id);
            shots.append(QJsonObject{{"id", id},
                                     {"fileName", shot.remote.fileName},
                                     {"checksum", shot.remote.checksum},
                                     {"state", shot.remote.state}});
        }
        sets.append(QJsonObject{{"id", set.id},
                                {"locale", m_state->locales.value(set.localizationID)},
                                {"displayType", set.displayType},
                                {"screenshots", shots}});
    }
    for (const Shot& shot : m_state->shots)
        if (!shot.committed) open.append(shot.remote.id);
    return QJsonObject{{"sets", sets}, {"openReservations", open}};
}

// The caller must hold the mutex. The pointer leads into the shared list, so it must not be kept
// past the lock or past adding a set. Answers nullptr for an unknown id.
StandInScreenshots::Set* StandInScreenshots::setOf(const QString& id) {
    for (Set& set : m_state->sets)
        if (set.id == id) return &set;
    return nullptr;
}

// The key of the held files and part faults, as "locale/file name". The caller must hold the
// mutex.
QString StandInScreenshots::fileOf(const Shot& shot) {
    const Set* set = setOf(shot.setID);
    return (set ? m_state->locales.value(set->localizationID) : QString()) + u'/' + shot.remote.fileName;
}

std::optional<FakeASCServer::Answer> StandInScreenshots::answer(const FakeASCServer::Request& request) {
    // These two come before the lock because state() and release() take the mutex themselves and
    // would block on it here.
    if (request.method == "GET" && request.path == "/stand-in/screenshots")
        return FakeASCServer::json(200, state());
    if (request.method == "POST" && request.path == "/stand-in/release") {
        release();
        return FakeASCServer::empty(204);
    }
    // A unique_lock, since waiting for a release has to unlock and relock it.
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return answerLocked(request, lock);
}

std::optional<FakeASCServer::Answer> StandInScreenshots::answerLocked(const FakeASCServer::Request& request,
                                                                      std::unique_lock<std::mutex>& lock) {
    State& state = *m_state;
    const QString path = QString::fromStdString(request.path);
    const std::string& method = request.method;
    QRegularExpressionMatch match;
    // The pattern must fit the whole path. The captures stay in `match` until the next call
    // overwrites them, so they are read before another pattern is tried.
    const auto matches = [&](const char* pattern) {
        match = QRegularExpression(QString("^") + pattern + "$").match(path);
        return match.hasMatch();
    };
    // Each read, alone or in its set, takes a committed screenshot one step through processing.
    const auto remoteOf = [&](const QString& id) {
        // The id must be a known one, as operator[] would add it. With processingReads 3 the
        // commit's answer and the next two reads say UPLOAD_COMPLETE, and the third read brings
        // readsLeft to 0 and says COMPLETE.
        Shot& shot = state.shots[id];
        if (shot.remote.state == "UPLOAD_COMPLETE" && --shot.readsLeft <= 0) shot.remote.state = "COMPLETE";
        return shot.remote;
    };
    const auto setDocument = [&](const Set& set) {
        RemoteSet remote{set.id, set.displayType, {}};
        for (const QString& id : set.order) remote.screenshots.append(remoteOf(id));
        return remote;
    };

    if (method == "GET" && matches("/v1/appStoreVersionLocalizations/([^/]+)/appScreenshotSets")) {
        // An unknown localisation is left unanswered here, while a known one without sets gets an
        // empty list.
        if (!state.locales.contains(match.captured(1))) return std::nullopt;
        QList<RemoteSet> sets;
        for (const Set& set : state.sets)
            if (set.localizationID == match.captured(1)) sets.append(setDocument(set));
        return FakeASCServer::json(200, screenshotSetsDocument(sets));
    }
    if (method == "POST" && path == "/v1/appScreenshotSets") {
        const QJsonObject data = request.json()["data"].toObject();
        const QString localizationID = relatedID(data, "appStoreVersionLocalization");
        const QString displayType = data["attributes"].toObject()["screenshotDisplayType"].toString();
        if (!state.locales.contains(localizationID)) return notFound();
        // A localisation has at most one set made here for a display type; asking again is a
        // conflict.
        for (const Set& set : state.sets)
            if (set.localizationID == localizationID && set.displayType == displayType)
                return FakeASCServer::error(409, "ENTITY_ERROR.RELATIONSHIP.INVALID", "Set exists");
        // Sets and screenshots draw on the same counter, so after set-1 the next screenshot is
        // shot-2.
        const Set made{QString("set-%1").arg(state.nextID++), localizationID, displayType, {}};
        state.sets.append(made);
        return FakeASCServer::json(201,
                                   QJsonObject{{"data", QJsonObject{{"type", "appScreenshotSets"},
                                                                    {"id", made.id},
                                                                    {"attributes", data["attributes"]}}}});
    }
    if (method == "PATCH" && matches("/v1/appScreenshotSets/([^/]+)/relationships/appScreenshots")) {
        Set* set = setOf(match.captured(1));
        if (!set) return notFound();
        const QStringList ids = reorderedIDs(request);
        // All ids are checked before anything changes, so a refused request leaves the order as it
        // was.
        for (const QString& id : ids)
            if (!set->order.contains(id))
                return FakeASCServer::error(409, "ENTITY_ERROR.RELATIONSHIP.INVALID", "Not in the set", id);
        // Screenshots the request doesn't name follow the named ones in their old order: a, b, c
        // with a request for c alone becomes c, a, b.
        QStringList order = ids;
        for (const QString& id : set->order)
            if (!ids.contains(id)) order.append(id);
        set->order = order;
        return FakeASCServer::empty(204);
    }
    if (method == "POST" && path == "/v1/appScreenshots") {
        const QJsonObject data = request.json()["data"].toObject();
        Set* set = setOf(relatedID(data, "appScreenshotSet"));
        if (!set) return notFound();
        const QJsonObject attributes = data["attributes"].toObject();
        Shot shot;
        shot.remote = {QString("shot-%1").arg(state.nextID++),
                       {},
                       "AWAITING_UPLOAD",
                       {},
                       attributes["fileName"].toString(),
                       qint64(attributes["fileSize"].toDouble())};
        shot.setID = set->id;
        QJsonArray operations;
        const qint64 size = shot.remote.fileSize;
        // Cuts the file into parts of partSize, the last one shorter: 10 bytes in parts of 4 give
        // offsets 0, 4 and 8 with lengths 4, 4 and 2. The number in each URL is the part's index,
        // taken before the part is added to the list. partSize must be above 0 for the loop to
        // end; an empty file gets no parts.
        for (qint64 offset = 0; offset < size; offset += state.options.partSize) {
            const qint64 length = std::min(state.options.partSize, size - offset);
            operations.append(uploadOperation(
                state.baseURL + QString("/upload/%1/%2").arg(shot.remote.id).arg(shot.parts.size()), offset,
                length));
            shot.parts.append({offset, length});
        }
        // The set lists the screenshot from the reservation on, before any byte has arrived.
        set->order.append(shot.remote.id);
        state.shots.insert(shot.remote.id, shot);
        return FakeASCServer::json(201, reservationDocument(shot.remote.id, operations));
    }
    if (method == "GET" && matches("/stand-in/images/([^/]+)/.*")) {
        const auto shot = state.shots.constFind(match.captured(1));
        // Only PNGs committed here have bytes to give; screenshots that came with the listing have
        // none. The size asked for in the path is ignored and the whole image is sent.
        if (shot == state.shots.cend() || shot->image.isEmpty()) return notFound();
        return FakeASCServer::bytes(200, shot->image, "image/png");
    }
    if (method == "PUT" && matches("/upload/([^/]+)/([0-9]+)")) {
        const QString id = match.captured(1);
        const int n = match.captured(2).toInt();
        // contains() has to come first, since operator[] would create the missing screenshot.
        // Valid indexes run from 0 to one below the number of parts.
        if (!state.shots.contains(id) || state.shots[id].committed || n >= state.shots[id].parts.size())
            return notFound();
        const QString file = fileOf(state.shots[id]);
        if (state.heldFiles.contains(file)) {
            ++state.held;
            // Waiting for the count to change, not for the file to leave the held ones, ignores
            // spurious wakeups and can't miss a release. The mutex is free during the wait, so
            // other requests are still answered, the one that releases included.
            const int releases = state.released_;
            state.released.wait(lock, [&] { return state.released_ != releases; });
            --state.held;
        }
        // Looked up after the wait, so a fault queued while the part was held still hits it.
        QList<int>& faults = state.partFaults[file];
        if (!faults.isEmpty()) {
            const int status = faults.takeFirst();
            return status == 0 ? FakeASCServer::dropped() : FakeASCServer::error(status);
        }
        // The reservation may have gone while the part waited.
        if (!state.shots.contains(id)) return notFound();
        // Fetched only now, because a reference taken before the wait could have been invalidated
        // by other requests.
        Shot& shot = state.shots[id];
        if (qint64(request.body.size()) != shot.parts[n].second)
            return FakeASCServer::error(400, "PARAMETER_ERROR.INVALID", "Wrong length");
        // Stored by index, so a part sent again replaces the first and isn't counted twice.
        shot.received.insert(n, QByteArray::fromStdString(request.body));
        return FakeASCServer::empty(200);
    }
    if (matches("/v1/appScreenshots/([^/]+)")) {
        const QString id = match.captured(1);
        if (!state.shots.contains(id)) return notFound();
        Shot& shot = state.shots[id];
        if (method == "GET")
            return FakeASCServer::json(200, QJsonObject{{"data", screenshotResource(remoteOf(id))}});
        if (method == "DELETE") {
            // The id leaves both the set's order and the map, so state() lists no screenshot that
            // is gone. A part still held for it gets a 404 once released.
            if (Set* set = setOf(shot.setID)) set->order.removeAll(id);
            state.shots.remove(id);
            return FakeASCServer::empty(204);
        }
        if (method == "PATCH") {
            const QJsonObject attributes = request.json()["data"].toObject()["attributes"].toObject();
            if (!attributes["uploaded"].toBool() || shot.committed)
                return FakeASCServer::error(409, "STATE_ERROR", "Not awaiting an upload");
            // Each index below the number of parts is stored once at most, so equal counts mean
            // that none is missing.
            if (shot.received.size() != shot.parts.size())
                return FakeASCServer::error(409, "STATE_ERROR", "Parts missing");
            QByteArray bytes;
            for (const QByteArray& part : shot.received) bytes += part;
            // Set before the checksum is compared: a mismatch ends in FAILED for good, and a
            // second commit gets a 409. The client has to reserve a new screenshot.
            shot.committed = true;
            shot.remote.checksum = attributes["sourceFileChecksum"].toString();
            const QString md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
            if (shot.remote.checksum.compare(md5, Qt::CaseInsensitive) != 0) {
                shot.remote.state = "FAILED";
                shot.remote.errors = {"The checksum does not match the file."};
            } else {
                // Bytes that aren't a PNG still complete, but without an image.
                if (const auto size = pngSize(bytes)) {
                    shot.image = bytes;
                    shot.remote.templateURL = state.baseURL + "/stand-in/images/" + id + "/{w}x{h}bb.{f}";
                    std::tie(shot.remote.width, shot.remote.height) = *size;
                }
                shot.remote.state = "UPLOAD_COMPLETE";
                shot.readsLeft = state.options.processingReads;
                // With no processing reads asked for, the commit itself answers COMPLETE.
                if (shot.readsLeft <= 0) shot.remote.state = "COMPLETE";
            }
            // Built from the stored values and not through remoteOf(), so the commit's answer
            // doesn't use up a read.
            return FakeASCServer::json(200, QJsonObject{{"data", screenshotResource(shot.remote)}});
        }
    }
    return std::nullopt;
}

}  // namespace orvtest
