#pragma once
// The user-facing text of an error thrown on a worker thread and caught by a continuation. Work run
// through QtConcurrent arrives wrapped in QUnhandledException when it was not a QException; the
// original error is unwrapped here, so its own description shows, without the secrets it may repeat.
#include <QString>
#include <QUnhandledException>
#include <exception>

#include "platform/AppLog.h"
#include "utils/Error.h"

namespace orv {

inline QString workerFailureText(const std::exception& error) {
    if (const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error);
        wrapped && wrapped->exception()) {
        try {
            std::rethrow_exception(wrapped->exception());
        } catch (const std::exception& inner) {
            return workerFailureText(inner);
        } catch (...) {
            return QStringLiteral("Unknown error.");
        }
    }
    return AppLog::redactSecrets(qsw::describe(error));
}

}  // namespace orv
