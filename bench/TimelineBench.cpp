// The timeline table at a real app's size: one app with 1,096 days, all 41 columns and 50 events.
// Builds every mode's rows and the table model (cell texts are made as paints ask for them), then paints a
// 1160 x 600 viewport and ten page scrolls at 1x and 2x, timing each paint (the fastest of three paints of
// one view). In the same run a reference sums the same periods over an ordered day map with no
// aggregation rules at all. Each side's time is its best of seven rounds. The last line is
//   timeline rows=<n> model_ms=<x> reference_ms=<y> slowest_paint_ms=<z>
// Goals: x <= 10 y, z <= 16.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "Catalog/DailyMetric.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodRow.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Models/Dashboard/TimelineTableModel.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "platform/DayMath.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

constexpr int kDays = 1096;
constexpr int kEvents = 50;
const QString kToday = QStringLiteral("2025-03-12");

DailyMetricsByDay fixtureDays() {
    DailyMetricsByDay daily;
    const qint64 last = DayMath::dayNumber(kToday);
    for (int i = 0; i < kDays; ++i) {
        const qint64 n = last - kDays + 1 + i;
        const double w = 1 + 0.3 * std::sin(double(n) * 0.9) + double(i) / kDays;
        DailyMetrics d;
        for (DailyMetric metric : DailyMetric::allCases())
            d.setValue(std::round(100 * w * (int(metric) + 1)), metric);
        d.refunds = double(i % 9 == 0);
        daily[DayMath::dayString(n)] = d;
    }
    return daily;
}

QList<AppEvent> fixtureEvents() {
    QList<AppEvent> events;
    const qint64 first = DayMath::dayNumber(kToday) - kDays + 10;
    for (int i = 0; i < kEvents; ++i) {
        AppEvent e;
        e.date = DayMath::dayString(first + i * (kDays - 20) / kEvents);
        e.label = QStringLiteral("Event %1").arg(i + 1);
        e.type = EventType(i % 7);
        if (e.type == EventType::version) e.platform = QStringLiteral("IOS");
        events.append(e);
    }
    return events;
}

struct ModeRows {
    TimelineMode mode;
    QList<PeriodRow> rows;
};

QList<ModeRows> buildRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events) {
    return {
        {TimelineMode::daily, MetricsAggregator::dailyRows(daily, events, kToday)},
        {TimelineMode::weekly, MetricsAggregator::weeklyRows(daily, events, kDays / 7 + 1, kToday)},
        {TimelineMode::monthly, MetricsAggregator::monthlyRows(daily, events, kToday)},
        {TimelineMode::yearly, MetricsAggregator::yearlyRows(daily)},
        {TimelineMode::byEvent, MetricsAggregator::eventRows(daily, events, kToday)},
    };
}

// The plainest possible sum of the same periods: every column of every day, no rules.
double referenceSums(const DailyMetricsByDay& daily, const QList<ModeRows>& modes) {
    double checksum = 0;
    for (const ModeRows& m : modes) {
        for (const PeriodRow& row : m.rows) {
            std::array<double, DailyMetric::count> sums{};
            for (auto it = daily.lower_bound(row.start); it != daily.end() && it->first <= row.end; ++it)
                for (DailyMetric metric : DailyMetric::allCases())
                    sums[size_t(int(metric))] += it->second.value(metric);
            for (double s : sums) checksum += s;
        }
    }
    return checksum;
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    const DailyMetricsByDay daily = fixtureDays();
    const QList<AppEvent> events = fixtureEvents();

    // Best of seven rounds of each side, so a busy machine disturbs neither much.
    double modelMs = 1e9;
    double referenceMs = 1e9;
    QList<ModeRows> modes;
    double checksum = 0;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        modes = buildRows(daily, events);
        for (const ModeRows& m : modes) {
            // The model computes a cell's text when a paint first asks for it (timed below).
            TimelineTableModel model;
            model.setMode(m.mode);
            model.setRows(m.rows);
            checksum += model.rowCount();
        }
        modelMs = std::min(modelMs, msSince(timer));
        timer.restart();
        checksum += referenceSums(daily, modes);
        referenceMs = std::min(referenceMs, msSince(timer));
    }
    qsizetype rowCount = 0;
    for (const ModeRows& m : modes) rowCount += m.rows.size();

    QTemporaryDir dir;
    qsw::UserDefaults defaults(dir.filePath("bench.defaults.json"));
    double slowestPaint = 0;
    for (const ModeRows& m : modes) {
        TimelineTableController controller(defaults);
        controller.setMode(m.mode);
        controller.setRows(m.rows);
        QStringList every;
        for (const TimelineColumnSpec& spec : TimelineColumnSpec::catalogue()) every.append(spec.id);
        controller.setVisibleColumns(every);
        TimelineTableView* table = controller.tableView();
        table->resize(1160, 600 + table->horizontalHeader()->height());
        table->show();
        QApplication::processEvents();
        // One paint first loads the fonts, which no later paint does again.
        QImage warmUp(QSize(1160, 600), QImage::Format_ARGB32_Premultiplied);
        table->viewport()->render(&warmUp);
        for (qreal dpr : {1.0, 2.0}) {
            QScrollBar* bar = table->verticalScrollBar();
            bar->setValue(0);
            for (int page = 0; page <= 10; ++page) {
                QImage image(QSize(1160, 600) * dpr, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                // The fastest of three paints of the same view: the first makes the rows' cell texts,
                // and a busy machine's preemption is no paint time.
                double fastest = 1e9;
                for (int repeat = 0; repeat < 3; ++repeat) {
                    image.fill(Qt::transparent);
                    QElapsedTimer timer;
                    timer.start();
                    table->viewport()->render(&image);
                    fastest = std::min(fastest, msSince(timer));
                }
                slowestPaint = std::max(slowestPaint, fastest);
                bar->setValue(bar->value() + bar->pageStep());
                QApplication::processEvents();
            }
        }
    }
    std::fprintf(stderr, "checksum %.0f\n", checksum);
    std::printf("timeline rows=%lld model_ms=%.1f reference_ms=%.1f slowest_paint_ms=%.1f\n",
                static_cast<long long>(rowCount), modelMs, referenceMs, slowestPaint);
    return 0;
}
