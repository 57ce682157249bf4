/*
 * Shows an owner's texts as a table whose model holds no data of its own: Model and CellDelegate
 * read from the table's m_content, which update() replaces whole. update() then resets the model
 * if a text changed, sets the column limits and widths, and brings the selection in line, in that
 * order, since a reset drops the selection and the limits are for the new columns.
 * m_syncingSelection is up while update() reloads or selects, so selectionChanged() does not
 * report those changes as the user's.
 */
#include "app/Views/Common/TextTable.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/TimelineHeaderView.h"

namespace orv {

namespace {

// Carries a pointer to the whole TableCellSpec, which gives the delegate text, swatch and colour
// choice in one call. It points into m_content and must not be kept past the next update().
constexpr int kCellRole = Qt::UserRole + 1;

class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* cell = static_cast<const TableCellSpec*>(index.data(kCellRole).value<const void*>());
        // A row shorter than the columns has no cell here, and nothing is painted.
        if (!cell) return;
        const Appearance appearance = ColorRoles::appearanceOf(option.widget);
        const auto* table = qobject_cast<const QAbstractItemView*>(option.widget);
        // The selected state alone is not enough: the table's own property, which update() sets
        // only when the content has a selection, must agree.
        const bool highlighted = option.state & QStyle::State_Selected && table &&
                                 table->selectionMode() != QAbstractItemView::NoSelection &&
                                 table->property("showsSelection").toBool();
        p->save();
        if (highlighted) p->fillRect(option.rect, option.palette.highlight());
        int left = option.rect.left() + 2;
        if (cell->swatch) {
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(*cell->swatch);
            p->drawRoundedRect(QRectF(left, option.rect.center().y() - 4.5, 10, 10), 2, 2);
            left += 10;
        }
        left += 6;
        // QRect::right() is one less than the edge, hence the + 1; 4 pixels stay free at the
        // right. In a cell 100 wide from x 0 the text starts at 8 and has 88, or with a swatch
        // starts at 18 and has 78.
        const QRect textRect(left, option.rect.top(), option.rect.right() + 1 - 4 - left,
                             option.rect.height());
        p->setFont(QApplication::font());
        p->setPen(highlighted
                      ? option.palette.highlightedText().color()
                      : ColorRoles::color(cell->secondary ? ColorRole::secondaryLabel : ColorRole::label,
                                          appearance));
        const Qt::Alignment alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        TextFit::drawLine(*p, textRect, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, cell->text,
                          option.widget);
        p->restore();
    }
};

}  // namespace

class TextTable::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const Content* content = nullptr;

    // The content has been replaced by the time this runs; the reset makes the view ask for counts
    // and texts again.
    void reload() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !content ? 0 : int(content->rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !content ? 0 : int(content->columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!content || !index.isValid()) return {};
        const auto& row = content->rows[index.row()];
        if (index.column() >= row.size()) return {};
        const TableCellSpec& cell = row[index.column()];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return cell.text;
            case Qt::TextAlignmentRole:
                // An int, as CellDelegate and TimelineHeaderView both read the alignment with
                // toInt().
                return int(content->columns[index.column()].alignment);
            case kCellRole:
                return QVariant::fromValue(static_cast<const void*>(&cell));
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (!content || orientation != Qt::Horizontal || section < 0 || section >= content->columns.size())
            return {};
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return content->columns[section].title;
            case Qt::TextAlignmentRole:
                return int(content->columns[section].alignment);
            case Qt::UserRole + 2:
                return TextTable::columnIdentifier(section);
            default:
                return {};
        }
    }
};

TextTable::TextTable(QWidget* parent) : QTableView(parent), m_model(new Model(this)) {
    // Hooked up before setModel(), which makes the view and its header ask for counts.
    m_model->content = &m_content;
    m_header = new TimelineHeaderView(this);
    m_header->setReservesButtonSpace(false);
    // TimelineHeaderView makes its sections movable; here the columns keep their order.
    m_header->setSectionsMovable(false);
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setShowGrid(false);
    setAlternatingRowColors(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    verticalHeader()->hide();
    setProperty("showsSelection", false);
}

// Colours, widths, alignments and the selection are left out: painting reads m_content afresh and
// update() applies the rest, so they need no reset. Titles A, B over a row 1, 2 give A, U+0001, B,
// U+0002, 1, U+0001, 2.
QString TextTable::dataSignature(const Content& content) {
    QStringList lines;
    QStringList titles;
    for (const TableColumnSpec& c : content.columns) titles.append(c.title);
    lines.append(titles.join(QChar(0x0001)));
    for (const auto& row : content.rows) {
        QStringList texts;
        for (const TableCellSpec& cell : row) texts.append(cell.text);
        lines.append(texts.join(QChar(0x0001)));
    }
    return lines.join(QChar(0x0002));
}

void TextTable::update(const Content& content) {
    m_content = content;
    const bool selectable = m_content.selection.has_value();
    setSelectionMode(selectable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    setProperty("showsSelection", selectable);
    const QString signature = dataSignature(m_content);
    if (signature != m_signature) {
        m_signature = signature;
        m_syncingSelection = true;
        m_model->reload();
        m_syncingSelection = false;
        ++m_reloads;
    }
    for (int c = 0; c < m_content.columns.size(); ++c)
        m_header->setSectionLimits(c, minimumColumnWidth, std::nullopt);
    applyWidths();
    if (selectable) {
        m_syncingSelection = true;
        const std::optional<int> bound = *m_content.selection;
        // Read after the reload, which leaves no row selected, so the owner's row is selected
        // again. With 5 rows and a bound of 7 the selection is cleared while m_content.selection
        // stays 7.
        const QModelIndexList selected = selectionModel()->selectedRows();
        const int current = selected.isEmpty() ? -1 : selected.first().row();
        if (!bound || *bound < 0 || *bound >= m_model->rowCount()) {
            if (current >= 0) selectionModel()->clearSelection();
        } else if (*bound != current) {
            selectionModel()->select(m_model->index(*bound, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        m_syncingSelection = false;
    }
    // Swatches and text colours may have changed without a reset.
    viewport()->update();
}

void TextTable::applyWidths() {
    // Each column gets its width, at least 40; a wider table shares out the rest evenly.
    const int columns = int(m_content.columns.size());
    if (columns == 0) return;
    int total = 0;
    QList<int> widths;
    for (const TableColumnSpec& c : m_content.columns) {
        widths.append(std::max(minimumColumnWidth, int(std::lround(c.width))));
        total += widths.last();
    }
    // Three columns of 80 in a viewport 250 wide leave 10 spare: each gets 3 and the first one
    // more, so 84, 83 and 83 fill it exactly. In a viewport narrower than the total nothing is
    // spare and the columns keep their own widths.
    const int spare = std::max(0, viewport()->width() - total);
    for (int c = 0; c < columns; ++c)
        m_header->resizeSection(c, widths[c] + spare / columns + (c < spare % columns ? 1 : 0));
}

// The viewport also changes width when the vertical scroll bar comes or goes, and that arrives
// here too.
void TextTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    applyWidths();
}

void TextTable::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (m_syncingSelection || !m_content.selection) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    const std::optional<int> now = rows.isEmpty() ? std::nullopt : std::optional<int>(rows.first().row());
    if (now == *m_content.selection) return;
    // Stored before the signal, so an owner that answers with update() and the same row finds
    // nothing to change.
    m_content.selection = now;
    Q_EMIT selectedRowChanged(now);
}

}  // namespace orv
