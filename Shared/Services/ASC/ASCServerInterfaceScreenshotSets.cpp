// Screenshot reads (localisations, sets, a whole version) and the set writes (create, reorder).
#include <QJsonArray>
#include <QMutex>

#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/ASC/ListingFixParser.h"
#include "utils/ConcurrentForEach.h"

namespace orv {

namespace {

// Reads screenshots from the version down: its localizations give the IDs under which the
// screenshot sets are found. versionScreenshots joins both steps and reads the sets of several
// locales at once, gathering them in one result under a mutex. The two writes work on a single
// localization or set and do not touch that result.
constexpr int maxSetReadsInFlight = 4;

}  // namespace

QMap<QString, QString> ASCServerInterface::versionLocalizations(const QString& versionID,
                                                                const qsw::CancelToken& cancel) {
    const QJsonObject document =
        getDocument(QStringLiteral("/v1/appStoreVersions/") + segment(versionID) +
                        QStringLiteral("/appStoreVersionLocalizations"),
                    {{QStringLiteral("limit"), QStringLiteral("50")},
                     {QStringLiteral("fields[appStoreVersionLocalizations]"), QStringLiteral("locale")}},
                    cancel);
    QMap<QString, QString> result;
    // A map keeps one ID per locale, sorted by locale; should a locale appear twice, the later
    // entry wins.
    for (const ListingFix::Localization& localization : ListingFixParser::versionLocalizations(document))
        result.insert(localization.locale, *localization.resourceID);
    return result;
}

// Asks for the screenshots along with their sets, so a locale takes one request instead of one per
// set.
QList<ListingScreenshotSet> ASCServerInterface::screenshotSets(const QString& localizationID, bool keepEmpty,
                                                               const qsw::CancelToken& cancel) {
    const QJsonObject document =
        getDocument(QStringLiteral("/v1/appStoreVersionLocalizations/") + segment(localizationID) +
                        QStringLiteral("/appScreenshotSets"),
                    {{QStringLiteral("limit"), QStringLiteral("50")},
                     {QStringLiteral("include"), QStringLiteral("appScreenshots")},
                     {QStringLiteral("limit[appScreenshots]"), QStringLiteral("10")}},
                    cancel);
    return ASCDocument::screenshotSets(document, keepEmpty);
}

// Without a locale every localization is read. With one, only the sets are narrowed:
// localizationIDs still lists all locales, and a locale that matches nothing leaves the sets empty
// instead of throwing.
VersionScreenshots ASCServerInterface::versionScreenshots(const QString& versionID,
                                                          const std::optional<QString>& locale,
                                                          const qsw::CancelToken& cancel) {
    VersionScreenshots result;
    result.localizationIDs = versionLocalizations(versionID, cancel);
    QList<std::pair<QString, QString>> chosen;
    for (auto it = result.localizationIDs.cbegin(); it != result.localizationIDs.cend(); ++it)
        if (!locale || it.key().compare(*locale, Qt::CaseInsensitive) == 0)
            chosen.append({it.key(), it.value()});

    // Guards the sets map in the result, which the parallel reads below all write to.
    QMutex mutex;
    // The first failure stops the reads not started yet and is thrown once those in flight ended.
    qsw::concurrentForEach(chosen, maxSetReadsInFlight, [&](const std::pair<QString, QString>& entry) {
        // The request runs before the lock is taken. Under the lock the reads would wait for each
        // other and the limit of four would gain nothing.
        const QList<ListingScreenshotSet> sets = screenshotSets(entry.second, false, cancel);
        QMutexLocker lock(&mutex);
        // Stored even when the list is empty, so a locale that was read without finding sets
        // differs from one that was not read.
        result.sets.insert(entry.first, sets);
    });
    return result;
}

QString ASCServerInterface::createScreenshotSet(const QString& localizationID, const QString& displayType,
                                                const qsw::CancelToken& cancel) {
    const QJsonObject body = resource(QStringLiteral("appScreenshotSets"),
                                      {{QStringLiteral("screenshotDisplayType"), displayType}},
                                      QStringLiteral("appStoreVersionLocalization"),
                                      QStringLiteral("appStoreVersionLocalizations"), localizationID);
    const auto data = ASCDocument::dataObject(
        send(QStringLiteral("/v1/appScreenshotSets"), HTTPMethod::post, body, {}, std::nullopt, cancel));
    // By now the POST has gone through, so this error concerns the answer and does not prove that
    // no set was created.
    if (!data || !data->value(QLatin1String("id")).isString())
        throw ASCError::malformedResponse(QStringLiteral("new screenshot set has no id"));
    return data->value(QLatin1String("id")).toString();
}

// The order of the IDs is the new order of the screenshots. Under JSON:API a PATCH to a to-many
// relationship replaces the whole list, so the caller has to pass every screenshot of the set and
// not just those that moved.
void ASCServerInterface::reorderScreenshots(const QString& setID, const QStringList& ids,
                                            const qsw::CancelToken& cancel) {
    QJsonArray data;
    for (const QString& id : ids)
        data.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("appScreenshots")},
                                {QStringLiteral("id"), id}});
    send(QStringLiteral("/v1/appScreenshotSets/") + segment(setID) +
             QStringLiteral("/relationships/appScreenshots"),
         HTTPMethod::patch, QJsonObject{{QStringLiteral("data"), data}}, {}, std::nullopt, cancel);
}

}  // namespace orv
