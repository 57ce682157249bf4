/*
 * Supplies the base URLs of the two App Store services, with the override applied and trailing
 * slashes removed, and a GET that ends on cancellation.
 */
#include "Services/AppStore/AppStoreEndpoint.h"

#include "platform/ServiceBaseURL.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

QUrl baseURL(const QUrl& standard) {
    QUrl root =
        ServiceBaseURL::resolve(standard, AppStoreEndpoint::overrideVariable, QStringLiteral("App Store"));
    // Callers append paths that begin with "/", so a base path of "/x/" becomes "/x" to keep "//"
    // out of the joined URL.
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

AppStoreEndpoint::Fetch AppStoreEndpoint::defaultFetch(const qsw::CancelToken& cancel) {
    return [cancel](const QUrl& url) { return qsw::data(url, [&cancel] { return cancel.isCancelled(); }); };
}

}  // namespace orv
