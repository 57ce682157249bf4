#include "Services/AppStore/AppStoreEndpoint.h"

#include "platform/AppLog.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

QUrl baseURL(const QUrl& standard) {
    const QString value = qEnvironmentVariable(AppStoreEndpoint::overrideVariable);
    if (value.isEmpty()) return standard;
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = url.isValid() && !url.host().isEmpty() &&
                         (scheme == QLatin1String("https") ||
                          (scheme == QLatin1String("http") && qsw::isLoopbackHost(url.host())));
    if (!allowed) {
        ORV_LOG(QStringLiteral("App Store: ignoring ORVENNA_APPSTORE_BASE_URL, only https or loopback http is accepted"));
        return standard;
    }
    QUrl root = url;
    root.setQuery(QString());
    root.setFragment(QString());
    QString path = root.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    root.setPath(path);
    return root;
}

}  // namespace

QUrl AppStoreEndpoint::lookupBaseURL() {
    return baseURL(QUrl(QStringLiteral("https://itunes.apple.com")));
}

QUrl AppStoreEndpoint::catalogueBaseURL() {
    return baseURL(QUrl(QStringLiteral("https://amp-api-edge.apps.apple.com")));
}

AppStoreEndpoint::Fetch AppStoreEndpoint::defaultFetch() {
    return [](const QUrl& url) { return qsw::data(url); };
}

}  // namespace orv
