#include "platform/ProgramInfo.h"

#include <clocale>

#include "platform/AppLog.h"
#include "utils/Logger.h"

namespace orv {

QString ProgramInfo::version() {
    return QStringLiteral(ORVENNA_VERSION);
}

namespace {

// Qt's own warnings (a failed connection, a missing plugin) can carry paths and identifiers: they
// reach standard error through the same redaction as every other line, never standard output.
void routeQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    qsw::Logger::writeDiagnostic(QStringLiteral("Qt: ") + message);
}

}  // namespace

void ProgramInfo::applyProcessConventions() {
    std::setlocale(LC_NUMERIC, "C");
    AppLog::installLogFilter();
    qInstallMessageHandler(routeQtMessage);
}

}  // namespace orv
