/*
 * Shows one metric over a chosen range, either as a total or split by a breakdown that is loaded
 * on demand. Range, granularity and breakdown are the state; a change to one of them, or to
 * m_data, goes through refresh(), which starts a load if needed and then updates header and
 * content from that state. A missing breakdown is requested by breakdownNeeded and comes back
 * through showBreakdown, matched by its load key. Until it arrives the progress page shows and the
 * share button holds no document.
 */
#include "app/Views/Charts/RangeChartView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Views/Charts/ChartWithTable.h"
#include "app/Views/Charts/GraphShareButton.h"
#include "app/Views/Common/ChoiceButtonAccessible.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/FlowLayout.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// "Day", "Week", "Month", "Year".
QString grainTitle(GraphGranularity grain) {
    QString word = grain.word();
    if (!word.isEmpty()) word[0] = word[0].toUpper();
    return word;
}

}  // namespace

// The options are moved into m_options, so the history and granularity read m_options, which has
// to be declared ahead of them. The refresh at the end fills the controls but starts no load,
// because the widget has not been shown.
RangeChartView::RangeChartView(Options options, GraphTabData& data, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_data(data),
      m_history(GraphRangeHistory::initial(m_options.fromSelection)),
      m_granularity(m_options.granularity) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The title (the way back, the range history's Back, the range) leads; the controls follow it
    // on its line while there is room, else they wrap onto the lines below, and the title's own parts
    // wrap where even it is wider than the pane (beside the chat at its narrowest).
    auto* headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(20, 20, 20, 0);
    auto* headerBar = new QWidget(this);
    headerBar->setObjectName(QStringLiteral("graphHeader"));
    auto* header = new FlowLayout(8, 10, headerBar);
    header->setLeadingItem(true);
    header->setCentresLines(true);
    auto* title = new QWidget(headerBar);
    auto* titleRow = new FlowLayout(8, 6, title);
    titleRow->setCentresLines(true);
    // Without a destination title no such button is made, which is why refreshIcons tests m_back.
    if (m_options.backDestinationTitle) {
        const QString text = QStringLiteral("Back to ") + *m_options.backDestinationTitle;
        m_back = new QPushButton(text, title);
        m_back->setToolTip(text);
        connect(m_back, &QPushButton::clicked, this, &RangeChartView::backRequested);
        titleRow->addWidget(m_back);
    }
    m_historyBack = new QToolButton(title);
    m_historyBack->setText(QStringLiteral("Back"));
    m_historyBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_historyBack->setAutoRaise(true);
    m_historyBack->setToolTip(QStringLiteral("Back to previous graph range"));
    connect(m_historyBack, &QToolButton::clicked, this, &RangeChartView::goBack);
    titleRow->addWidget(m_historyBack);
    m_rangeLabel = new ToneLabel(QString(), ColorRole::secondaryLabel, title);
    m_rangeLabel->setFont(uiFont(13));
    m_rangeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleRow->addWidget(m_rangeLabel);
    header->addWidget(title);

    const QList<BreakdownDimension> dimensions = m_data.column().breakdownDimensions();
    m_breakdownMenu = new QComboBox(headerBar);
    m_breakdownMenu->setAccessibleName(QStringLiteral("Breakdown"));
    // The total entry has to stay at index 0, where refreshHeader goes when no breakdown is set or
    // found.
    m_breakdownMenu->addItem(QStringLiteral("Total"), QString());
    for (BreakdownDimension dimension : dimensions)
        m_breakdownMenu->addItem(breakdownMenuTitle(dimension), dimension.rawValue());
    m_breakdownMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_breakdownMenu->setVisible(!dimensions.isEmpty());
    connect(m_breakdownMenu, &QComboBox::activated, this, [this](int index) {
        if (m_updatingControls) return;
        setBreakdown(BreakdownDimension::fromRawValue(m_breakdownMenu->itemData(index).toString()));
    });
    header->addWidget(m_breakdownMenu);

    m_rangeMenu = new QComboBox(headerBar);
    m_rangeMenu->setAccessibleName(QStringLiteral("Range"));
    m_rangeMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Positions in this menu are positions in m_rangeEntries, so refreshHeader replaces both
    // together.
    connect(m_rangeMenu, &QComboBox::activated, this, [this](int index) {
        if (m_updatingControls || index < 0 || index >= m_rangeEntries.size()) return;
        selectRange(m_rangeEntries[index].choice);
    });
    header->addWidget(m_rangeMenu);

    // The granularity buttons stay together, as one segmented control.
    auto* granularity = new QWidget(headerBar);
    m_granularityRow = new QHBoxLayout(granularity);
    m_granularityRow->setContentsMargins(0, 0, 0, 0);
    m_granularityRow->setSpacing(0);
    m_granularityGroup = new QButtonGroup(this);
    m_granularityGroup->setExclusive(true);
    connect(m_granularityGroup, &QButtonGroup::idClicked, this, [this](int raw) {
        if (const auto grain = GraphGranularity::fromRawValue(raw)) setGranularity(*grain);
    });
    header->addWidget(granularity);

    m_share = new GraphShareButton(headerBar);
    header->addWidget(m_share);
    headerBox->addWidget(headerBar);
    layout->addLayout(headerBox);

    // The pages and the stack are made without a parent; adding them to the stack and the layout
    // gives them their owner.
    m_content = new QStackedWidget;
    m_total = new ChartWithTable;
    connect(m_total, &ChartWithTable::focusRequested, this, &RangeChartView::focus);
    m_breakdownChart = new BreakdownChartWithTable;
    connect(m_breakdownChart, &BreakdownChartWithTable::focusRequested, this, &RangeChartView::focus);
    m_progress = new QWidget;
    m_progress->setMinimumHeight(520);
    auto* progressLayout = new QVBoxLayout(m_progress);
    auto* spinner = new CircularSpinner(28, 3, ColorRoles::color(ColorRole::secondaryLabel, this));
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(m_total);
    m_content->addWidget(m_breakdownChart);
    m_content->addWidget(m_progress);
    auto* contentBox = new QVBoxLayout;
    contentBox->setContentsMargins(0, 14, 0, 0);
    contentBox->addWidget(m_content, 1);
    layout->addLayout(contentBox, 1);

    // A data change can move the range or the revision, and refresh compares the resulting key
    // with the last one to see whether a new load is due.
    connect(&m_data, &GraphTabData::dailyChanged, this, &RangeChartView::refresh);
    connect(&m_data, &GraphTabData::eventsChanged, this, &RangeChartView::refresh);
    setAccessibleName(m_data.column().title() + QStringLiteral(" graph"));
    refreshIcons();
    refresh();
}

// The count is the size of the list of days, with a singular for one: a list of 1 ends in (1 day),
// a list of 7 in (7 days).
QString RangeChartView::rangeText(const DayMath::DateSpan& range) {
    const qsizetype days = DayMath::days(range.start, range.end).size();
    return dayRangeLabel(range.start, range.end, std::nullopt) + QStringLiteral("  (") +
           formatNumber(double(days), 0) + (days == 1 ? QStringLiteral(" day)") : QStringLiteral(" days)"));
}

// Resolved on each call instead of stored, so the range can follow the data's bounds when they
// change.
DayMath::DateSpan RangeChartView::currentRange() const {
    return GraphRangeHistory::resolve(m_history.choice, m_options.openedStart, m_options.openedEnd,
                                      m_data.dataStart(), m_data.dataEnd());
}

// The key ties loaded days to a dimension, a range and a data revision. Granularity is left out,
// since breakdownResult regroups the loaded days by it, and switching from day to week needs no
// new load.
std::optional<BreakdownLoadKey> RangeChartView::currentLoadKey() const {
    if (!m_breakdown) return std::nullopt;
    const DayMath::DateSpan range = currentRange();
    return BreakdownLoadKey{*m_breakdown, range.start, range.end, m_data.revision()};
}

// With no breakdown the current key is empty and equals no loaded key, so this is false.
bool RangeChartView::showsLoaded() const {
    return m_loaded && m_loaded->key == currentLoadKey();
}

bool RangeChartView::showsProgress() const {
    return m_content->currentWidget() == m_progress;
}

QList<QAbstractButton*> RangeChartView::granularityButtons() const {
    return m_granularityGroup->buttons();
}

QList<GraphEventMark> RangeChartView::marks() const {
    const DayMath::DateSpan range = currentRange();
    return GraphEventMark::marks(m_data.events(), range.start, range.end, m_granularity);
}

QList<ComparisonSnapshot::SeriesPoint> RangeChartView::totalSeries() const {
    const DayMath::DateSpan range = currentRange();
    return GraphTabData::totalSeries(m_data.daily(), m_data.column(), m_granularity, range.start, range.end);
}

std::optional<BreakdownSeries::Result> RangeChartView::breakdownResult() const {
    if (!m_breakdown || !showsLoaded()) return std::nullopt;
    const DayMath::DateSpan range = currentRange();
    return BreakdownSeries::build(m_loaded->byDate, *m_breakdown, range.start, range.end, m_granularity);
}

std::optional<GraphExportDocument> RangeChartView::exportDocument() const {
    // While the breakdown is still loading there is nothing to export, and the empty result
    // disables the share button.
    if (m_breakdown && !showsLoaded()) return std::nullopt;
    GraphExportDocument document;
    document.appName = m_options.appName;
    document.metricName = m_data.column().title();
    const DayMath::DateSpan range = currentRange();
    document.range = dayRangeLabel(range.start, range.end, std::nullopt);
    document.grain = m_granularity;
    document.dimension = m_breakdown;
    document.kind = m_data.column().valueKind();
    document.currency = m_options.currency;
    document.eventMarks = marks();
    if (const auto result = breakdownResult())
        document.chart = *result;
    else
        document.chart = totalSeries();
    return document;
}

// Both charts' focus requests end here. Focusing the range already on show is dropped, so Back
// gets no step that changes nothing.
void RangeChartView::focus(const QString& start, const QString& end) {
    const DayMath::DateSpan range = currentRange();
    if (start == range.start && end == range.end) return;
    m_history.push(start, end);
    refresh();
}

void RangeChartView::goBack() {
    if (m_history.goBack()) refresh();
}

void RangeChartView::selectRange(const GraphRangeChoice& choice) {
    m_history.select(choice);
    refresh();
}

void RangeChartView::setGranularity(GraphGranularity granularity) {
    if (granularity == m_granularity) return;
    m_granularity = granularity;
    refresh();
}

// Loaded days of the former dimension may stay in m_loaded; their key no longer matches, so
// showsLoaded hides them.
void RangeChartView::setBreakdown(const std::optional<BreakdownDimension>& dimension) {
    if (dimension == m_breakdown) return;
    m_breakdown = dimension;
    refresh();
}

// Answers may arrive late. If days for March were requested and the range has since moved to
// April, the March key differs and the answer is dropped. An accepted one refreshes the view
// without another request, as runLoadTask has already recorded its key.
void RangeChartView::showBreakdown(const BreakdownLoadKey& key, const DimensionalDaily& byDate) {
    if (!m_breakdown || currentLoadKey() != key) return;
    m_loaded = LoadedBreakdown{key, byDate};
    refresh();
}

void RangeChartView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading waits for the first show, so a view that is never shown requests nothing; later
    // shows add nothing here.
    if (m_shown) return;
    m_shown = true;
    runLoadTask();
}

void RangeChartView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void RangeChartView::refreshIcons() {
    const QIcon back =
        SymbolIcons::tintedIcon(QStringLiteral("chevron.backward"), 14, ColorRole::label, this);
    if (m_back) m_back->setIcon(back);
    m_historyBack->setIcon(back);
}

// The load step goes first because it can drop m_loaded, which header and content both read: the
// header for the export document, the content for the chart.
void RangeChartView::refresh() {
    runLoadTask();
    refreshHeader();
    refreshContent();
}

void RangeChartView::runLoadTask() {
    if (!m_shown) return;
    const auto key = currentLoadKey();
    // An unchanged key ends here, so a refresh after a new granularity sends no second request.
    if (m_taskKey && *m_taskKey == key) return;
    // Recorded before the load, since a directly connected receiver may answer at once:
    // showBreakdown then calls refresh, which comes back here and must find the key in place to
    // avoid asking again.
    m_taskKey = key;
    loadBreakdown();
}

void RangeChartView::loadBreakdown() {
    if (!m_breakdown) {
        m_loaded.reset();
        return;
    }
    if (!m_data.column().sourceReports()) {
        m_loaded.reset();
        return;
    }
    Q_EMIT breakdownNeeded(*currentLoadKey());
}

void RangeChartView::refreshHeader() {
    // Set for the whole update so the two menu handlers ignore changes made from here.
    m_updatingControls = true;
    const DayMath::DateSpan range = currentRange();
    m_historyBack->setVisible(m_history.canGoBack());
    m_rangeLabel->setText(rangeText(range));

    int breakdownIndex = 0;
    // findData gives -1 for a dimension not in the menu, and max turns that into 0, the total.
    if (m_breakdown) breakdownIndex = std::max(0, m_breakdownMenu->findData(m_breakdown->rawValue()));
    m_breakdownMenu->setCurrentIndex(breakdownIndex);

    const auto entries = m_history.menu(m_options.fromSelection, m_data.dataStart(), m_data.dataEnd());
    if (entries != m_rangeEntries) {
        m_rangeEntries = entries;
        m_rangeMenu->clear();
        for (const auto& entry : entries) m_rangeMenu->addItem(entry.title);
    }
    // Staying at -1 leaves the menu without a current item when no entry matches the history's
    // choice.
    int rangeIndex = -1;
    for (qsizetype i = 0; i < m_rangeEntries.size(); ++i)
        if (m_rangeEntries[i].choice == m_history.choice) rangeIndex = int(i);
    m_rangeMenu->setCurrentIndex(rangeIndex);

    // The span is a difference of day numbers, one less than an inclusive count: the 1st to the
    // 7th gives 6.
    const qint64 span = DayMath::dayNumber(range.end) - DayMath::dayNumber(range.start);
    const QList<GraphGranularity> offered = GraphGranularity::choices(span, m_granularity);
    if (offered != m_offeredGranularities) {
        m_offeredGranularities = offered;
        // buttons() returns a list of its own, so taking buttons out of the group does not disturb
        // the loop.
        for (QAbstractButton* button : m_granularityGroup->buttons()) {
            m_granularityGroup->removeButton(button);
            delete button;
        }
        for (GraphGranularity grain : offered) {
            auto* button = new QToolButton;
            ChoiceButtonAccessible::markAsOneChoice(*button);
            button->setText(grainTitle(grain));
            button->setCheckable(true);
            button->setAccessibleName(grainTitle(grain));
            button->setAccessibleDescription(QStringLiteral("Granularity"));
            m_granularityGroup->addButton(button, grain.rawValue());
            m_granularityRow->addWidget(button);
        }
    }
    // Looked up by raw value; a granularity without a button leaves the checked state as it is.
    if (QAbstractButton* current = m_granularityGroup->button(m_granularity.rawValue()))
        current->setChecked(true);
    // Handed over on each refresh, so the exported page follows the range, granularity and
    // breakdown on show.
    m_share->setDocument(exportDocument());
    m_updatingControls = false;
}

void RangeChartView::refreshContent() {
    const QString title = m_data.column().title();
    if (!m_breakdown) {
        // Tested before the page switch: when the total chart returns from behind another page,
        // the hover it had before is cleared.
        if (m_content->currentWidget() != m_total) m_total->setHoveredIndex(std::nullopt);
        m_total->setContent({totalSeries(), m_data.column().valueKind(), m_options.currency,
                             grainTitle(m_granularity), title, marks()});
        m_content->setCurrentWidget(m_total);
    } else if (const auto result = breakdownResult()) {
        m_breakdownChart->setContent({*result, m_data.column().valueKind(), m_options.currency,
                                      breakdownTableTitle(*m_breakdown), title, marks()});
        m_content->setCurrentWidget(m_breakdownChart);
    } else {
        m_content->setCurrentWidget(m_progress);
    }
}

}  // namespace orv
