/*
 * Walks the territory download table day by day, remembers which countries have already had
 * downloads, and turns a country's first day with downloads into a celebration card. The early
 * days of the history fill that memory without reporting anything, because a country seen then may
 * have been there before recording began. The walk covers the whole table, and the 30-day limit is
 * applied to its results, since a country's running number depends on all the days before it. The
 * days must come in ascending order, as the first one is taken as the start of the history.
 */
#include "Services/Insights/FirstCountryDownloadDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Catalog/Territories.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"
#include "Services/Insights/TerritoryDetector.h"

namespace orv {

QList<BreakdownNeed> FirstCountryDownloadDetector::breakdownNeeds() const {
    // Borrows the territory detector's need, so both read the same breakdown.
    return TerritoryDetector().breakdownNeeds();
}

void FirstCountryDownloadDetector::sortByCode(QList<std::pair<QString, double>>& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

QList<FirstCountryDownloadDetector::Arrival> FirstCountryDownloadDetector::arrivals(
    const std::map<QString, std::map<QString, double>>& byDay) {
    return arrivals(DailySplits::of(byDay));
}

QList<FirstCountryDownloadDetector::Arrival> FirstCountryDownloadDetector::arrivals(
    const DailySplits& table) {
    // Counts recorded days, not calendar days. Positions 0 to 89 just fill the seen set, so a
    // country first seen on the 90th recorded day gets no card at all, while one first seen on the
    // 91st does.
    static const qsizetype firstReportedPosition = 90;
    QList<Arrival> found;
    if (table.isEmpty()) return found;
    const QString historyBegins = table.days.first();
    // Day strings run year, month, day, so comparing them as text orders them by date. A history
    // that begins on 2024-01-01 itself does not count as a late start.
    const bool lateStart = historyBegins > QLatin1String("2024-01-01");
    // Which columns name a country, asked once per column rather than on every day.
    std::vector<char> isCountry(std::size_t(table.categories.size()), 0);
    for (qsizetype c = 0; c < table.categories.size(); ++c) {
        const QString& code = table.categories[c];
        // The code is upper-cased for the lookup alone; the seen set and the arrivals keep the
        // table's own spelling.
        isCountry[std::size_t(c)] = code.size() == 2 && isKnownTerritoryCode(code.toUpper());
    }
    QSet<QString> seen;
    bool noGap = true;
    qsizetype position = 0;
    qint64 previous = 0;
    for (qsizetype d = 0; d < table.days.size(); ++d) {
        const QString& day = table.days[d];
        const qint64 number = DayMath::dayNumber(day);
        // Neighbouring days differ by 1, so a jump from the 1st to the 3rd gives 2 and clears the
        // flag for good. Arrivals after the gap lose isLifetime; earlier ones keep it.
        if (position > 0 && number - previous >= 2) noGap = false;
        previous = number;
        QList<std::pair<QString, double>> arriving;
        for (qsizetype c = 0; c < table.categories.size(); ++c) {
            if (!table.hasEntry(d, c)) continue;
            const QString& code = table.categories[c];
            const double downloads = table.value(d, c);
            if (downloads > 0 && isCountry[std::size_t(c)] && !seen.contains(code))
                arriving.append({code, downloads});
        }
        // Gives countries arriving on the same day a fixed order, and so fixed numbers: with four
        // already seen, DE and FR become the fifth and sixth.
        sortByCode(arriving);
        for (const auto& [code, downloads] : arriving) {
            // Inserted before the arrival is built, so seen.size() includes this country.
            seen.insert(code);
            if (position >= firstReportedPosition)
                found.append(Arrival{code, day, downloads, seen.size(), historyBegins, lateStart && noGap});
        }
        ++position;
    }
    return found;
}

QList<Insight> FirstCountryDownloadDetector::detect(const InsightReviewInput& input) const {
    if (!input.hasCompleteDownloadHistory) return {};
    const QList<BreakdownNeed> needs = breakdownNeeds();
    if (needs.isEmpty()) return {};
    const auto table = input.dailySplits(needs.first());
    if (!table) return {};
    const QString cutoff = offsetDay(input.today, -30);
    QList<Insight> insights;
    for (const Arrival& arrival : arrivals(*table))
        if (arrival.day >= cutoff) insights.append(insight(arrival, input.appName, input.now));
    return insights;
}

Insight FirstCountryDownloadDetector::insight(const Arrival& arrival, const QString& appName,
                                              const QDateTime& now) {
    const QString country = territoryNameWithArticle(arrival.code);
    QString capitalised = country;
    // The name opens a sentence in the summary, so "the Netherlands" becomes "The Netherlands".
    // Indexing an empty string is out of range, hence the check.
    if (!capitalised.isEmpty()) capitalised[0] = capitalised[0].toUpper();
    const QString downloads =
        arrival.downloads <= 1 ? QStringLiteral("first download")
                               : QStringLiteral("first %1 downloads").arg(wholeNumberText(arrival.downloads));
    const QString month = monthYearLabel(arrival.historyBegins);

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::firstCountryDownload).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = arrival.day;
    card.subject = arrival.code;
    card.title = QStringLiteral("Your first download from %1!").arg(country);
    // The values go in through one arg call, so a percent sequence inside the app name is not
    // taken for a placeholder.
    card.detail =
        QStringLiteral("%1 got its %2 from %3 on %4.")
            .arg(appName, downloads, country, mediumDayLabel(arrival.day)) +
        (arrival.isLifetime
             ? QString()
             : QStringLiteral(" Orvenna\u2019s download history for %1 begins in %2.").arg(appName, month));
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral("A new country for %1! %2 is the %3 country where people have downloaded it")
            .arg(appName, capitalised, ordinal(arrival.countryNumber)) +
        (arrival.isLifetime ? QString() : QStringLiteral(" since %1").arg(month)) + QLatin1Char('.');
    presentation.countryNumber = arrival.countryNumber;
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
