/*
 * Turns daily totals into made-up but repeatable values per territory. For each reported day in
 * the range the requested columns are summed, and the sum is shared out by a fixed weight table
 * whose entries are varied by hashes of territory, columns and day. Since the variation comes from
 * hashing and not from a random generator, no state is kept and days can be computed in any order.
 */
#include "app/Services/Demo/DemoTerritoryBreakdown.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace orv {

// Weights are relative, because the split divides by the sum of the varied shares. Changing one
// therefore moves the other territories' parts too, and the row order decides ties.
const QList<QPair<QString, double>>& demoTerritoryWeights() {
    static const QList<QPair<QString, double>> weights{
        {"US", 40},  {"GB", 9},   {"CA", 6},   {"AU", 5},   {"DE", 5},    {"FR", 3.5},  {"NL", 2.5},
        {"JP", 2.5}, {"SE", 2},   {"NZ", 2},   {"IE", 1.6}, {"IT", 1.5},  {"ES", 1.5},  {"BR", 1.4},
        {"MX", 1.2}, {"CH", 1.1}, {"NO", 1},   {"DK", 1},   {"IN", 1},    {"BE", 0.9},  {"AT", 0.8},
        {"PL", 0.7}, {"SG", 0.6}, {"ZA", 0.6}, {"KR", 0.5}, {"HK", 0.5},  {"FI", 0.5},  {"PT", 0.4},
        {"PH", 0.4}, {"AR", 0.3}, {"TW", 0.3}, {"CL", 0.3}, {"IL", 0.3},  {"AE", 0.3},  {"TR", 0.2},
        {"CO", 0.2}, {"GR", 0.2}, {"CZ", 0.2}, {"MY", 0.2}, {"TH", 0.15}, {"RO", 0.15}, {"HU", 0.1},
        {"IS", 0.1}, {"LU", 0.1},
    };
    return weights;
}

double stableFraction(const QString& text) {
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : text.toUtf8()) {
        // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended
        // and change the upper bits of the hash.
        hash ^= static_cast<quint8>(byte);
        hash *= 1099511628211ULL;
    }
    return static_cast<double>(hash % 10000) / 10000.0;
}

std::map<QString, double> demoTerritorySplit(double total, const QString& seed, const QString& day,
                                             bool money) {
    std::map<QString, double> split;
    // Written as a negation so that NaN ends here too, along with zero and negative totals.
    if (!(total > 0)) return split;
    const QList<QPair<QString, double>>& weights = demoTerritoryWeights();
    std::vector<double> shares;
    shares.reserve(weights.size());
    // The two factors lie in [0.6, 1.4) and [0.5, 1.5), so a share stays between 0.3 and 2.1 times
    // its weight. Shares are thus positive and their sum can be divided by.
    for (const auto& [code, weight] : weights) {
        // Fixed per territory and set of columns, times a factor that varies from day to day.
        shares.push_back(weight * (0.6 + 0.8 * stableFraction(code + seed)) *
                         (0.5 + stableFraction(code + seed + day)));
    }
    const double sum = std::accumulate(shares.begin(), shares.end(), 0.0);
    // Money is split in cents, counts in units: whole numbers either way, handed out by the largest
    // remainders, so the parts add up exactly to the (rounded) total.
    const double unit = money ? 100 : 1;
    std::vector<double> parts(shares.size());
    double floors = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        shares[i] = shares[i] * total / sum * unit;
        parts[i] = std::floor(shares[i]);
        floors += parts[i];
    }
    // Ties keep table order.
    std::vector<size_t> order(shares.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return shares[a] - parts[a] > shares[b] - parts[b]; });
    // Shares of 4.6, 3.3 and 2.1 from a total of 10 have floors adding up to 9, so one unit is
    // missing and goes to the first, giving 5, 3 and 2. Rounding also absorbs floating-point error
    // in the difference.
    const auto missing = static_cast<qint64>(std::round(total * unit - floors));
    for (qint64 k = 0; k < missing && k < qint64(order.size()); ++k) parts[order[size_t(k)]] += 1;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i] > 0) split[weights[qsizetype(i)].first] = parts[i] / unit;
    return split;
}

DemoTerritoryBreakdown demoTerritoryBreakdown(const QStringList& columns, const QString& from,
                                              const QString& through, const DailyMetricsByDay& daily) {
    DemoTerritoryBreakdown result;
    // The order of the columns counts: the same columns joined differently give another seed and
    // so another split of the same total.
    const QString seed = columns.join(QLatin1Char('+'));
    const bool money = columns.contains(QStringLiteral("sales"));
    for (const auto& [day, metrics] : daily) {
        // Comparing the days as text is enough, as "yyyy-MM-dd" sorts by date.
        if (day < from || day > through || !metrics.hasReportData) continue;
        double total = 0;
        for (const QString& column : columns) total += metrics.value(column);
        result.values[day] = demoTerritorySplit(total, seed, day, money);
    }
    return result;
}

}  // namespace orv
