#pragma once
// The one client through which the programs talk to the App Store Connect API. One instance serves
// one account for one purpose (`general`, or `listing`: signed with the account's listing key when
// it has one). It signs ES256 tokens with the account's .p8 key from the keychain, reuses a token
// while more than 60 of its 1140 seconds remain, and runs every request under one rule:
//   - a 401 drops the token, waits retryBaseDelay and tries once more;
//   - 429, 500, 502, 503, 504 are repeated after 1, 2, 4, 8 × retryBaseDelay (a POST after 429
//     only); a 429's Retry-After in seconds is waited out first when longer (at most 60 seconds);
//   - every other failure is thrown. A refused answer is read once, where it arrives, into an
//     ASCServerError: its status, its error entries and the request path, by which the key-role
//     texts (ASCErrorText) name the missing capability.
// Every answer's body is decoded once, by the operation that reads it.
//
// Identifiers placed in a path are percent-encoded as one segment; query values are encoded by the
// package client; a next-page link is followed only on the base URL's own scheme, host and port.
//
// Threads: every operation is a blocking call for a worker thread and takes a cancel token; a
// cancel during a wait or a transfer ends the call with qsw::TransportError (cancelled). Several
// calls may run at once; the token state is guarded by m_tokenMutex. The clock and the waits are
// injected so tests never sleep. The owner keeps the client while calls run on it.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

#include "Model/ASC/ASCAccessType.h"
#include "Model/ASC/ASCApp.h"
#include "Model/ASC/ASCReport.h"
#include "Model/ASC/ASCReportInstance.h"
#include "Model/ASC/ASCReportRequest.h"
#include "Model/ASC/ASCSegment.h"
#include "Model/ASC/SalesReportDownload.h"
#include "Model/ASC/ScreenshotReservation.h"
#include "Model/Accounts/Account.h"
#include "Model/Listing/ListingFix.h"
#include "Model/Listing/ListingScreenshot.h"
#include "Model/Listing/ListingScreenshotSet.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Model/Listing/ListingVersion.h"
#include "Model/Listing/VersionScreenshots.h"
#include "Model/Reviews/CustomerReview.h"
#include "Model/Sales/SalesReportKind.h"
#include "Services/ASC/BaseServerInterface.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCServerInterface : public BaseServerInterface {
    Q_OBJECT
public:
    enum class Purpose { general, listing };
    struct OnceKey {
        QString keyId;
        QString pem;
    };
    using Query = QueryPairs;
    // Seconds since 1970.
    using Clock = std::function<double()>;
    // Waits `seconds`; throws qsw::TransportError (cancelled) when `cancel` is set meanwhile.
    using Sleeper = std::function<void(double seconds, const qsw::CancelToken& cancel)>;

    static constexpr double tokenLifetime = 1140;
    // What one API document may take: a few megabytes and two minutes (each try of the request
    // rule counts afresh). Listings stop past maxPages pages, which no real listing reaches.
    static constexpr TransferLimits documentLimits{8 * 1024 * 1024, 120};
    // A day's sales report as delivered (gzip): real ones are kilobytes.
    static constexpr TransferLimits salesReportLimits{2 * 1024 * 1024, 120};
    static constexpr int defaultMaxPages = 10000;

    // "https://api.appstoreconnect.apple.com", or ORVENNA_ASC_BASE_URL when that is an https URL or
    // an http URL of a loopback host (anything else is ignored with a log line).
    static QUrl apiBaseURL();

    // Sets the base URL to apiBaseURL(), the retry base delay to 1 second, the real clock and waits.
    ASCServerInterface(Account account, KeychainStore keychain, Purpose purpose = Purpose::general,
                       std::optional<OnceKey> onceKey = std::nullopt, QObject* parent = nullptr);
    ~ASCServerInterface() override;

    const Account& account() const { return m_account; }
    Purpose purpose() const { return m_purpose; }
    double retryBaseDelay() const;
    // Finite and not negative; other values are ignored.
    void setRetryBaseDelay(double seconds);
    void setClock(Clock clock);
    void setSleeper(Sleeper sleeper);
    // The most pages one listing may have (defaultMaxPages unless set; at least 1).
    int maxPages() const;
    void setMaxPages(int pages);
    // The limits of the sales report download (salesReportLimits unless set); the documents' limits
    // are the client's transferLimits(), documentLimits from construction on.
    TransferLimits salesTransferLimits() const;
    void setSalesTransferLimits(const TransferLimits& limits);
    // Seconds since 1970; the distant past (lowest double) while no token is cached.
    double tokenExpiry() const;

    // Signs a new token unless the cached one has more than 60 seconds left. Throws
    // KeychainStoreError and ASCTokenSignerError unchanged; the cached state is kept on failure.
    void refreshTokenIfNeeded();

    static bool isRetryable(int status, HTTPMethod method);

    // One request under the rule above; the answer's JSON object (empty when the body is no JSON
    // object), or none for an empty body. `path` names the request in its errors; `overrideURL`,
    // when given, is the whole URL.
    std::optional<QJsonObject> send(const QString& path, HTTPMethod method,
                                    const std::optional<QJsonObject>& body = std::nullopt,
                                    const Query& query = {},
                                    const std::optional<QUrl>& overrideURL = std::nullopt,
                                    const qsw::CancelToken& cancel = {});

    // ---- generic reads ----
    // One GET; an empty answer fails with path + ": empty body".
    QJsonObject getDocument(const QString& path, const Query& query = {},
                            const qsw::CancelToken& cancel = {});
    // The "data" objects of every page in order. A first page without a body gives an empty list;
    // a later page without one fails with path + ": empty page"; a next link off the base URL's
    // origin, or one followed before, fails with path + ": invalid next page"; a listing longer
    // than maxPages() pages with path + ": more than <n> pages".
    QList<QJsonObject> getAllPages(const QString& path, const Query& query = {},
                                   const qsw::CancelToken& cancel = {});

    // ---- apps and analytics report requests ----
    QList<ASCApp> apps(const qsw::CancelToken& cancel = {});
    QList<ASCReportRequest> reportRequests(const QString& appID, const qsw::CancelToken& cancel = {});
    ASCReportRequest createReportRequest(const QString& appID, ASCAccessType accessType,
                                         const qsw::CancelToken& cancel = {});
    // The agent's analytics listings, every page in order. A malformed element fails the whole
    // call with its record's ASCError::malformedResponse.
    QList<ASCReport> analyticsReports(const QString& requestID, const qsw::CancelToken& cancel = {});
    // DAILY instances only.
    QList<ASCReportInstance> reportInstances(const QString& reportID, const qsw::CancelToken& cancel = {});
    QList<ASCSegment> segments(const QString& instanceID, const qsw::CancelToken& cancel = {});
    // The apps, in the given order, without a live ONGOING request; apps whose read fails are left
    // out. Never throws (apart from a cancel).
    QStringList reportRequests(const QStringList& forApps, const qsw::CancelToken& cancel = {});

    // ---- versions ----
    QList<ListingVersion> appStoreVersions(const QString& appID, const qsw::CancelToken& cancel = {});
    // The new version's id, or none when the answer names none.
    std::optional<QString> createVersion(const QString& appID, const QString& platform,
                                         const QString& versionString, const qsw::CancelToken& cancel = {});

    // ---- the listing (editor reads and writes) ----
    // What the listing editor edits: the app info chosen for editing and, per platform, one version
    // (the `versionID` one when found, else the newest editable one, else the newest live one).
    // Platforms visited: those with a live version (all when none is live), plus `platform`.
    // Requests one after another; the first failure ends the read.
    ListingFix::Source listingSource(const QString& appID, const QString& appName,
                                     const std::optional<QString>& platform = std::nullopt,
                                     const std::optional<QString>& versionID = std::nullopt,
                                     const qsw::CancelToken& cancel = {});
    // One PATCH per localisation resource, in order of first appearance; a failed one does not stop
    // the others. The result maps the id of every change whose request failed to the text to show:
    // the listing key-role message for a refused key, else every error entry's text, else the
    // error's description. Never throws.
    QMap<QString, QString> applyListingChanges(const QList<ListingFix::Change>& changes,
                                               const qsw::CancelToken& cancel = {});
    // Creates the app-info localisation (when the chosen app info is editable) and the version
    // localisation of `locale` that do not exist yet (locales compare without regard to case).
    // Throws NewLanguageError::noAppName when no app info can take the name, or the first failure.
    void addLanguage(const QString& appID, const QString& versionID, const QString& locale,
                     const QString& name, const qsw::CancelToken& cancel = {});

    // ---- the agent's listing snapshot ----
    // Everything a stored snapshot holds, read at `now`: every version, the displayed version's
    // texts, the live and the pending app info's texts. An app without versions fails with
    // "Malformed ASC response: no App Store versions were returned" before any further request.
    ListingSnapshot listingSnapshot(const QString& appID, const QDateTime& now,
                                    const qsw::CancelToken& cancel = {});
    // The first page (50) of an app info's localisations with locale, name and subtitle.
    QJsonObject appInfoLocalizations(const QString& appInfoID, const qsw::CancelToken& cancel = {});

    // ---- customer review responses ----
    CustomerReview::Response createReviewResponse(const QString& reviewID, const QString& body,
                                                  const qsw::CancelToken& cancel = {});
    void deleteReviewResponse(const QString& id, const qsw::CancelToken& cancel = {});

    // ---- customer reviews ----
    // Newest first, each with its developer response. Reading stops after the first page holding an
    // id of `stopAt` (that whole page included); an empty set reads every page.
    QList<CustomerReview> customerReviews(const QString& appID, const QSet<QString>& stopAt,
                                          const qsw::CancelToken& cancel = {});
    // The ids of the reviews written for one version, newest first, with the same stop rule.
    QStringList customerReviewDates(const QString& versionID, const QSet<QString>& stopAt,
                                    const qsw::CancelToken& cancel = {});
    // Hands every page document to `body` until it answers false or the last page is read. A page
    // without a "data" array of objects fails with path + ": missing data"; a next link off the base
    // URL's origin, unparsable or followed before, with path + ": invalid next page"; a later page
    // without a body, with path + ": empty page".
    void forEachPage(const QString& path, const Query& query,
                     const std::function<bool(const QJsonObject&)>& body,
                     const qsw::CancelToken& cancel = {});

    // ---- sales reports ----
    SalesReportDownload salesReport(const QString& vendorNumber, SalesReportKind kind, const QString& date,
                                    const qsw::CancelToken& cancel = {});

    // ---- screenshots ----
    // Locale -> localisation id of a version's (first 50) localisations; a later duplicate wins.
    QMap<QString, QString> versionLocalizations(const QString& versionID,
                                                const qsw::CancelToken& cancel = {});
    // The screenshot sets of one localisation, ordered by display type; empty sets only with
    // `keepEmpty`.
    QList<ListingScreenshotSet> screenshotSets(const QString& localizationID, bool keepEmpty,
                                               const qsw::CancelToken& cancel = {});
    // Every localisation id of the version, and the non-empty sets of the localisations whose
    // locale matches `locale` without regard to case (all of them without a locale), read at most
    // four at a time. The first failure is thrown once the reads in flight have ended; reads not yet
    // started are not made.
    VersionScreenshots versionScreenshots(const QString& versionID,
                                          const std::optional<QString>& locale = std::nullopt,
                                          const qsw::CancelToken& cancel = {});
    // The new set's id; an answer without one fails with "new screenshot set has no id".
    QString createScreenshotSet(const QString& localizationID, const QString& displayType,
                                const qsw::CancelToken& cancel = {});
    void reorderScreenshots(const QString& setID, const QStringList& ids,
                            const qsw::CancelToken& cancel = {});
    ScreenshotReservation reserveScreenshot(const QString& setID, const QString& fileName, qint64 fileSize,
                                            const qsw::CancelToken& cancel = {});
    void commitScreenshot(const QString& id, const QString& checksum, const qsw::CancelToken& cancel = {});
    ListingScreenshot screenshot(const QString& id, const qsw::CancelToken& cancel = {});
    // A 404 counts as done: the screenshot is already gone.
    void deleteScreenshot(const QString& id, const qsw::CancelToken& cancel = {});
    // Sends one reserved part: https addresses only (http between loopback hosts when the base URL is
    // a loopback http one), never with the bearer token, the reservation's
    // headers without Authorization or hop-by-hop fields. Throws the HTTP error of a refused part.
    void uploadScreenshotPart(const ScreenshotReservation::Part& part, const QByteArray& bytes,
                              const qsw::CancelToken& cancel = {});

    // A path segment for an identifier.
    static QString segment(const QString& identifier) { return pathSegment(identifier); }

private:
    // A JSON:API create document: {"data": {type, attributes, relationships?: {relationship:
    // {"data": {relatedType, relatedID}}}}}; no relationships when `relationship` is empty.
    static QJsonObject resource(const QString& type, const QJsonObject& attributes,
                                const QString& relationship = {}, const QString& relatedType = {},
                                const QString& relatedID = {});
    // One exchange under the request rule above: the answer of a status below 300, as it came.
    // `retryDroppedConnections` also repeats, on the
    // same schedule, the failures below HTTP that a new attempt may cure (the sales download's rule).
    // `limits` replace the client's transfer limits for this request when given.
    RawReply sendUnderRule(const QString& path, const QVariant& payload, const HTTPHeaders& headers,
                           const Query& query, const std::optional<RequestOptionMap>& options,
                           HTTPMethod method, bool retryDroppedConnections, const qsw::CancelToken& cancel,
                           const std::optional<TransferLimits>& limits = std::nullopt);
    void wait(double seconds, const qsw::CancelToken& cancel) const;
    void dropToken();
    double now() const;
    QUrl requireBaseURL(const QString& path) const;
    bool isSameOrigin(const QUrl& link) const;
    // The page `page`'s next link leads to, or none when it names none (no "links" object or no
    // string "next"). A link off the base URL's origin or followed before (`followed` records each
    // one) fails with path + ": invalid next page", as does one that does not parse unless
    // `unparsableEnds`, when it ends the read; a next page without a body fails with path +
    // ": empty page", since ending there would silently shorten the list. A next link past
    // maxPages() pages fails with path + ": more than <n> pages".
    enum class UnparsableNext { fails, ends };
    std::optional<QJsonObject> nextPage(const QJsonObject& page, const QString& path, QSet<QString>& followed,
                                        UnparsableNext unparsable, const qsw::CancelToken& cancel);
    void logListingKey(const QString& keyID, bool listingKey) const;

    const Account m_account;
    const KeychainStore m_keychain;
    const Purpose m_purpose;
    const std::optional<OnceKey> m_onceKey;

    mutable QMutex m_tokenMutex;
    double m_tokenExpiry;  // guarded by m_tokenMutex

    mutable QMutex m_settingsMutex;
    double m_retryBaseDelay = 1.0;                     // guarded by m_settingsMutex
    Clock m_clock;                                     // guarded by m_settingsMutex
    Sleeper m_sleeper;                                 // guarded by m_settingsMutex
    int m_maxPages = defaultMaxPages;                  // guarded by m_settingsMutex
    TransferLimits m_salesLimits = salesReportLimits;  // guarded by m_settingsMutex
};

}  // namespace orv
