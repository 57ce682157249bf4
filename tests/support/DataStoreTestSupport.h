/*
 * Each test gets its own data folder, log file and notification center, so nothing it stores, logs
 * or posts mixes with another test's. Observers go in before a store can be made, so whatever a
 * store posts through the center ends up in `posted` as text. Files put in place with write()
 * before the first app() call are already on disk when that store opens.
 */
#pragma once
// A data folder on disk with a store over it, the notifications it posts and the log lines it wrote,
// shared by the data store suites.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "support/InsightBuilders.h"
#include "support/TestSupport.h"
#include "utils/Logger.h"

namespace orvtest {

inline orv::Account makeAccount(const char* name) {
    orv::Account a;
    a.id = QUuid::createUuid();
    a.name = QString::fromLatin1(name);
    a.issuerId = "issuer";
    a.keyId = "KEY1234567";
    return a;
}

// The name is derived from the ID, so "111" gives "App 111"; tests that need another name set it
// afterwards.
inline orv::TrackedApp makeApp(const char* id, const QUuid& accountID) {
    orv::TrackedApp app;
    app.id = QString::fromLatin1(id);
    app.accountID = accountID;
    app.name = "App " + app.id;
    app.currency = "USD";
    return app;
}

class DataStoreFixture : public ::testing::Test {
protected:
    DataStoreFixture() {
        qsw::Logger::setLogFileURL(logDir.file("log.txt"));
        for (QLatin1String name :
             {orv::NotificationName::dataStoreAccountsDidChange,
              orv::NotificationName::dataStoreAppsDidChange,
              orv::NotificationName::dataStoreIntegrationsDidChange,
              orv::NotificationName::dataStoreSettingsDidChange,
              orv::NotificationName::dataStoreMetricsDidChange,
              orv::NotificationName::dataStoreInsightsDidChange,
              orv::NotificationName::dataStoreEventsDidChange, orv::DataStore::configDidSave})
            center.addObserver(name, &context, [this](const orv::NotificationCenter::Notification& n) {
                // An entry is the bare name, or the name, a colon and the app ID when the
                // notification carries one, such as a name ending in ":111".
                posted << n.name + (n.appID() ? ":" + *n.appID() : QString());
            });
    }
    ~DataStoreFixture() override {
        // The logger is shared by the whole process, so queued lines are written out before it
        // lets go of this test's file.
        qsw::Logger::waitForPendingWrites();
        qsw::Logger::setLogFileURL(std::nullopt);
    }

    std::unique_ptr<orv::DataStore> makeStore(orv::DataStore::Program program) {
        return std::make_unique<orv::DataStore>(program, root.path(), center);
    }
    orv::DataStore& app() {
        if (!m_app) m_app = makeStore(orv::DataStore::Program::application);
        return *m_app;
    }

    QString path(const QString& relative) const { return root.path() + "/" + relative; }
    void write(const QString& relative, const QByteArray& bytes) const { writeFile(path(relative), bytes); }
    QByteArray read(const QString& relative) const { return readFile(path(relative)); }
    bool exists(const QString& relative) const {
        // exists() follows links and is false for one whose target is gone; the second test counts
        // such a link as present.
        return QFileInfo::exists(path(relative)) || QFileInfo(path(relative)).isSymLink();
    }
    QString log() const {
        qsw::Logger::waitForPendingWrites();
        return qsw::Logger::logContents();
    }
    // The notifications posted since the last call.
    QStringList takePosted() { return std::exchange(posted, {}); }

    TempDir root;
    TempDir logDir;
    orv::NotificationCenter center;
    QObject context;
    QStringList posted;

private:
    // Declared last and so destroyed first, while the center and the folders the store was given
    // still exist.
    std::unique_ptr<orv::DataStore> m_app;
};

}  // namespace orvtest
