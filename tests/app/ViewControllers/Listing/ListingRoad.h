#pragma once
// The real programs around a listing test: a fixture data folder with one app whose account has a
// key in the keyring (a private session's, see KeyringSession), `orv-asc-standin` serving the app's
// listing, a copy of the agent beside the agent's socket client, and the application's listing
// services over the same folder.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <functional>
#include <optional>
#include <tuple>

#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "app/Common/AgentUnderTest.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "platform/KeychainStore.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"

namespace orvtest {

// A listing as the stand-in serves it: the app's English name on an app information in
// `appInfoState`, and one version in preparation for iOS with `localizations` (each object is the
// localization's texts; its id and locale are added).
inline QJsonObject preparedListing(const orv::TrackedApp& app, const QString& versionID,
                                   const QString& versionString,
                                   const QList<std::tuple<QString, QString, QJsonObject>>& localizations,
                                   const QString& appInfoState = QStringLiteral("READY_FOR_DISTRIBUTION")) {
    QJsonArray versionLocalizations;
    for (const auto& [id, locale, texts] : localizations) {
        QJsonObject object = texts;
        object["id"] = id;
        object["locale"] = locale;
        versionLocalizations.append(object);
    }
    return QJsonObject{
        {"appID", app.id},
        {"name", app.name},
        {"primaryLocale", "en-US"},
        {"appInfos",
         QJsonArray{QJsonObject{
             {"id", "ai1"},
             {"state", appInfoState},
             {"localizations",
              QJsonArray{QJsonObject{{"id", "ail-en"}, {"locale", "en-US"}, {"name", app.name}}}}}}},
        {"versions", QJsonArray{QJsonObject{{"id", versionID},
                                            {"versionString", versionString},
                                            {"state", "PREPARE_FOR_SUBMISSION"},
                                            {"platform", "IOS"},
                                            {"localizations", versionLocalizations}}}}};
}

// The real programs around one test: a fixture data folder with one app whose account has a key in
// the keyring, the stand-in serving `listing` (with `faults`, its fault and hold options), and a copy of
// the agent beside the socket client under the name of a program it admits; the application's
// listing services over the same folder.
struct Road {
    Road(const std::function<QJsonObject(const orv::TrackedApp&)>& listing, const QStringList& faults = {}) {
        app = oneAppWithKey(data.path(), keys);
        store.emplace(orv::DataStore::Program::application, data.path(), center);
        recheck.emplace(
            *store, orv::AccountKeyRecheck::Environment{orv::AccountKeyRecheck::clientMaker(keys), {}, {}});
        agentClient.emplace(*store, center, orv::AgentClient::Environment{});
        analytics.emplace(*store, center, orv::Analytics::Environment{});
        services.emplace(*store, keys, *recheck, *agentClient, *analytics);

        // The stand-in, as a script would start it: its address comes on the first line.
        writeFile(files.file("listing.json"), QJsonDocument(listing(app)).toJson());
        standIn.start(bundleDir() + "/orv-asc-standin", QStringList{files.file("listing.json")} + faults);
        started = standIn.waitForStarted() && waitUntil([&] { return standIn.canReadLine(); }, kProcessWait);
        if (!started) return;
        baseURL = QString::fromUtf8(standIn.readLine()).trimmed();
        ascBase.emplace("ORVENNA_ASC_BASE_URL", baseURL.toUtf8());

        // A copy of the agent beside the socket client under the name of a program it admits.
        started = QFile::copy(bundleDir() + "/OrvennaAgent", bundle.file("OrvennaAgent")) &&
                  QFile::copy(QStringLiteral(ORV_AGENT_CALL), bundle.file("Orvenna"));
        agent.setProcessEnvironment(agentEnvironment(data.path(), config.path(), runtime.path(), baseURL));
        agent.start(bundle.file("OrvennaAgent"));
        started = started && agent.waitForStarted() &&
                  waitUntil([&] { return agentLog().contains("Agent: listening"); }, kProcessWait);
    }
    ~Road() {
        stop(agent);
        stop(standIn);
    }
    QString agentLog() const { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); }

    // The agent's re-reads as the application's agent client asks for them, sent by the test's
    // client program (the agent admits only the programs of its bundle), one after another.
    std::function<void(const QString&, bool, const QStringList&)> refreshThroughAgent() {
        return [this](const QString& appID, bool names, const QStringList& versionIDs) {
            QStringList arguments{orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path())};
            using Op = orv::AgentProtocol::Op;
            const auto ask = [&](const orv::AgentProtocol::Request& request) {
                const QString op(orv::AgentProtocol::operation(request.op).name);
                asked.append(op);
                arguments << op
                          << QString::fromUtf8(QJsonDocument(request.args).toJson(QJsonDocument::Compact));
            };
            if (names) ask(orv::AgentProtocol::request<Op::refreshListing>(appID));
            for (const QString& versionID : versionIDs)
                ask(orv::AgentProtocol::request<Op::fetchListingVersion>(appID, versionID));
            call.start(bundle.file("Orvenna"), arguments);
        };
    }
    // The change lines the stand-in printed for the requests answered so far. It prints a change
    // before it answers the request, so once the client has its answers every line is in the pipe:
    // what the pipe holds is read now, without waiting (the event loop may have passed on only some
    // of the lines yet).
    QStringList changes() {
        while (standIn.waitForReadyRead(0)) {
        }
        return QString::fromUtf8(standIn.readAll()).trimmed().split(u'\n', Qt::SkipEmptyParts);
    }

    TempDir data;
    TempDir runtime;
    TempDir config;
    TempDir bundle;
    TempDir files;
    orv::TrackedApp app;
    const orv::KeychainStore keys = orv::KeychainStore::apiKeys();
    QProcess standIn;
    QProcess agent;
    QProcess call;
    QStringList asked;
    QString baseURL;
    std::optional<ScopedEnv> ascBase;
    bool started = false;

    // The application's wiring of the sheets over the data folder, once it is written.
    orv::NotificationCenter center;
    std::optional<orv::DataStore> store;
    std::optional<orv::AccountKeyRecheck> recheck;
    std::optional<orv::AgentClient> agentClient;
    std::optional<orv::Analytics> analytics;
    std::optional<orv::ListingSheetServices> services;
};

}  // namespace orvtest
