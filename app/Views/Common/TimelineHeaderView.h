#pragma once
// The header of the timeline table (and of the other tables that look like it): its own background,
// column titles and separators, and two small buttons after a column's title: "About" for a column
// with a help text and "Graph" for a column that can be graphed. The header knows nothing of metrics;
// it asks its owner through two queries and reports the buttons by signals, keyed by the model's
// column ids (TimelineTableModel::ColumnIDRole). Clicks on a button never start a column drag; clicks
// elsewhere resize, move and open the context menu as usual.
//
// Per-column minimum and maximum widths are kept here and enforced on every resize (QHeaderView has
// only one global minimum). The period column (logical 0) reserves no button space. Titles take the
// model's header alignment (left when it gives none).
//
// Accessibility: the header's accessible children are its widget children followed by one button
// element per button, column by column in display order, "About <title>" before "Graph <title>"; the
// same element objects are answered on every request, and pressing one runs the button.
//
// Main thread.
#include <QHash>
#include <QHeaderView>
#include <QString>
#include <functional>
#include <optional>

namespace orv {

class HeaderButtonElement;

class TimelineHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit TimelineHeaderView(QWidget* parent = nullptr);
    ~TimelineHeaderView() override;

    std::function<bool(const QString& columnID)> isGraphable;
    std::function<std::optional<QString>(const QString& columnID)> infoText;
    // The title font of a column; the header's 12-point font when unset. A table sorted by one
    // column sets it semibold there.
    std::function<QFont(int logicalIndex)> sectionFont;

    struct ButtonRects {
        std::optional<QRect> info;
        std::optional<QRect> graph;
    };
    // In the header's viewport coordinates; both absent for a hidden column, one outside the model, a
    // column with neither a help text nor a graph, or the period column.
    ButtonRects buttonRects(int logicalIndex) const;
    // The id of the column whose about button holds a global point.
    std::optional<QString> infoButtonColumnID(const QPoint& globalPos) const;
    // The width a section needs to show its whole title with its buttons (or sort indicator).
    int sectionWidthNeeded(int logicalIndex) const;
    // Where the column's title text ends when drawn in `rect`.
    int titleEndX(int logicalIndex, const QRect& rect) const;
    QString columnID(int logicalIndex) const;
    // -1 for an id no column has.
    int logicalIndexOf(const QString& columnID) const;

    // Widths the column can take; applied at once and on every later resize.
    void setSectionLimits(int logicalIndex, int minimum, std::optional<int> maximum);
    int sectionMinimum(int logicalIndex) const;

    // Whether columns but the first keep the 30 rightmost pixels free of title text (default true);
    // tables without buttons turn it off.
    void setReservesButtonSpace(bool reserves);

    QSize sizeHint() const override;

    // The accessible button elements in display order (updated labels, rectangles and actions).
    QList<HeaderButtonElement*> accessibleButtons();

    static constexpr int buttonSize = 13;
    static constexpr int reservedButtonSpace = 30;

Q_SIGNALS:
    // The graph button of the column at this logical index was pressed.
    void graphButtonPressed(int logicalIndex);
    // The about button of a column was pressed; its rectangle in global coordinates.
    void infoButtonPressed(const QString& columnID, const QRect& globalRect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Limits {
        int minimum = 0;
        std::optional<int> maximum;
    };

    bool reservesButtonSpace(int logicalIndex) const { return m_reservesButtonSpace && logicalIndex != 0; }
    bool hasInfo(const QString& id) const;
    bool graphable(const QString& id) const;
    QRect textRect(int logicalIndex, const QRect& rect) const;
    Qt::Alignment alignment(int logicalIndex) const;
    QRect sectionRect(int logicalIndex) const;
    void clampSection(int logicalIndex, int newSize);
    HeaderButtonElement* element(const QString& key);

    bool m_reservesButtonSpace = true;
    QHash<int, Limits> m_limits;
    QHash<QString, HeaderButtonElement*> m_buttonElements;
};

}  // namespace orv
