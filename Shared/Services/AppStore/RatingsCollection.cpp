/*
 * Asks the lookup about one app in each storefront, sorts the answers and reduces them to a total
 * and an average. A body is parsed to its first result, which becomes a rated, unlisted or
 * unreachable outcome, and the sweep files that outcome under the storefront code. The sweep
 * passes no judgement: judging is a separate step that takes the sweep's groups and the previous
 * counts. The weighted average is separate too and needs both the counts and the averages of a
 * sweep.
 */
#include "Services/AppStore/RatingsCollection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "platform/Error.h"
#include "utils/JSONHelpers.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

constexpr int pauseBetweenStorefrontsMs = 120;
constexpr int attempts = 3;

// The first result of a lookup answer, or an empty array marker; nothing when the shape is wrong.
struct FirstResult {
    // Tells a well-formed answer with no results, which settles the storefront as unlisted, from a
    // wrong shape, which is worth another attempt.
    bool empty = false;
    QJsonObject object;
};

std::optional<FirstResult> firstResult(const QByteArray& body) {
    const auto document = qsw::jsonDictionary(body);
    if (!document) return std::nullopt;
    const QJsonValue results = document->value(QStringLiteral("results"));
    if (!results.isArray()) return std::nullopt;
    const QJsonArray array = results.toArray();
    // All elements are checked although only the first is read, so one that is not an object makes
    // the whole answer unreadable.
    for (const QJsonValue& element : array)
        if (!element.isObject()) return std::nullopt;
    if (array.isEmpty()) return FirstResult{true, {}};
    return FirstResult{false, array.first().toObject()};
}

// The empty braces returned here stand for the default kind, unreadable. A count sent as text is
// unreadable too, while 0 is a valid count and gives a rated storefront.
RatingsCollection::ParsedCount ratingCountOf(const std::optional<FirstResult>& first) {
    using ParsedCount = RatingsCollection::ParsedCount;
    if (!first) return {};
    if (first->empty) return {ParsedCount::Kind::notListed, 0};
    const QJsonValue value = first->object.value(QStringLiteral("userRatingCount"));
    if (!value.isDouble()) return {};
    const double count = value.toDouble();
    if (!std::isfinite(count) || count < 0) return {};
    return {ParsedCount::Kind::count, count};
}

std::optional<double> averageRatingOf(const std::optional<FirstResult>& first) {
    if (!first || first->empty) return std::nullopt;
    const QJsonValue value = first->object.value(QStringLiteral("averageUserRating"));
    if (!value.isDouble()) return std::nullopt;
    const double average = value.toDouble();
    // An average of 0 is treated as no average, and 5 is still accepted. A rejected average does
    // not affect the count: the storefront stays rated, just without an average.
    if (!std::isfinite(average) || average <= 0 || average > 5) return std::nullopt;
    return average;
}

}  // namespace

const QStringList& RatingsCollection::ratingsStorefronts() {
    // Built on the first call and shared afterwards. The adjacent literals join into one string
    // before the split, so each line but the last must end in a blank, or two codes would fuse
    // into one.
    static const QStringList list = QStringLiteral(
                                        "us gb ca au de fr it es nl se no dk fi ie be at ch pt gr pl cz hu "
                                        "ro sk si hr bg lt lv ee lu is mt cy jp kr "
                                        "cn hk tw sg my th id ph vn in pk lk bd np mo kh la mm bn br mx ar "
                                        "cl co pe ve ec uy py bo cr pa gt hn ni sv "
                                        "do jm tt bs bb bz ru ua by kz ge am az md tr il sa ae qa kw bh om "
                                        "jo lb eg ma dz tn ly ng ke gh tz ug zm zw "
                                        "za ci sn cm ao mz mg mu bw na rw bj bf ml ne td mr gn tg cv gm gw "
                                        "nz fj pg to ws vu sb af ag ai al ba bm bt "
                                        "cd cg dm fm ga gd gy iq kg kn ky lc lr me mk mn ms mv mw nr pw rs "
                                        "sc sl sr st sz tc tj tm uz vc vg xk ye")
                                        .split(QLatin1Char(' '));
    return list;
}

RatingsCollection::ParsedCount RatingsCollection::parseRatingCount(const QByteArray& body) {
    return ratingCountOf(firstResult(body));
}

std::optional<double> RatingsCollection::parseAverageRating(const QByteArray& body) {
    return averageRatingOf(firstResult(body));
}

std::optional<QUrl> RatingsCollection::lookupURL(const QString& appID, const QString& storefront) {
    QUrl url = AppStoreEndpoint::lookupBaseURL();
    // The path is extended rather than replaced, so a path prefix in the base survives: "/x"
    // becomes "/x/lookup".
    url.setPath(url.path() + QStringLiteral("/lookup"));
    auto withID = qsw::appendingQueryItem(url, QStringLiteral("id"), appID);
    if (!withID) return std::nullopt;
    return qsw::appendingQueryItem(*withID, QStringLiteral("country"), storefront);
}

// Ends at the first definite answer. Failed requests, temporary statuses and unreadable bodies
// each use up one attempt, and running out of attempts gives unreachable.
RatingsCollection::StorefrontRating RatingsCollection::lookUpStorefrontRating(
    const QString& appID, const QString& storefront, const AppStoreEndpoint::Fetch& fetch,
    double retryDelayScale, const Sleeper& sleep) {
    const auto url = lookupURL(appID, storefront);
    if (!url || !url->isValid()) return StorefrontRating::unreachable();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // At scale 1 the waits are 1 × 1 × 500 = 500 ms and 2 × 2 × 500 = 2000 ms. The first
        // attempt never waits, and an empty sleeper skips the waits altogether.
        if (attempt > 0 && sleep) sleep(int(std::lround(attempt * attempt * 500 * retryDelayScale)));
        QByteArray body;
        int status = 200;
        try {
            auto [bytes, response] = fetch(*url);
            body = std::move(bytes);
            // A response that is no HTTP response (status 0) is parsed like a 200.
            status = response.statusCode() == 0 ? 200 : response.statusCode();
        } catch (const Error&) {
            continue;
        } catch (const std::exception&) {
            continue;
        }
        if (status != 200) {
            // Server errors and 429 may pass, so they are retried; another status such as 404
            // gives up at once.
            if (status > 499 || status == 429) continue;
            return StorefrontRating::unreachable();
        }
        // One parse serves both readings.
        const auto first = firstResult(body);
        const ParsedCount parsed = ratingCountOf(first);
        switch (parsed.kind) {
            case ParsedCount::Kind::count:
                return StorefrontRating::rated(parsed.count, averageRatingOf(first));
            case ParsedCount::Kind::notListed:
                return StorefrontRating::unlisted();
            case ParsedCount::Kind::unreadable:
                // This leaves only the switch, so the loop goes on to the next attempt.
                break;
        }
    }
    return StorefrontRating::unreachable();
}

RatingsCollection::StorefrontSweep RatingsCollection::sweepStorefronts(const QString& appID,
                                                                       const AppStoreEndpoint::Fetch& fetch,
                                                                       double retryDelayScale,
                                                                       const Sleeper& sleep,
                                                                       const Progress& progress) {
    StorefrontSweep sweep;
    // Files one outcome, for both passes. The average is stored or removed together with the
    // count, so no average stays behind from an earlier reading of the same storefront.
    const auto record = [&](const QString& storefront, const StorefrontRating& rating,
                            QStringList& unreachable) {
        switch (rating.kind) {
            case StorefrontRating::Kind::rated:
                sweep.answered.insert(storefront, rating.count);
                if (rating.average)
                    sweep.averages.insert(storefront, *rating.average);
                else
                    sweep.averages.remove(storefront);
                break;
            case StorefrontRating::Kind::unlisted:
                sweep.unlisted << storefront;
                break;
            case StorefrontRating::Kind::unreachable:
                unreachable << storefront;
                break;
        }
    };
    const QStringList& storefronts = ratingsStorefronts();
    int unansweredRun = 0;
    for (qsizetype i = 0; i < storefronts.size(); ++i) {
        const StorefrontRating rating =
            lookUpStorefrontRating(appID, storefronts[i], fetch, retryDelayScale, sleep);
        record(storefronts[i], rating, sweep.unreachable);
        // An unlisted storefront is an answer as well and resets the run.
        unansweredRun = rating.kind == StorefrontRating::Kind::unreachable ? unansweredRun + 1 : 0;
        // The current storefront is already recorded, so mid(i + 1) adds just those not asked yet,
        // and every storefront still lands in one of the groups. Returning here also skips the
        // second pass.
        if (unansweredRun >= unreachableRunLimit) {
            // The App Store cannot be reached: the rest would only fail the same way, twice.
            sweep.unreachable.append(storefronts.mid(i + 1));
            sweep.storeUnreachable = true;
            return sweep;
        }
        if (progress) progress(int(i + 1), int(storefronts.size()));
        if (sleep) sleep(pauseBetweenStorefrontsMs);
    }
    if (!sweep.unreachable.isEmpty()) {
        // The list is emptied before the second pass because record appends to that same list.
        // Storefronts that answer now leave it, and those that fail again are put back.
        const QStringList again = std::exchange(sweep.unreachable, {});
        for (const QString& storefront : again) {
            record(storefront, lookUpStorefrontRating(appID, storefront, fetch, retryDelayScale, sleep),
                   sweep.unreachable);
            if (sleep) sleep(pauseBetweenStorefrontsMs);
        }
    }
    return sweep;
}

// Accepts a sweep in two stages: enough storefronts must have answered, and those missing must
// have held little of the last total. A rejected verdict carries a total of 0 and a reason.
RatingsCollection::RatingsSweepVerdict RatingsCollection::judgeRatingsSweep(
    const QMap<QString, double>& answered, const QStringList& unlisted, const QStringList& unreachable,
    const std::optional<QMap<QString, double>>& lastCounts) {
    const qsizetype a = answered.size(), u = unlisted.size(), r = unreachable.size();
    if (a == 0) return {false, 0, QStringLiteral("no storefront listed the app")};
    // Unlisted storefronts count as covered. The check above ensures a is at least 1, so the
    // divisor is never 0.
    const double coverage = double(a + u) / double(a + u + r);
    // With 179 storefronts, 5 unreachable give 174 / 179 = 97.2% and pass, while 6 give 173 / 179
    // = 96.6% and fail.
    if (coverage < 0.97)
        return {false, 0,
                QString::asprintf("coverage %.1f", coverage * 100) + QStringLiteral("% — only ") +
                    QString::number(a + u) + QStringLiteral(" of ") + QString::number(a + u + r) +
                    QStringLiteral(" storefronts answered")};
    const RatingsSweepVerdict accept{true, totalRatingCount(answered), {}};
    // Without gaps, or without earlier counts to measure them by, coverage alone decides.
    if (r == 0 || !lastCounts) return accept;
    double last = 0;
    for (double value : *lastCounts) last += value;
    // Also keeps the division by last below from dividing by zero.
    if (last <= 0) return accept;
    double missing = 0;
    QList<QPair<QString, double>> named;
    for (const QString& storefront : unreachable) {
        // A storefront absent from the last counts weighs 0, so it neither adds to the missing
        // share nor gets named.
        const double value = lastCounts->value(storefront, 0);
        missing += value;
        if (value > 0) named.append({storefront, value});
    }
    // With a last total of 10000, missing storefronts that held 50 are accepted (0.5%), and 60 are
    // rejected (0.6%).
    if (missing / last <= 0.005) return accept;
    // Largest first, so that the reason names the up to three storefronts that matter most; equal
    // counts keep their sweep order.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    QStringList names;
    for (qsizetype i = 0; i < named.size() && i < 3; ++i) names << named[i].first;
    return {false, 0,
            QString::asprintf("unreachable storefronts were %.1f", missing / last * 100) +
                QStringLiteral("% of the last total (") + names.join(QStringLiteral(", ")) +
                QLatin1Char(')')};
}

double RatingsCollection::totalRatingCount(const QMap<QString, double>& answered) {
    double total = 0;
    for (double value : answered) total += value;
    return total;
}

std::optional<double> RatingsCollection::weightedAverageRating(const QMap<QString, double>& counts,
                                                               const QMap<QString, double>& averages) {
    double sum = 0, weight = 0;
    for (auto it = averages.cbegin(); it != averages.cend(); ++it) {
        const double count = counts.value(it.key(), 0);
        if (count <= 0) continue;
        sum += it.value() * count;
        weight += count;
    }
    // Reached with no weight when no average has a positive count, where a division would be 0 /
    // 0.
    if (weight <= 0) return std::nullopt;
    return sum / weight;
}

}  // namespace orv
