/*
 * Keeps request logging empty whatever options a caller sets.
 */
#include "Services/ASC/BaseServerInterface.h"

#include "platform/AppLog.h"

namespace orv {

BaseServerInterface::BaseServerInterface(QObject* parent) : qsw::QSWServerInterface(parent) {
    setDebugLoggingRegexReplacements(AppLog::requestLogReplacements());
}

BaseServerInterface::~BaseServerInterface() {
    // Must happen here: after this destructor, virtual calls reach the base class's versions.
    cancelAllAndWait();
}

qsw::QSWServerInterfaceLogOptions BaseServerInterface::logOptions() const {
    return {};
}

void BaseServerInterface::setLogOptions(const qsw::QSWServerInterfaceLogOptions&) {}

}  // namespace orv
