/*
 * Works out the process's folders, defaults store and web addresses from environment variables and
 * Qt's standard locations. The data and runtime paths are computed again on each call, while the
 * defaults store, the isolated run and the addresses are built once and kept. The two make
 * functions take their path from the matching getter and hand it to PrivateFolder before returning
 * it.
 */
#include "platform/AppEnvironment.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/IsolatedRun.h"
#include "utils/PrivateFolder.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

const QString kDataDirVariable = QStringLiteral("ORVENNA_DATA_DIR");
const QString kWebsite = QStringLiteral("https://orvenna.app");

// Built on first use, with the environment copied at that moment; later changes to the variables
// don't reach it.
IsolatedRun& isolatedRun() {
    static IsolatedRun run(QProcessEnvironment::systemEnvironment(), QDir::tempPath());
    return run;
}

}  // namespace

QString AppEnvironment::dataRootURL() {
    const QString overridden = qEnvironmentVariable(qPrintable(kDataDirVariable));
    // A relative override is resolved against the current directory: "data/../demo" started from
    // /srv gives /srv/demo.
    if (!overridden.isEmpty()) return QDir::cleanPath(QDir(overridden).absolutePath());
    if (isIsolatedRun()) return isolatedDataRootURL();
    return userDataRootURL();
}

QString AppEnvironment::userDataRootURL() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Going on with an empty base would yield "/Orvenna", a folder at the root of the file system.
    if (base.isEmpty()) qFatal("AppEnvironment: no user data folder");
    return base + QStringLiteral("/Orvenna");
}

QString AppEnvironment::runtimeFolderURL() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir::cleanPath(base) + QStringLiteral("/Orvenna");
}

QString AppEnvironment::makeDataFolder() {
    const QString folder = dataRootURL();
    qsw::PrivateFolder::makePrivate(folder);
    return folder;
}

QString AppEnvironment::makeRuntimeFolder() {
    const QString folder = runtimeFolderURL();
    qsw::PrivateFolder::makePrivate(folder);
    return folder;
}

qsw::UserDefaults& AppEnvironment::defaults() {
    // The choice is made once, so setting ORV_TESTING after the first call changes dataRootURL()
    // but not this store.
    static qsw::UserDefaults* store = isIsolatedRun() ? &isolatedDefaults() : &qsw::UserDefaults::standard();
    return *store;
}

bool AppEnvironment::isIsolatedRun(const QProcessEnvironment& environment) {
    return environment.contains(QStringLiteral("ORV_TESTING"));
}

bool AppEnvironment::isIsolatedRun() {
    return qEnvironmentVariableIsSet("ORV_TESTING");
}

QString AppEnvironment::isolatedRunID() {
    return isolatedRun().runID();
}

QString AppEnvironment::isolatedDataRootURL() {
    return isolatedRun().dataRootURL();
}

qsw::UserDefaults& AppEnvironment::isolatedDefaults() {
    return isolatedRun().defaults();
}

QUrl AppEnvironment::websiteURL() {
    static const QUrl url(kWebsite);
    return url;
}

QUrl AppEnvironment::helpURL() {
    static const QUrl url(kWebsite + QStringLiteral("/docs"));
    return url;
}

QUrl AppEnvironment::privacyPolicyURL() {
    static const QUrl url(kWebsite + QStringLiteral("/privacy"));
    return url;
}

}  // namespace orv
