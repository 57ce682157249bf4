/*
 * Chooses between a built-in service address and an environment override, reading the variable on
 * every call.
 */
#include "platform/ServiceBaseURL.h"

#include "platform/AppLog.h"
#include "utils/URLHelpers.h"

namespace orv {

QUrl ServiceBaseURL::resolve(const QUrl& standard, const char* variable, const QString& logPrefix) {
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) return standard;
    // Strict parsing makes a malformed value invalid, where the default tolerant mode would try to
    // repair it.
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = url.isValid() && !url.host().isEmpty() &&
                         (scheme == QLatin1String("https") ||
                          (scheme == QLatin1String("http") && qsw::isLoopbackHost(url.host())));
    if (!allowed) {
        // The value stays out of the log, since a URL can carry credentials.
        ORV_LOG(logPrefix + QStringLiteral(": ignoring ") + QString::fromLatin1(variable) +
                QStringLiteral(", only https or loopback http is accepted"));
        return standard;
    }
    QUrl root = url;
    // A null string removes the "?" as well; an empty one would keep it.
    root.setQuery(QString());
    root.setFragment(QString());
    return root;
}

}  // namespace orv
