#pragma once
// The public App Store tools' shared client: argument readers with their refusals, the addresses of
// the search, lookup and customer-reviews endpoints, an in-process answer cache, one fetch that
// turns every transport or HTTP failure into a message for the AI model, and the tools themselves
// (app_store_search, app_store_app, app_store_reviews). Every refusal is a ToolError.
//
// The endpoints hang off one https base address; ORVENNA_APPSTORE_BASE_URL replaces it for local
// stand-ins (an https URL, or plain http to a loopback host; anything else is ignored).
//
// Fetching goes through the `get` and `remember` functions the dispatcher passes (by default the
// process-wide answer cache over BlockingGet), so each tool call blocks until its answer is known.
// The answer cache is guarded by its own lock; everything else is pure.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

#include "Services/Network/BlockingGet.h"

namespace orv::mcp {

class PublicAppStore {
public:
    PublicAppStore() = delete;

    using Get = std::function<BlockingGet::Result(const QUrl&)>;
    using Remember = std::function<void(const QUrl&, const QByteArray&)>;

    struct Storefront {
        QString code;
        // Taken from this machine's region rather than given by the caller; only changes the
        // wording of one failure message.
        bool isDefault = false;
    };

    // Complete answers by exact request URL, served for 600 s; at most 40 are kept.
    class AnswerCache {
    public:
        static constexpr qint64 maxAgeSeconds = 600;
        static constexpr int capacity = 40;
        explicit AnswerCache(std::function<QDateTime()> now = {});
        std::optional<QByteArray> fresh(const QUrl& url) const;
        void store(const QUrl& url, const QByteArray& body);

    private:
        std::function<QDateTime()> m_now;
        mutable QMutex m_mutex;
        QMap<QByteArray, std::pair<QDateTime, QByteArray>> m_entries;  // guarded by m_mutex
    };
    static AnswerCache& answerCache();

    // Argument readers.
    static std::optional<QString> stringArgument(const QJsonObject& arguments, const QString& key);
    static QString defaultStorefront();
    static Storefront storefront(const QJsonObject& arguments, const QString& defaultCode);
    static qint64 wholeNumberArgument(const QJsonObject& arguments, const QString& key, qint64 defaultValue,
                                      qint64 lowest, qint64 highest);
    static bool flagArgument(const QJsonObject& arguments, const QString& key);
    static QStringList requestedAppIDs(const QJsonObject& arguments);

    // Addresses.
    static QUrl baseURL();
    static QUrl endpointURL(const QString& path, const QList<std::pair<QString, QString>>& query);
    static QUrl lookupURL(const QStringList& ids, const QString& country);

    // The process-wide cache over BlockingGet.
    static BlockingGet::Result cachedGet(const QUrl& url);
    static void remember(const QUrl& url, const QByteArray& body);

    static QByteArray fetch(const QUrl& url, const Storefront& storefront, const Get& get,
                            const std::optional<QString>& notFoundMessage = std::nullopt);
    static QList<QJsonObject> fetchResults(const QUrl& url, const Storefront& storefront, const Get& get,
                                           const Remember& remember,
                                           const std::optional<QStringList>& expecting = std::nullopt);
    static std::optional<QString> trackID(const QJsonObject& result);

    // Shaping of one search or lookup result.
    static QJsonValue platform(const QJsonObject& result);
    static QJsonObject summary(const QJsonObject& result, const QSet<QString>& trackedIDs);
    static QJsonObject details(const QJsonObject& result, const QSet<QString>& trackedIDs, bool full);

    // The tools.
    static QJsonObject search(const QJsonObject& arguments, const QSet<QString>& trackedIDs, const Get& get,
                              const Remember& remember);
    static QJsonObject app(const QJsonObject& arguments, const QSet<QString>& trackedIDs, const Get& get,
                           const Remember& remember);
    static QJsonObject reviews(const QJsonObject& arguments, const Get& get, const Remember& remember);

    // The customer-reviews feed.
    struct ReviewsPage {
        QJsonArray reviews;
        std::optional<qint64> lastPage;
    };
    static std::optional<ReviewsPage> parseReviewsPage(const QByteArray& body);
    static std::optional<QJsonObject> review(const QJsonObject& entry);
    static std::optional<QString> label(const QJsonObject& entry, const QString& field);
    static QString utcTimestamp(const QString& text);
};

}  // namespace orv::mcp
