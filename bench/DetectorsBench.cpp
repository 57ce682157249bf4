// The metric and review detectors at a five-year app's size: one generated app of 1,826 days (every
// metric read, breakdowns by source, 60 territories, device and version, 41 version events, rating
// readings, about 3,000 reviews, refunds, sales-report days and one planted episode per detector). Ten rounds
// of the whole registry over the input, each with a fresh cache (no merge, no write), against a reference
// that reads the same input once per round (every daily value, breakdown cell, rating average and review
// summed). Medians. A planted episode not found fails the run. The slowest detector is timed alone over a
// fresh cache holding the review's merged sales input. The last line is
//   detectors days=<n> detectors=<k> registry_ms=<x> reference_ms=<y> slowest=<type> slowest_ms=<z>
// Goals: x <= 30 y, z <= 5 y.
#include <cxxabi.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <map>
#include <memory>
#include <typeinfo>

#include "Services/Insights/InsightReview.h"
#include "support/PlantedDetectorWorld.h"

using namespace orv;

namespace {

constexpr int kRounds = 10;
constexpr int kDays = 1826;
const QString kToday = QStringLiteral("2025-11-11");

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString typeName(const InsightDetector& detector) {
    int status = 0;
    const char* mangled = typeid(detector).name();
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromLatin1(status == 0 ? demangled.get() : mangled);
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// Every daily value and every breakdown cell, summed: what any detector must at least read.
double readEverything(const InsightReviewInput& input) {
    double sum = 0;
    for (const auto& [day, metrics] : input.daily) {
        for (const QString& key : DailyMetrics::requiredKeys()) sum += metrics.value(key);
        for (const QString& key : DailyMetrics::optionalKeys()) sum += metrics.value(key);
    }
    for (const auto& [report, file] : input.breakdowns)
        for (const auto& [day, byMetric] : file.rows)
            for (const auto& [metric, byDimension] : byMetric)
                for (const auto& [dimension, categories] : byDimension)
                    for (const auto& [category, value] : categories) sum += value;
    for (const auto& [day, sales] : *input.salesReportDays)
        for (const auto& [metric, value] : sales.metrics) sum += value;
    for (auto it = input.ratingAverages.begin(); it != input.ratingAverages.end(); ++it) sum += it.value();
    if (input.reviews)
        for (const CustomerReview& review : input.reviews->reviews)
            sum += static_cast<double>(review.rating) +
                   static_cast<double>(review.createdDate.toSecsSinceEpoch() % 7) +
                   review.versionString.value_or(QString()).size();
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const InsightReviewInput world = orvtest::plantedDetectorWorld(kToday, kDays, true);
    const InsightReview::Detectors& detectors = InsightReview::allDetectors();

    std::vector<double> registry;
    std::vector<double> reference;
    std::map<QString, std::vector<double>> perDetector;
    QList<Insight> told;
    volatile double sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        InsightReviewInput input = world;
        input.shared = std::make_shared<InsightReviewShared>();
        QElapsedTimer timer;
        timer.start();
        const auto output = InsightReview::run(input, detectors, true);
        registry.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        told = output.insights;

        // Each detector alone, over its own fresh cache, for the slowest. The input with the sales
        // reports merged in is the review's, made once for all detectors: it is made before the clock
        // starts, as the registry's first asker makes it for the others.
        for (const InsightDetector* detector : detectors) {
            InsightReviewInput alone = world;
            alone.shared = std::make_shared<InsightReviewShared>();
            const InsightReviewInput& merged = alone.withSalesReports();
            timer.restart();
            const InsightReviewInput& given = detector->usesSalesReports() ? merged : alone;
            sink = sink + static_cast<double>(detector->detect(given).size());
            perDetector[typeName(*detector)].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }

        timer.restart();
        sink = sink + readEverything(world);
        reference.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    int missing = 0;
    for (const orvtest::PlantedCard& card : orvtest::plantedCards(kToday, kDays)) {
        const bool found = std::any_of(told.begin(), told.end(), [&](const Insight& insight) {
            return insight.rawKind == QLatin1String(card.kind) &&
                   insight.title == QString::fromUtf8(card.title);
        });
        if (!found) {
            std::fprintf(stderr, "planted episode not found: %s \"%s\"\n", card.kind, card.title);
            ++missing;
        }
    }
    if (missing) return 1;

    QString slowest;
    double slowestMs = -1;
    for (const auto& [name, times] : perDetector) {
        const double ms = median(times);
        std::fprintf(stderr, "  %-36s %8.2f ms\n", qPrintable(name), ms);
        if (ms > slowestMs) {
            slowestMs = ms;
            slowest = name;
        }
    }
    std::printf(
        "detectors days=%d detectors=%lld registry_ms=%.2f reference_ms=%.2f slowest=%s slowest_ms=%.2f\n",
        kDays, static_cast<long long>(detectors.size()), median(registry), median(reference),
        qPrintable(slowest), slowestMs);
    return 0;
}
