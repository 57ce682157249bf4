/*
 * Keeps an app's listing as one JSON object and answers App Store Connect requests out of it.
 * serve() registers an answer for each path the listing has at that moment, and each answer builds
 * its body in answerFor() when the request arrives, so a GET after a PATCH shows the new text.
 * Copies of the object share one state behind a mutex, and the registered answers hold such
 * copies, which keeps the state alive after the original is gone. fault() puts other answers in
 * front of these.
 */
#include "support/StandInListing.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace orvtest {

namespace {

// Fields the entry lacks are left out, not sent as null. An entry with "locale" and "name", asked
// for locale, name and subtitle, gets just the first two as attributes; the id stays outside them.
QJsonObject resourceOf(const QString& type, const QJsonObject& entry, const QStringList& fields) {
    QJsonObject attributes;
    for (const QString& field : fields)
        if (entry.contains(field)) attributes.insert(field, entry[field]);
    return QJsonObject{{"type", type}, {"id", entry["id"]}, {"attributes", attributes}};
}

QJsonObject page(const QJsonArray& data) {
    return QJsonObject{{"data", data}};
}

}  // namespace

StandInListing::StandInListing(const QJsonObject& listing) : m_state(std::make_shared<State>()) {
    m_state->listing = listing;
}

// The fixed ids let a test write its paths in advance, such as /v1/appInfoLocalizations/ail-en.
// The two localisations need different ids because a PATCH looks them up by id alone, across both
// groups.
QJsonObject StandInListing::liveInOneVersion(const QString& appID, const QString& name,
                                             const QString& description) {
    const QJsonArray names{QJsonObject{{"id", "ail-en"}, {"locale", "en-US"}, {"name", name}}};
    const QJsonArray texts{QJsonObject{{"id", "vl-en"}, {"locale", "en-US"}, {"description", description}}};
    return QJsonObject{
        {"appID", appID},
        {"name", name},
        {"primaryLocale", "en-US"},
        {"appInfos", QJsonArray{QJsonObject{
                         {"id", "ai1"}, {"state", "READY_FOR_DISTRIBUTION"}, {"localizations", names}}}},
        {"versions", QJsonArray{QJsonObject{{"id", "v1"},
                                            {"versionString", "1.0"},
                                            {"state", "READY_FOR_SALE"},
                                            {"platform", "IOS"},
                                            {"localizations", texts}}}}};
}

// A file that can't be read, or that holds no JSON object, gives an empty listing, which the
// caller can test for with listing().isEmpty().
StandInListing StandInListing::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return StandInListing(QJsonObject());
    return StandInListing(QJsonDocument::fromJson(file.readAll()).object());
}

// Answers a copy, which later PATCHes don't change.
QJsonObject StandInListing::listing() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->listing;
}

// Replaces the observer set before. It is called with the mutex held, so it must not call
// listing() or onChange() on this listing: the mutex isn't recursive and the call would block
// forever.
void StandInListing::onChange(ChangeObserver observer) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->observer = std::move(observer);
}

QByteArray StandInListing::answerFor(const FakeASCServer::Request& request) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A reference into the shared state: the PATCH branch below changes the listing through it,
    // under the lock taken above.
    QJsonObject& listing = m_state->listing;
    const QString path = QString::fromStdString(request.path);
    const QString app = "/v1/apps/" + listing["appID"].toString();
    const auto document = [](const QJsonObject& object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    if (path == app) {
        const QJsonObject entry{
            {"id", listing["appID"]}, {"name", listing["name"]}, {"primaryLocale", listing["primaryLocale"]}};
        return document(QJsonObject{{"data", resourceOf("apps", entry, {"name", "primaryLocale"})}});
    }
    if (path == app + "/appInfos") {
        QJsonArray data;
        for (const auto& info : listing["appInfos"].toArray())
            data.append(resourceOf("appInfos", info.toObject(), {"state", "appStoreState"}));
        return document(page(data));
    }
    if (path == app + "/appStoreVersions") {
        QJsonArray data;
        for (const auto& version : listing["versions"].toArray()) {
            QJsonObject entry = version.toObject();
            const QJsonValue state = entry.value("state");
            // The listing's "state" goes out as appVersionState, so READY_FOR_SALE in the JSON
            // reads as appVersionState READY_FOR_SALE. A version without a state gets no such
            // attribute, since inserting an undefined value removes the key.
            entry.insert("appVersionState", state);
            data.append(
                resourceOf("appStoreVersions", entry,
                           {"versionString", "appVersionState", "appStoreState", "platform", "createdDate"}));
        }
        return document(page(data));
    }
    // Compares the whole path with prefix, id and suffix of each owner, as in "/v1/appInfos/" +
    // "ai1" + "/appInfoLocalizations". An owner without localisations answers an empty page;
    // nullopt means that no owner has this path.
    const auto localizations = [&](const char* group, const QString& prefix, const QString& suffix,
                                   const QString& type,
                                   const QStringList& fields) -> std::optional<QByteArray> {
        for (const auto& owner : listing[group].toArray())
            if (path == prefix + owner.toObject()["id"].toString() + suffix) {
                QJsonArray data;
                for (const auto& localization : owner.toObject()["localizations"].toArray())
                    data.append(resourceOf(type, localization.toObject(), fields));
                return document(page(data));
            }
        return std::nullopt;
    };
    if (request.method == "GET") {
        if (auto body = localizations("appInfos", "/v1/appInfos/", "/appInfoLocalizations",
                                      "appInfoLocalizations", {"locale", "name", "subtitle"}))
            return *body;
        if (auto body = localizations("versions", "/v1/appStoreVersions/", "/appStoreVersionLocalizations",
                                      "appStoreVersionLocalizations",
                                      {"locale", "description", "keywords", "promotionalText", "whatsNew"}))
            return *body;
    }
    if (request.method == "PATCH") {
        const QJsonObject data = request.json()["data"].toObject();
        // The id in the body picks the localisation; the one in the path isn't read.
        const QString id = data["id"].toString();
        const QJsonObject attributes = data["attributes"].toObject();
        for (const char* group : {"appInfos", "versions"}) {
            QJsonArray owners = listing[group].toArray();
            for (qsizetype o = 0; o < owners.size(); ++o) {
                QJsonObject owner = owners[o].toObject();
                QJsonArray list = owner["localizations"].toArray();
                for (qsizetype l = 0; l < list.size(); ++l) {
                    QJsonObject localization = list[l].toObject();
                    if (localization["id"].toString() != id) continue;
                    // Merges: attributes the request doesn't name keep their value.
                    for (auto it = attributes.begin(); it != attributes.end(); ++it)
                        localization.insert(it.key(), it.value());
                    // Qt's JSON values are copies, so the change has to be written back level by
                    // level, from the localisation to its list, the owner, the group and the
                    // listing. Leaving one out would lose the change.
                    list[l] = localization;
                    owner["localizations"] = list;
                    owners[o] = owner;
                    listing[group] = owners;
                    // Called under the lock, which keeps the calls in the order the changes were
                    // taken.
                    if (m_state->observer) m_state->observer(id, attributes);
                    return document(QJsonObject{{"data", localization}});
                }
            }
        }
    }
    return document(
        QJsonObject{{"errors", QJsonArray{QJsonObject{{"status", "404"}, {"code", "NOT_FOUND"}}}}});
}

// The arguments don't matter: the answer is worked out from the request itself, so the same one
// serves each path.
FakeASCServer::Answer StandInListing::stateAnswer(const std::string&, const std::string&) const {
    FakeASCServer::Answer answer;
    std::shared_ptr<State> state = m_state;
    StandInListing self = *this;
    answer.bodyFromRequest = [self](const FakeASCServer::Request& request) mutable {
        return self.answerFor(request);
    };
    return answer;
}

void StandInListing::serve(FakeASCServer& server) {
    // Works on a copy, so the mutex isn't held while the server is being set up.
    const QJsonObject listing = this->listing();
    const std::string app = "/v1/apps/" + listing["appID"].toString().toStdString();
    for (const std::string& path : {app, app + "/appInfos", app + "/appStoreVersions"})
        server.set("GET", path, stateAnswer("GET", path));
    for (const auto& info : listing["appInfos"].toArray()) {
        const std::string id = info.toObject()["id"].toString().toStdString();
        server.set("GET", "/v1/appInfos/" + id + "/appInfoLocalizations", stateAnswer("GET", id));
        for (const auto& localization : info.toObject()["localizations"].toArray())
            server.set("PATCH",
                       "/v1/appInfoLocalizations/" + localization.toObject()["id"].toString().toStdString(),
                       stateAnswer("PATCH", id));
    }
    for (const auto& version : listing["versions"].toArray()) {
        const std::string id = version.toObject()["id"].toString().toStdString();
        server.set("GET", "/v1/appStoreVersions/" + id + "/appStoreVersionLocalizations",
                   stateAnswer("GET", id));
        for (const auto& localization : version.toObject()["localizations"].toArray())
            server.set(
                "PATCH",
                "/v1/appStoreVersionLocalizations/" + localization.toObject()["id"].toString().toStdString(),
                stateAnswer("PATCH", id));
    }
}

// set() starts the path's script afresh and on() adds to it: with `times` 3 the script is the
// fault three times, then the listing's answer. A second call for the same method and path
// replaces the first one's faults, and a count below 1 still gives one fault.
void StandInListing::fault(FakeASCServer& server, const std::string& method, const std::string& path,
                           const FakeASCServer::Answer& answer, int times) {
    server.set(method, path, answer);
    for (int i = 1; i < times; ++i) server.on(method, path, answer);
    server.on(method, path, stateAnswer(method, path));
}

}  // namespace orvtest
