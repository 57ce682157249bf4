#include "platform/ProgramInfo.h"

#include <clocale>

namespace orv {

QString ProgramInfo::version() { return QStringLiteral(ORVENNA_VERSION); }

void ProgramInfo::applyProcessConventions() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace orv
