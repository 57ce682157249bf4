#pragma once
// Reads an app's release history (version, release day, notes, per platform) from the public App
// Store web catalogue: one GET of
//   <catalogue base>/api/apps/v1/catalog/<storefront>/apps/<appID>?platform=web&
//   additionalPlatforms=appletv,ipad,iphone,mac,realityDevice,watch&extend=versionHistory&l=en-US
// whose answer holds data[0].attributes.platformAttributes.<platform name>.versionHistory[].
// The app id and storefront are checked (digits; two lower-case letters) before they enter the path.
//
// Blocking; call from a worker thread. No retries here: the version events store's due rule spaces
// the calls. Failures are thrown to the caller, never logged here.
#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

#include "Model/Listing/CatalogueRelease.h"
#include "Services/AppStore/AppStoreEndpoint.h"
#include "platform/Error.h"

namespace orv {

class VersionHistoryService {
public:
    VersionHistoryService() = delete;

    using Version = CatalogueRelease;

    // The catalogue's refusals. They carry no user-facing text of their own; the importer records
    // the description as the check's last error.
    class Failure : public Error {
    public:
        enum class Kind { badResponse = 1, notOnStore, rateLimited, unreadable };
        static Failure badResponse(int status);
        static Failure notOnStore();
        static Failure rateLimited();
        static Failure unreadable();
        Kind kind() const { return Kind(code()); }
        // The HTTP status of badResponse, else 0.
        int status() const { return m_status; }

    private:
        Failure(Kind kind, const QString& description, int status = 0);
        int m_status = 0;
    };

    // The region of `locale` in lower case when it is two letters, else "us".
    static QString defaultStorefront(const QLocale& locale = QLocale::system());

    // Throws Failure or qsw::TransportError.
    static QList<Version> request(const QString& appID, const QString& storefront,
                                  const AppStoreEndpoint::Fetch& fetch = AppStoreEndpoint::defaultFetch());

    // Sorted by release day, then platform code, then version text. Throws Failure (unreadable).
    static QList<Version> parse(const QByteArray& body);
};

}  // namespace orv
