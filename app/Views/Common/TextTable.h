#pragma once
// A small table of texts with the look of the application's other tables: column headers of the
// timeline table's kind, optional colour swatches before a cell's text, digits of equal width, the
// secondary text colour where asked, and an optional single-row selection kept equal, both ways,
// with its owner's value. The tables under the graph tab's charts use it.
//
// The owner calls update() with the whole content on every refresh; the table reloads only when a
// title or a cell text changed (the data signature), so a refresh with the same texts keeps its scroll
// position and selection. With a selection: the owner's value selects that row alone (no scrolling);
// a value outside the rows clears the selection and is not corrected; the user's selection is written
// back through selectedRowChanged, and the table's own changes during update() are not. Without a
// selection the table shows no highlight and writes nothing back.
//
// Columns are "c0", "c1", ... (their accessible names are the titles), at least 40 pixels wide, and
// share out a wider table's spare width evenly. Main thread.
#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <optional>

namespace orv {

class TimelineHeaderView;

struct TableColumnSpec {
    QString title;
    double width = 80;
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct TableCellSpec {
    QString text;
    std::optional<QColor> swatch;
    bool monospacedDigit = false;
    bool secondary = false;
};

class TextTable : public QTableView {
    Q_OBJECT
public:
    struct Content {
        QList<TableColumnSpec> columns;
        // One list per row, one cell per column; a shorter row leaves its last cells empty.
        QList<QList<TableCellSpec>> rows;
        // Absent: no selection. Present: the selected row, nothing when none is.
        std::optional<std::optional<int>> selection;
    };

    explicit TextTable(QWidget* parent = nullptr);

    void update(const Content& content);

    // U+0001 between the titles and between a row's texts, U+0002 between the lines.
    static QString dataSignature(const Content& content);
    int reloadCount() const { return m_reloads; }
    static constexpr int minimumColumnWidth = 40;
    static QString columnIdentifier(int column) { return QStringLiteral("c%1").arg(column); }

Q_SIGNALS:
    // The user selected `row` (nothing: cleared the selection).
    void selectedRowChanged(std::optional<int> row);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    void applyWidths();

    Model* m_model;
    TimelineHeaderView* m_header;
    Content m_content;
    QString m_signature;
    bool m_syncingSelection = false;
    int m_reloads = 0;
};

}  // namespace orv
