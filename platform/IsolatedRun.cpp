/*
 * Makes one private folder per object and derives from it and the run id the paths of the data
 * folder and the defaults file. The constructor needs the run id and the folder before it can open
 * the defaults store, and the destructor undoes this in reverse.
 */
#include "platform/IsolatedRun.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "platform/ScratchFolder.h"
#include "utils/Logger.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

const QString kRunIDVariable = QStringLiteral("ORVENNA_DEFAULTS_RUN_ID");

QString makePrivateFolder(const QString& tempRoot) {
    // mkdtemp makes the folder with mode 0700 under a name nobody can guess beforehand.
    QByteArray pattern = QFile::encodeName(tempRoot + QStringLiteral("/OrvennaTests-XXXXXX"));
    // mkdtemp overwrites the six X's in this buffer, so afterwards pattern holds the real name.
    if (!::mkdtemp(pattern.data())) {
        qFatal("IsolatedRun: cannot create a private folder in %s", qPrintable(tempRoot));
    }
    return QFile::decodeName(pattern);
}

}  // namespace

QString IsolatedRun::runID(const QProcessEnvironment& environment) {
    if (environment.contains(kRunIDVariable)) {
        const QString value = environment.value(kRunIDVariable);
        // Refuses ".." anywhere, so "a..b" falls back to the manual form too.
        if (!value.contains(QLatin1Char('/')) && !value.contains(QStringLiteral(".."))) return value;
        QSW_LOG_OPTS(QStringLiteral(
                         "IsolatedRun: ORVENNA_DEFAULTS_RUN_ID holds \"/\" or \"..\"; using a manual run id"),
                     QList<qsw::Logger::Options>{qsw::Logger::Options::noFileInfo});
    }
    return QStringLiteral("manual-") + QString::number(QCoreApplication::applicationPid());
}

void IsolatedRun::removeWithoutFollowingLinks(const QString& path) {
    ScratchFolder::removeTree(path);
}

IsolatedRun::IsolatedRun(const QProcessEnvironment& environment, const QString& tempRoot)
    : m_runID(runID(environment)), m_privateFolder(makePrivateFolder(tempRoot)) {
    m_defaults = std::make_unique<qsw::UserDefaults>(m_privateFolder + QStringLiteral("/OrvennaTests-") +
                                                     m_runID + QStringLiteral("-host.defaults.json"));
}

IsolatedRun::~IsolatedRun() {
    // Closes the store while its folder still exists; left to member destruction, it would go only
    // after the removal.
    m_defaults.reset();
    removeWithoutFollowingLinks(m_privateFolder);
}

// A plain path without a scheme: run id "42" ends it in "/OrvennaTests-42-data".
QString IsolatedRun::dataRootURL() const {
    return m_privateFolder + QStringLiteral("/OrvennaTests-") + m_runID + QStringLiteral("-data");
}

}  // namespace orv
