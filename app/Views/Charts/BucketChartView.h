#pragma once
// The widget part every bucketed chart shares: it feeds the pointer to a ChartInteraction over the
// chart's plot, keeps the hovered bucket (which the owner may also set, as a table selection does),
// reports hover changes and drag-selected days, paints nothing of its own but the band its subclass
// asks for, and repaints only when the hovered bucket or the band changed.
//
// Main thread.
#include <QWidget>
#include <optional>
#include <utility>

#include "app/Models/Charts/ChartInteraction.h"

namespace orv {

class BucketChartView : public QWidget {
    Q_OBJECT
public:
    explicit BucketChartView(QWidget* parent = nullptr);

    // Hover (and drag selection) follow the pointer only when interactive.
    void setInteractive(bool interactive);
    std::optional<int> hoveredIndex() const { return m_hovered; }
    void setHoveredIndex(std::optional<int> index);
    const ChartInteraction& interaction() const { return m_interaction; }
    // Whether a drag selects buckets (reported through focusRequested); off by default.
    void setSelectsRanges(bool selects) { m_selectsRanges = selects; }
    bool selectsRanges() const { return m_selectsRanges; }

Q_SIGNALS:
    // The bucket the pointer hovers changed (not emitted for setHoveredIndex).
    void hoverChanged(std::optional<int> index);
    // A drag selected buckets: the first day of the first and the last day of the last. Only while
    // the chart selects ranges.
    void focusRequested(const QString& start, const QString& end);

protected:
    virtual int itemCount() const = 0;
    virtual QRectF plotRect() const = 0;
    virtual bool isHoverable(int index) const = 0;
    // The first day of bucket `first` and the last day of bucket `last`, both inside the buckets.
    virtual std::optional<std::pair<QString, QString>> days(int first, int last) const = 0;
    // The hovered bucket changed; the subclass updates what it paints.
    virtual void hoveredChanged() {}
    // Call after the chart's content changed.
    void contentChanged();

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void report(std::optional<int> before, bool bandChanged);

    bool m_interactive = false;
    bool m_selectsRanges = false;
    std::optional<int> m_hovered;
    ChartInteraction m_interaction;
};

}  // namespace orv
