/*
 * Looks up artwork addresses one storefront at a time and sorts the identifiers left without one
 * into failed and unlisted. lookUpArtwork() asks the US storefront for everything, then lets
 * nextStorefront() choose where to ask for the rest. Each storefront is cut into batches by
 * lookUpArtworkInCountry(), and lookUpArtworkBatch() fetches, retries and parses a single batch. A
 * failed batch comes back as an empty optional and becomes a list of its identifiers, so it costs
 * the other batches nothing. Addresses already found are returned even when a pause reports
 * cancellation.
 */
#include "app/Services/Common/AppIconLookup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "utils/URLHelpers.h"

namespace orv {

namespace {

// Answers whether to go on. Without a pause function there is no waiting and no cancellation. The
// scaled time is cut to whole milliseconds: 120 at a scale of 0.01 waits 1.
bool pause(const AppIconLookup::Transport& transport, double milliseconds) {
    const auto scaled = static_cast<int>(milliseconds * transport.delayScale);
    return !transport.pause || transport.pause(scaled);
}

// Status answers worth another attempt: refused for now, throttled, or the server's own trouble.
bool isRetryableStatus(int status) {
    return status == 403 || status == 429 || status >= 500;
}

// The answer carries identifiers as JSON numbers while callers use text, so 1234567 has to become
// "1234567" to match. Text, fractions and missing values give nothing.
std::optional<QString> trackIDText(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // Identifiers are whole numbers well inside the range a double holds exactly.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    // Converted through an integer because QString::number() on a double would write 1234567 as
    // "1.23457e+06".
    return QString::number(static_cast<qint64>(number));
}

}  // namespace

std::optional<QUrl> AppIconLookup::lookupURL(const QStringList& ids, const QString& country) {
    QUrl url = AppStoreEndpoint::lookupBaseURL();
    if (!url.isValid()) return std::nullopt;
    url.setPath(url.path() + QStringLiteral("/lookup"));
    auto withIDs = qsw::appendingQueryItem(url, QStringLiteral("id"), ids.join(QLatin1Char(',')));
    if (!withIDs) return std::nullopt;
    return qsw::appendingQueryItem(*withIDs, QStringLiteral("country"), country);
}

std::optional<AppIconLookup::ArtworkURLs> AppIconLookup::parseArtworkResponse(const QByteArray& body,
                                                                              const QStringList& ids) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue results = document.object().value(QStringLiteral("results"));
    if (!results.isArray()) return std::nullopt;
    const QJsonArray array = results.toArray();
    // One malformed entry rejects the whole answer, so the batch is tried again instead of its
    // apps passing for unlisted.
    for (const QJsonValue& entry : array)
        if (!entry.isObject()) return std::nullopt;

    const QSet<QString> requested(ids.cbegin(), ids.cend());
    ArtworkURLs urls;
    for (const QJsonValue& entry : array) {
        const QJsonObject object = entry.toObject();
        const auto id = trackIDText(object.value(QStringLiteral("trackId")));
        if (!id || !requested.contains(*id)) continue;
        for (const char* key : {"artworkUrl512", "artworkUrl100", "artworkUrl60"}) {
            const auto found = object.constFind(QLatin1String(key));
            // Only an absent key moves on to the next size. A key that is present but not text,
            // such as a null "artworkUrl512", ends the search and leaves the app without an
            // address.
            if (found == object.constEnd()) continue;
            if (found->isString()) urls.insert(*id, found->toString());
            break;
        }
    }
    // An empty map is a success: the storefront answered and lists none of these apps. Callers
    // must keep it apart from nullopt, which marks the identifiers as failed.
    return urls;
}

std::optional<AppIconLookup::ArtworkURLs> AppIconLookup::lookUpArtworkBatch(const QStringList& ids,
                                                                            const QString& country,
                                                                            const Transport& transport) {
    const auto url = lookupURL(ids, country);
    if (!url || !transport.fetch) return std::nullopt;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        try {
            const auto [body, response] = transport.fetch(*url);
            const int status = response.statusCode();
            // A status of 0 is no HTTP answer (a local file): its body is read like a 200's.
            if (status != 200 && status != 0 && !isRetryableStatus(status)) return std::nullopt;
            if (status == 200 || status == 0) {
                if (auto urls = parseArtworkResponse(body, ids)) return urls;
            }
        } catch (const std::exception&) {
            // A transport failure: the attempt failed.
        }
        // No wait follows the last attempt, as nothing would come after it.
        if (attempt + 1 == attempts) break;
        // Grows with the square of the attempt: 1 × 1 × 2000 = 2000 ms, then 2 × 2 × 2000 = 8000
        // ms. A pause cut short by cancellation makes the batch count as failed.
        const double delay = (attempt + 1) * (attempt + 1) * 2000.0;
        if (!pause(transport, delay)) break;
    }
    return std::nullopt;
}

AppIconLookup::CountryResult AppIconLookup::lookUpArtworkInCountry(const QStringList& ids,
                                                                   const QString& country,
                                                                   const Transport& transport) {
    CountryResult result;
    // 250 identifiers give batches starting at 0, 100 and 200, the last with 50 since mid() stops
    // at the end of the list, and two pauses between them.
    for (qsizetype start = 0; start < ids.size(); start += batchSize) {
        const QStringList batch = ids.mid(start, batchSize);
        if (start > 0 && !pause(transport, spacingMilliseconds)) {
            // On cancellation this batch and all those after it count as failed, since none of
            // them was requested.
            result.failedIDs += ids.mid(start);
            break;
        }
        if (const auto urls = lookUpArtworkBatch(batch, country, transport))
            result.artworkURLs.insert(*urls);
        else
            result.failedIDs += batch;
    }
    return result;
}

std::optional<std::pair<QString, QStringList>> AppIconLookup::nextStorefront(
    const QStringList& missing, const QHash<QString, QSet<QString>>& storefronts,
    const QSet<QString>& tried) {
    QHash<QString, int> counts;
    for (const QString& id : missing) {
        // An app with no known storefronts adds nothing here, so it can never keep the search
        // going.
        for (const QString& code : storefronts.value(id))
            if (!tried.contains(code)) ++counts[code];
    }
    if (counts.isEmpty()) return std::nullopt;
    QString best;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // QHash has no fixed iteration order, so ties need a rule to give the same choice every
        // run: with gb 2, de 2 and fr 1 the result is de.
        if (it.value() > bestCount || (it.value() == bestCount && it.key() < best)) {
            best = it.key();
            bestCount = it.value();
        }
    }
    QStringList ids;
    for (const QString& id : missing)
        if (storefronts.value(id).contains(best)) ids.append(id);
    return std::make_pair(best, ids);
}

AppIconLookup::Result AppIconLookup::lookUpArtwork(const QStringList& ids,
                                                   const QHash<QString, QSet<QString>>& storefronts,
                                                   const Transport& transport) {
    const QString us = QStringLiteral("us");
    CountryResult first = lookUpArtworkInCountry(ids, us, transport);
    Result result;
    result.artworkURLs = first.artworkURLs;
    QSet<QString> failed(first.failedIDs.cbegin(), first.failedIDs.cend());

    QStringList missing;
    for (const QString& id : ids)
        if (!result.artworkURLs.contains(id)) missing.append(id);
    // Codes are compared as written, so the storefront sets need the same lower-case "us" or the
    // US storefront would be asked again.
    QSet<QString> tried{us};
    // Ends because each round adds one untried code to the set. Once nothing is missing,
    // nextStorefront() has nothing to count and the loop stops as well.
    while (const auto next = nextStorefront(missing, storefronts, tried)) {
        const auto& [country, countryIDs] = *next;
        tried.insert(country);
        if (!pause(transport, spacingMilliseconds)) {
            for (const QString& id : countryIDs) failed.insert(id);
            break;
        }
        const CountryResult found = lookUpArtworkInCountry(countryIDs, country, transport);
        for (auto it = found.artworkURLs.cbegin(); it != found.artworkURLs.cend(); ++it)
            if (!result.artworkURLs.contains(it.key())) result.artworkURLs.insert(it.key(), it.value());
        for (const QString& id : found.failedIDs) failed.insert(id);
        // Apps found in this round no longer weigh in the next choice of storefront.
        missing.removeIf([&](const QString& id) { return result.artworkURLs.contains(id); });
    }

    // The failed set may still hold identifiers that a later storefront supplied; walking only the
    // missing ones leaves those out. An app whose US request failed and that a second storefront
    // answered without listing counts as failed, because the US answer is still unknown.
    for (const QString& id : missing)
        (failed.contains(id) ? result.failedIDs : result.unlistedIDs).append(id);
    return result;
}

}  // namespace orv
