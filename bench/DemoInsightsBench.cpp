// bench/demo-insights: building the demo app's insights file cold (the planned year of cards with the
// demo metrics generated again, the sample error cards, the merge), answering requests from the kept
// file, and building the three fixed reports, timed against decoding the encoded 69-card insights
// file with the records' own JSON codec. Rounds are interleaved; medians are printed.
// Goals: build <= 5 × decode, a warm request <= decode / 4, the three reports <= 2 × decode.
#include <unicode/calendar.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Model/Insights/InsightsFile.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

std::unique_ptr<icu::Calendar> calendar() {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(status));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--rounds") rounds = std::max(1, QByteArray(argv[i + 1]).toInt());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString today = DemoData::utcDay(now);
    const QString appID = QString(DemoData::appID);
    // The generator's and the plan's one-time tables are made before the timed rounds.
    DemoData::makeDemoApp(QUuid::createUuid(), today, DemoData::seed);
    const auto zone = calendar();
    const QByteArray encoded =
        json::writeDocument(InsightsFile(DemoData::insights(today, *zone)).toJson(), false);

    std::vector<double> build, warm, reports, decode;
    qsizetype cards = 0;
    for (int round = 0; round < rounds; ++round) {
        UIStateChanges uiState;
        DemoInsights demo(
            uiState, [now] { return now; }, calendar);
        QElapsedTimer timer;
        timer.start();
        demo.file(appID);
        build.push_back(milliseconds(timer));

        timer.restart();
        for (int request = 0; request < 100; ++request) cards = demo.insights(appID).size();
        warm.push_back(milliseconds(timer) / 100);

        timer.restart();
        qsizetype length = 0;
        for (ReportCadence cadence : {ReportCadence::weekly, ReportCadence::monthly, ReportCadence::annual})
            length += DemoData::report(ReportPeriod::lastComplete(cadence, today)).size();
        reports.push_back(milliseconds(timer));
        if (length == 0) return 1;

        timer.restart();
        const InsightsFile decoded = json::decodeDocument<InsightsFile>(encoded);
        decode.push_back(milliseconds(timer));
        if (decoded.insights.size() != 69) return 1;
    }
    const double x = median(build), w = median(warm), r = median(reports), y = median(decode);
    std::printf(
        "rounds %d; goals build <= 5 x decode: %s, warm <= decode / 4: %s, reports <= 2 x decode: %s\n",
        rounds, x <= 5 * y ? "met" : "missed", w <= y / 4 ? "met" : "missed", r <= 2 * y ? "met" : "missed");
    std::printf("demo-insights cards=%lld build_ms=%.2f warm_ms=%.3f reports_ms=%.2f decode_ms=%.2f\n",
                static_cast<long long>(cards), x, w, r, y);
    return 0;
}
