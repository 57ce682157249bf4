#pragma once
// Sends everything written through qsw::Logger to a private file for the life of the object, so a
// test can read the lines back; the program's own log settings come back afterwards.
#include <QFile>
#include <QString>

#include "support/TestSupport.h"
#include "utils/Logger.h"
#include "utils/UserDefaults.h"

namespace orvtest {

class LogCapture {
public:
    LogCapture() : m_defaults(m_dir.file("defaults.json")) {
        qsw::Logger::setDefaultsStore(&m_defaults);
        qsw::Logger::setLogFileURL(m_dir.file("log.txt"));
    }
    ~LogCapture() {
        qsw::Logger::waitForPendingWrites();
        qsw::Logger::setLogFileURL(std::nullopt);
        qsw::Logger::setDefaultsStore(nullptr);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString text() {
        qsw::Logger::waitForPendingWrites();
        return QString::fromUtf8(readFile(m_dir.file("log.txt")));
    }

private:
    TempDir m_dir;
    qsw::UserDefaults m_defaults;
};

}  // namespace orvtest
