// bench/demo: installing the demo app into an empty data folder (generating the record and a year of
// metrics, writing config.json through the data store, the metrics file and the icon) timed against
// writing the same metrics file with the records' own encoder alone. Rounds are interleaved, each
// into a fresh folder; medians are printed. Goal: install <= 2 × encode + 20 ms.
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Demo/DemoData.h"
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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int rounds = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--rounds") rounds = std::max(1, QByteArray(argv[i + 1]).toInt());

    std::vector<double> install;
    std::vector<double> encode;
    for (int round = 0; round < rounds; ++round) {
        {
            QTemporaryDir folder;
            NotificationCenter center;
            DataStore store(DataStore::Program::application, folder.path(), center);
            AppIconService icons(store);
            QElapsedTimer timer;
            timer.start();
            DemoData::installDemoApp(store, [&](const QString& asset, const QString& appID) {
                return icons.installIconAsset(asset, appID);
            });
            install.push_back(milliseconds(timer));
        }
        {
            QTemporaryDir folder;
            const DemoData::Generated generated = DemoData::makeDemoApp(
                QUuid::createUuid(), DemoData::utcDay(QDateTime::currentDateTimeUtc()), DemoData::seed);
            const AppMetricsFile file =
                DemoData::metricsFile(generated.daily, QDateTime::currentDateTimeUtc());
            const DataPath path =
                DataPaths(folder.path())
                    .appFile(QStringLiteral("metrics"), DemoData::appID, QStringLiteral(".json"));
            QElapsedTimer timer;
            timer.start();
            path.write(json::writeDocument(file.toJson(), false));
            encode.push_back(milliseconds(timer));
        }
    }
    const double x = median(install);
    const double y = median(encode);
    std::printf("rounds %d; goal install <= 2 x encode + 20 ms: %s\n", rounds,
                x <= 2 * y + 20 ? "met" : "missed");
    std::printf("demo install_ms=%.1f encode_ms=%.1f\n", x, y);
    return 0;
}
