#pragma once
// The agent from the build as the application's end-to-end suites run it: its environment, the
// application's client of it and the way a suite ends it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "app/Services/Agent/AgentClient.h"
#include "platform/KeychainStore.h"
#include "support/KeyringSession.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"

namespace orvtest {

// How long a suite waits for a program it started to come up or answer.
inline constexpr int kProcessWait = 60000;

// Ends a program the test started: asked first, then killed.
inline void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

// The environment of an agent a test starts: not in test mode, no display, its data and
// configuration folders (and runtime folder when given), App Store Connect at `asc` when given and
// every other outside service at a closed local port.
inline QProcessEnvironment agentEnvironment(const QString& data, const QString& config,
                                            const QString& runtime = {}, const QString& asc = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ORV_TESTING");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("ORVENNA_DATA_DIR", data);
    env.insert("XDG_CONFIG_HOME", config);
    if (!runtime.isEmpty()) env.insert("XDG_RUNTIME_DIR", runtime);
    for (const char* service : {"ORVENNA_ASC_BASE_URL", "ORVENNA_APPSTORE_BASE_URL",
                                "ORVENNA_EXCHANGE_RATES_BASE_URL", "ORVENNA_OPENROUTER_BASE_URL",
                                "ORVENNA_GOOGLE_OAUTH_BASE_URL", "ORVENNA_GOOGLE_ANALYTICS_BASE_URL"})
        env.insert(service, "http://127.0.0.1:9");
    if (!asc.isEmpty()) env.insert("ORVENNA_ASC_BASE_URL", asc);
    return env;
}

// The application's agent client as the application makes it: the agent of this bundle at its
// socket, its peer checked.
inline orv::AgentClient::Environment bundleAgentClient() {
    orv::AgentClient::Environment environment;
    environment.socketPath = orv::AgentSocketPath::socketPath();
    environment.agentCheck =
        orv::PeerRequirement::agentService(QString::fromLatin1(orv::PeerRequirement::agentIdentifier))
            .peerCheck();
    return environment;
}

// Writes a fixture data folder in `folder` with one app of one account (two weeks, no events,
// `reviews` saved reviews) and puts a key for the account in `keys`; answers the app.
inline orv::TrackedApp oneAppWithKey(const QString& folder, const orv::KeychainStore& keys, int reviews = 0) {
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.accounts = 1;
    options.days = 14;
    options.events = 0;
    options.reviews = reviews;
    const orv::TrackedApp app = orvfixture::FixtureWriter::write(folder, options).apps.first();
    keys.set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(app.accountID));
    return app;
}

// Runs `innerTest` of this test program as the application, in a private D-Bus session with a
// keyring: the agent admits only the programs of its bundle, so the bundle is a copy of the agent
// beside a copy of this program under the application's name. The inner test finds the bundle's
// folder in the environment variable `bundleFlag`.
inline void runAsApplication(const char* sessionFlag, const char* bundleFlag, const QString& innerTest,
                             int timeoutMs = 240000) {
    TempDir bundle;
    ASSERT_TRUE(QFile::copy(bundleDir() + "/OrvennaAgent", bundle.file("OrvennaAgent")));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), bundle.file("Orvenna")));
    ScopedEnv bundleDirectory(bundleFlag, bundle.path().toUtf8());
    KeyringSession::run(sessionFlag, {innerTest}, timeoutMs, bundle.file("Orvenna"));
}

}  // namespace orvtest
