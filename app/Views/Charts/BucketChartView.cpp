/*
 * Translates mouse events into calls on m_interaction and its answers into signals and repaints.
 * Handlers that depend on the geometry call sync() first, so the interaction works with the
 * subclass's current item count, plot and hovered bucket. report() then compares the hovered
 * bucket before and after the event and updates m_hovered, the copy that the rest of the class
 * reads.
 */
#include "app/Views/Charts/BucketChartView.h"

#include <QMouseEvent>

namespace orv {

// sync() can't run here, since it calls pure virtual functions of a subclass that is not
// constructed yet. Mouse tracking delivers moves without a pressed button, which hovering needs.
BucketChartView::BucketChartView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void BucketChartView::setInteractive(bool interactive) {
    m_interactive = interactive;
    sync();
}

void BucketChartView::setHoveredIndex(std::optional<int> index) {
    // An unchanged index ends here, so an owner that hands back the value from hoverChanged causes
    // no further repaint.
    if (index == m_hovered) return;
    m_hovered = index;
    m_interaction.hoveredIndex = index;
    hoveredChanged();
    update();
}

void BucketChartView::contentChanged() {
    sync();
    update();
}

void BucketChartView::sync() {
    // A chart that isn't interactive presents itself as having no buckets.
    m_interaction.itemCount = m_interactive ? itemCount() : 0;
    m_interaction.plot = plotRect();
    m_interaction.isHoverable = [this](int i) { return isHoverable(i); };
    m_interaction.selectsRanges = m_selectsRanges;
    m_interaction.hoveredIndex = m_hovered;
    setToolTip(m_interactive ? m_interaction.helpText() : QString());
}

// `before` is the hovered bucket from before the event. A changed bucket already repaints the
// whole chart, so the band matters just when the bucket stayed the same.
void BucketChartView::report(std::optional<int> before, bool bandChanged) {
    if (m_interaction.hoveredIndex != before) {
        m_hovered = m_interaction.hoveredIndex;
        hoveredChanged();
        Q_EMIT hoverChanged(m_hovered);
        update();
    } else if (bandChanged) {
        update();
    }
}

void BucketChartView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_interactive) return;
    sync();
    const std::optional<int> before = m_hovered;
    const bool changed = (event->buttons() & Qt::LeftButton) ? m_interaction.move(event->position())
                                                             : m_interaction.hover(event->position());
    report(before, changed && m_interaction.isDragging());
}

void BucketChartView::mousePressEvent(QMouseEvent* event) {
    if (!m_interactive || event->button() != Qt::LeftButton) return;
    sync();
    m_interaction.press(event->position());
}

void BucketChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_interactive || event->button() != Qt::LeftButton) return;
    // Read before release(), because the repaint below has to remove a band that was showing until
    // now.
    const bool wasDragging = m_interaction.isDragging();
    const auto range = m_interaction.release(event->position());
    if (wasDragging) update();
    if (!range || !m_selectsRanges) return;
    if (const auto selected = days(range->first, range->second))
        Q_EMIT focusRequested(selected->first, selected->second);
}

void BucketChartView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Without interaction the hovered bucket is the owner's, and the pointer leaving must not
    // clear it.
    if (!m_interactive) return;
    const std::optional<int> before = m_hovered;
    m_interaction.leave();
    report(before, false);
}

void BucketChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sync();
}

}  // namespace orv
