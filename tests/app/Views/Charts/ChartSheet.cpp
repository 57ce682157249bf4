/*
 * Builds the application's chart views offscreen on made-up figures and paints them into images.
 * The constructor does most of the work: it installs style and palette, creates the views, passes
 * them to the adopt lambda, which shows them without a window on the screen and files them under a
 * name, then hovers, selects or loads so that there is something to see. The static functions
 * supply figures computed from dates, sines and fixed weights, with no random part. State owns the
 * views and what they were given, and render paints a view found by name. A QApplication has to
 * exist first.
 */
#include "ChartSheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>

#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodRow.h"
#include "app/Common/TimelineFixture.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Dashboard/HighlightCardReading.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Services/Charts/BreakdownLoader.h"
#include "app/ViewControllers/Charts/RangeChartController.h"
#include "app/ViewControllers/Territories/TerritoriesViewController.h"
#include "app/Views/Charts/ChartWithTable.h"
#include "app/Views/Charts/MetricChartView.h"
#include "app/Views/Charts/RangeChartView.h"
#include "app/Views/Charts/StackedChartView.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Dashboard/ComparisonView.h"
#include "app/Views/Dashboard/HighlightCardsView.h"
#include "app/Views/Dashboard/HighlightSparkline.h"
#include "app/Views/Territories/TerritoryMapView.h"
#include "platform/DayMath.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace orvtest {

namespace {

// Territory codes with their share of the figures, largest first.
const QList<QPair<QString, double>>& territoryWeights() {
    // Forty weights that add up to 96.73, so they can be read as percentages. The order counts:
    // territorySplit takes the first so many, and the position in the list is the salt for wobble,
    // so moving an entry changes its figures.
    static const QList<QPair<QString, double>> weights = {
        {"US", 24},   {"DE", 9},    {"GB", 8},    {"JP", 7},    {"FR", 6},    {"CA", 5},    {"AU", 4},
        {"IT", 3.4},  {"ES", 3.1},  {"NL", 2.6},  {"BR", 2.4},  {"SE", 2.1},  {"CH", 2},    {"KR", 1.9},
        {"MX", 1.7},  {"IN", 1.6},  {"PL", 1.4},  {"NO", 1.2},  {"DK", 1.1},  {"AT", 1},    {"BE", 0.95},
        {"FI", 0.8},  {"IE", 0.7},  {"NZ", 0.65}, {"PT", 0.6},  {"SG", 0.55}, {"TR", 0.5},  {"CN", 0.5},
        {"TW", 0.45}, {"HK", 0.4},  {"ZA", 0.35}, {"AR", 0.3},  {"CL", 0.28}, {"CO", 0.25}, {"CZ", 0.22},
        {"IL", 0.2},  {"AE", 0.18}, {"GR", 0.15}, {"HU", 0.12}, {"LU", 0.08}};
    return weights;
}

// A factor between 0.75 and 1.25 that repeats about every nine days (2π / 0.7). It depends on
// nothing but the day number and the salt. Each step of the salt shifts the wave by 1.3 radians,
// which keeps neighbouring territories from rising and falling together.
double wobble(qint64 day, int salt) {
    return 1 + 0.25 * std::sin(double(day) * 0.7 + salt * 1.3);
}

HighlightCard card(const char* column, HighlightCard::ChartStyle chart, int color,
                   HighlightCard::Span span = HighlightCard::Span::last30) {
    HighlightCard c;
    c.columnID = QString::fromLatin1(column);
    c.chart = chart;
    c.colorIndex = color;
    c.span = span;
    return c;
}

// Delivers a left-button or move event straight to the target, before returning. Qt looks for no
// child under the point here, so the position is in the target's own coordinates and the target
// has to be the widget that handles the event. A move names no button as its cause; buttons held
// during it go in the last argument.
void send(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace

// Members are destroyed from the last to the first, so the order here is a rule: the widgets go
// before the graph data, scroll positions and defaults they were built with, and the defaults go
// before the folder that holds their file.
struct ChartSheet::State {
    Appearance appearance;
    QTemporaryDir folder;
    std::unique_ptr<qsw::UserDefaults> defaults;
    ScrollPositionTable scrollPositions;
    std::unique_ptr<GraphTabData> graphData;
    std::unique_ptr<GraphTabData> breakdownData;
    // Plain pointers to the widgets in owned, in the order of adoption.
    QList<QPair<QString, QWidget*>> scenes;
    std::vector<std::unique_ptr<QWidget>> owned;
};

// Built on the first call and kept for the life of the process, so callers may hold the reference.
// 1,096 days are three years with one leap day: they run from 2022-03-13 to 2025-03-12.
const DailyMetricsByDay& ChartSheet::daily() {
    static const DailyMetricsByDay days = [] {
        DailyMetricsByDay d = timelineDays(QString::fromLatin1(lastDay), 1096);
        // Jagged: a second, faster swing on top of the weekly one, and a launch-week spike.
        for (auto& [day, metrics] : d) {
            // The swing has a period of about 2.3 days and multiplies the downloads by 0.65 to
            // 1.35. Other measures keep the fixture's values.
            const qint64 n = DayMath::dayNumber(day);
            metrics.firstTimeDownloads =
                std::round(metrics.firstTimeDownloads * (1 + 0.35 * std::sin(double(n) * 2.7)));
            // ISO dates sort as text in date order, so comparing strings is enough. Both ends
            // count, which makes seven days, and the first of them is the day of the price change
            // in events().
            if (day >= "2025-01-15" && day <= "2025-01-21") metrics.firstTimeDownloads *= 2.4;
        }
        return d;
    }();
    return days;
}

// The dates lie inside the span of daily(). Three of them, from 2024-06-10 on, also fall in the
// range that the constructor focuses in the graph tab.
QList<AppEvent> ChartSheet::events() {
    return {timelineEvent("2022-06-01", "1.0", EventType::version, QString("IOS")),
            timelineEvent("2023-03-14", "Spring sale", EventType::campaign),
            timelineEvent("2023-11-20", "Year in review post", EventType::blog),
            timelineEvent("2024-06-10", "Apps We Love", EventType::feature),
            timelineEvent("2025-01-15", "Price to $4.99", EventType::priceChange),
            timelineEvent("2025-03-03", "2.0", EventType::version, QString("IOS"))};
}

// Each share is the day's downloads times the weight as a percentage times the wobble. With 1,000
// downloads the US gets 240 before the wobble and 180 to 300 after it. The shares are rounded one
// by one and need not add up to the day's total. Both dates are inclusive, and days outside
// daily() are left out.
DimensionalDaily ChartSheet::territorySplit(int territories, const QString& from, const QString& through) {
    DimensionalDaily out;
    const auto& weights = territoryWeights();
    for (const auto& [day, metrics] : daily()) {
        if (day < from || day > through) continue;
        const qint64 n = DayMath::dayNumber(day);
        auto& split = out[day];
        // Asking for more territories than the table has gives the whole table.
        for (int i = 0; i < territories && i < weights.size(); ++i)
            split[weights[i].first] =
                std::round(metrics.firstTimeDownloads * weights[i].second / 100 * wobble(n, i));
    }
    return out;
}

// The reader captures nothing, so it may outlive the sheet, and it ignores its first argument: any
// app gets the same figures. Unlike territorySplit it does not start from daily() but from the
// weights alone, so it answers for whatever days it is asked.
TerritoryReport::Reader ChartSheet::territoryReader() {
    return [](const QString&, const QStringList& metrics, const QString& from, const QString& through) {
        TerritoryReport::Read read;
        const QString key = metrics.join(u'+');
        // Per 100 units of weight: the measures a report asks for, pre-orders none, the rest sales.
        double scale = 9.5;
        // The tests are case-sensitive and the first match wins. "ageView" leaves off the first
        // letter to match both "pageViews" and a name with "PageViews" inside. First-time
        // downloads together with redownloads get 1.4, the sum of 1.2 and 0.2 that each gets
        // alone, so the parts agree with the total.
        if (key.contains("preOrder"))
            scale = 0;
        else if (key.contains("uniqueImpressions"))
            scale = 25;
        else if (key.contains("impressions"))
            scale = 35;
        else if (key.contains("ageView"))
            scale = 6;
        else if (key.contains("firstTimeDownloads"))
            scale = key.contains("redownloads") ? 1.4 : 1.2;
        else if (key.contains("redownloads"))
            scale = 0.2;
        // No branch above assigns 9.5, so the starting value still being there means that none of
        // them matched. A new branch must not use that number, or its measure would get the refund
        // territory too.
        const bool sales = scale == 9.5;
        const auto& weights = territoryWeights();
        for (const QString& day : DayMath::days(from, through)) {
            const qint64 n = DayMath::dayNumber(day);
            // Creates the day's entry even when nothing is put in it, as happens for pre-orders.
            auto& split = read.byDay[day];
            for (int i = 0; i < weights.size(); ++i) {
                // The two hundreds cancel out, leaving scale times weight times wobble: US sales
                // are 9.5 × 24 = 228 a day, give or take a quarter.
                double value = std::round(100 * scale * weights[i].second / 100 * wobble(n, i));
                // One territory with net refunds in sales.
                if (sales && weights[i].first == "HU") value = -12;
                // Zeros are left out instead of stored. That empties pre-orders and also thins out
                // redownloads: a weight of 1.9 gives at most 0.2 × 1.9 × 1.25 = 0.475, which
                // rounds to 0.
                if (value != 0) split[weights[i].first] = value;
            }
        }
        return std::optional(read);
    };
}

// The list mixes bars, lines and a card without a chart, over several spans, to show the strip's
// variety in one picture. The readings come from daily(), with USD as the currency.
QList<HighlightCardPresentation> ChartSheet::cards() {
    const QList<HighlightCard> cards = {
        card("firstTimeDownloads", HighlightCard::ChartStyle::bars, 7),
        card("impressions", HighlightCard::ChartStyle::line, 0),
        card("conversionRate", HighlightCard::ChartStyle::bars, 4),
        card("pageViews", HighlightCard::ChartStyle::line, 5, HighlightCard::Span::last90),
        card("revenue", HighlightCard::ChartStyle::bars, 6),
        card("refunds", HighlightCard::ChartStyle::bars, 1, HighlightCard::Span::last7),
        card("crashes", HighlightCard::ChartStyle::line, 3),
        card("appStoreSessions", HighlightCard::ChartStyle::none, 8, HighlightCard::Span::thisMonth),
    };
    QList<HighlightCardPresentation> out;
    for (const HighlightCard& c : cards) {
        const TimelineColumnSpec* spec = TimelineColumnSpec::spec(c.columnID);
        // An id without a column spec drops its card silently, as does a reading that make turns
        // down below, so a misspelt id shows up as a shorter strip.
        if (!spec) continue;
        const auto reading = HighlightCardReading::compute(c, spec->column, daily());
        if (const auto p = HighlightCardPresentation::make(c, reading, QStringLiteral("USD"), false))
            out.append(*p);
    }
    return out;
}

ComparisonSnapshot ChartSheet::comparison() {
    const QList<PeriodRow> weeks =
        MetricsAggregator::weeklyRows(daily(), events(), 12, QString::fromLatin1(lastDay));
    // Of twelve rows, before takes rows 3 to 6 and after takes rows 7 to 11, so the two runs touch
    // without sharing a row. Both slices must hold rows, since the results of combine are
    // dereferenced.
    const qsizetype n = weeks.size();
    ComparisonSnapshot snapshot;
    snapshot.id = 1;
    snapshot.mode = TimelineMode::weekly;
    snapshot.appID = "1001";
    snapshot.appName = "Levenry";
    snapshot.before = *MetricsAggregator::combine(weeks.mid(n - 9, 4));
    snapshot.after = *MetricsAggregator::combine(weeks.mid(n - 5, 5));
    return snapshot;
}

// Style and palette are set for the whole application, so two sheets of different appearance
// should not be alive together. The constructor waits for two loads, up to 20 seconds each, and
// events are handled meanwhile.
ChartSheet::ChartSheet(Appearance appearance) : m_state(std::make_unique<State>()) {
    m_state->appearance = appearance;
    SymbolIcons::installThemeFallback();
    orv::ApplicationStyle::install();
    QApplication::setPalette(ColorRoles::palette(appearance));
    // The settings live in the sheet's temporary folder, which is removed with it, so the user's
    // own are neither read nor changed.
    m_state->defaults = std::make_unique<qsw::UserDefaults>(m_state->folder.filePath("app.defaults.json"));
    const QPalette palette = ColorRoles::palette(appearance);
    // Takes ownership of the widget. The attribute has to be set before show(): the widget then
    // counts as visible and is laid out at its size, but no window appears. Steps below that need
    // geometry therefore come after adopt.
    const auto adopt = [&](const char* name, QWidget* widget, QSize size) {
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
        widget->resize(size);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        m_state->owned.emplace_back(widget);
        m_state->scenes.append({QString::fromLatin1(name), widget});
    };
    const QString first = daily().begin()->first;
    const QString last = daily().rbegin()->first;

    // The graph tab: lifetime by week, then a range dragged across the chart, then a hovered week.
    m_state->graphData = std::make_unique<GraphTabData>(
        "1001", GraphableColumn(MetricKey::firstTimeDownloads), first, last, daily(), events());
    RangeChartView::Options options;
    options.appID = "1001";
    options.appName = "Levenry";
    options.currency = "USD";
    options.openedStart = first;
    options.openedEnd = last;
    options.backDestinationTitle = QStringLiteral("App Store");
    auto* graph = new RangeChartView(options, *m_state->graphData);
    adopt("graph-tab", graph, QSize(1100, 860));
    graph->focus("2024-03-04", last);
    // Read after focus, because the buckets to search are those of the focused range. The list is
    // a copy, so the loop does not depend on the chart's model while the hover changes. The bucket
    // sought is the one that holds 2025-01-15, where the spike begins.
    const auto series = graph->totalChart()->chart()->model().series;
    for (const auto& point : series)
        if (point.start <= "2025-01-15" && point.end >= "2025-01-15")
            graph->totalChart()->setHoveredIndex(point.index);

    // A breakdown by territory of the last year by month.
    m_state->breakdownData = std::make_unique<GraphTabData>(
        "1001", GraphableColumn(MetricKey::firstTimeDownloads), first, last, daily(), events());
    // The options are reused from the graph tab, so its back title has to be cleared.
    options.backDestinationTitle.reset();
    options.granularity = GraphGranularity::month;
    auto* breakdown = new RangeChartView(options, *m_state->breakdownData);
    auto* controller = new RangeChartController(*breakdown, *m_state->breakdownData, {}, std::nullopt);
    // Set before the breakdown is chosen, so that the load is answered from the fixture.
    controller->loader().setRead(
        [](const BreakdownLoader::Request& r) { return territorySplit(11, r.key.start, r.key.end); });
    adopt("breakdown", breakdown, QSize(1100, 860));
    breakdown->selectRange(GraphRangeChoice::preset(GraphRangePreset::Kind::last365Days));
    breakdown->setBreakdown(BreakdownDimension::territory);
    // The breakdown loads asynchronously; hovering a bucket makes sense once it is there. If the
    // range is the 365 days up to 2025-03-12, its months start with March 2024, and index 10 is
    // January 2025, the month of the spike.
    orvtest::waitUntil([breakdown] { return breakdown->showsLoaded(); }, 20000);
    breakdown->breakdownChart()->chart()->setHoveredIndex(10);

    // The card strip, one card's chart hovered.
    auto* strip = new HighlightCardsView;
    // The host gives the strip a margin, and the stretch below keeps it at the top. Through the
    // layout it becomes the strip's parent, so the host alone is adopted.
    auto* stripHost = new QWidget;
    auto* stripLayout = new QVBoxLayout(stripHost);
    stripLayout->setContentsMargins(20, 20, 20, 20);
    stripLayout->addWidget(strip);
    stripLayout->addStretch(1);
    strip->setCards(cards());
    adopt("cards", stripHost, QSize(1160, 470));
    if (!strip->cardViews().isEmpty()) {
        HighlightCardView* hovered = strip->cardViews().first();
        // The chart's rectangle is valid now that adopt has shown and laid out the host. The event
        // goes to the card, not to its chart, at 62% of the chart's width.
        const QRect chart = hovered->chart()->geometry();
        send(hovered, QEvent::MouseMove, QPointF(chart.left() + chart.width() * 0.62, chart.center().y()));
    }

    // The comparison of two runs.
    auto* comparisonView =
        new ComparisonView(ChartSheet::comparison(), daily(), "USD", QStringLiteral("App Store"));
    adopt("comparison", comparisonView, QSize(1160, 1180));

    // The Territories tab: the last 30 days, Germany selected, the pointer over Brazil.
    TerritoriesViewController::Sources sources;
    // Asked in two steps: the first call takes an id and returns a function, and calling that
    // returns a copy of the days.
    sources.dailyMetrics = [](const QString&) -> std::function<DailyMetricsByDay()> {
        return [] { return daily(); };
    };
    sources.reader = [](const TrackedApp&, const DailyMetricsByDay&) { return territoryReader(); };
    auto* territories = new TerritoriesViewController(sources, *m_state->defaults, m_state->scrollPositions);
    adopt("territories", territories, QSize(1100, 900));
    TrackedApp app;
    app.id = "1001";
    app.name = "Levenry";
    app.currency = "USD";
    territories->setApp(app);
    orvtest::waitUntil([territories] { return territories->report().has_value(); }, 20000);
    // Lets updates queued by the finished report run before a territory is selected and the map's
    // shapes are read.
    QCoreApplication::processEvents();
    territories->mapSelected(QStringLiteral("DE"));
    TerritoryMapView* map = territories->mapView();
    // Without a geometry, or without Brazil in it, no hover is sent and the scene stays as it is.
    if (const TerritoryMapGeometry* g = map->currentGeometry())
        for (const auto& entry : g->paths)
            if (entry.code == "BR") {
                send(map, QEvent::MouseMove, entry.box.center());
                break;
            }
}

// Defined here because the unique_ptr needs the complete State to delete it, and the header merely
// declares the type.
ChartSheet::~ChartSheet() = default;

QList<QPair<QString, QWidget*>> ChartSheet::scenes() const {
    return m_state->scenes;
}

QWidget* ChartSheet::scene(const QString& name) const {
    for (const auto& [sceneName, widget] : m_state->scenes)
        if (sceneName == name) return widget;
    return nullptr;
}

// An unknown name gives a null image. Pending events are handled first so that the picture has the
// latest state.
QImage ChartSheet::render(const QString& name, qreal devicePixelRatio) {
    QWidget* widget = scene(name);
    if (!widget) return {};
    QCoreApplication::processEvents();
    // The image is sized in device pixels, 2200 × 1720 for an 1100 × 860 view at ratio 2. Setting
    // the ratio on it lets the painter go on working in the widget's own units.
    QImage image(widget->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(ColorRoles::color(ColorRole::windowBackground, m_state->appearance));
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

}  // namespace orvtest
