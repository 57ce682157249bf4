#include "platform/ProgramInfo.h"

#include <clocale>

#include "platform/AppLog.h"

namespace orv {

QString ProgramInfo::version() { return QStringLiteral(ORVENNA_VERSION); }

void ProgramInfo::applyProcessConventions() {
    std::setlocale(LC_NUMERIC, "C");
    AppLog::installLogFilter();
}

}  // namespace orv
