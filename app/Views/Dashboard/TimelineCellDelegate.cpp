/*
 * Measures and paints the cells of the timeline table straight from its model. Column 0 stacks
 * several lines of text, with a different layout by event, and the other columns hold one
 * right-aligned figure. contentWidth() adds up the same fonts, insets and gaps that paint() uses,
 * so a column of the measured width shows its text whole; a change to one must be repeated in the
 * other. Row heights come from the model's size hint, not from measuring here.
 */
#include "app/Views/Dashboard/TimelineCellDelegate.h"

#include <QHash>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "app/Models/Dashboard/TimelineTableModel.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/EventColors.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// Each font is built on first use and then shared by measuring and painting, which keeps the two
// in agreement.
const QFont& mainFont() {
    static const QFont font = uiFont(12.5, QFont::Medium);
    return font;
}
const QFont& figureFont() {
    static const QFont font = uiFont(12.5);
    return font;
}
const QFont& secondaryFont() {
    static const QFont font = uiFont(10.5);
    return font;
}
const QFont& tagFont() {
    static const QFont font = uiFont(10, QFont::DemiBold);
    return font;
}

// No value means the row has no event; paint() then colours the pill grey.
std::optional<EventType> tagType(const PeriodRow& row) {
    if (!row.event) return std::nullopt;
    return row.event->type;
}

// Draws one line of text at `top`, elided to `width`; answers the line's height.
int drawLine(QPainter& p, const QWidget* view, const QFont& font, const QColor& color, const QString& text,
             int left, int top, int width, Qt::Alignment alignment = Qt::AlignLeft) {
    const QFontMetrics metrics(font);
    p.setFont(font);
    p.setPen(color);
    // A cell narrower than its pill or insets can ask for a negative width, which becomes 0 here.
    TextFit::drawLine(p, QRect(left, top, std::max(0, width), metrics.height()), alignment | Qt::AlignTop,
                      text, view);
    return metrics.height();
}

}  // namespace

TimelineCellDelegate::TimelineCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The 16 is 8 on each side and the 4 is 2 above and below, the same margins paint() takes off
// again for the text. A text 50 wide gives a pill 66 wide.
QSize TimelineCellDelegate::tagSize(const QString& text) {
    const QFontMetrics metrics(tagFont());
    return QSize(metrics.horizontalAdvance(text) + 16, metrics.height() + 4);
}

int TimelineCellDelegate::contentWidth(const TimelineTableModel& model, int column) {
    int widest = 0;
    if (column != 0) {
        // Figures of one column differ in width mostly by their length: measure the longest few.
        constexpr int measured = 4;
        QList<QString> longest;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.index(r, column).data(Qt::DisplayRole).toString();
            // The list runs from longest to shortest. With kept lengths 7, 6, 6, 5, another text
            // of 5 is skipped, while one of 6 goes in before the 5, which then drops off the end.
            if (longest.size() == measured && text.size() <= longest.last().size()) continue;
            const auto at = std::find_if(longest.begin(), longest.end(),
                                         [&](const QString& kept) { return kept.size() < text.size(); });
            longest.insert(at, text);
            if (longest.size() > measured) longest.removeLast();
        }
        const QFontMetricsF metrics(figureFont());
        for (const QString& text : longest) widest = std::max(widest, TextFit::width(metrics, text));
        return widest + 2 * horizontalInset;
    }
    // Every row's lines, of which only those that can be the widest are measured whole.
    QList<TextFit::Line> labels;
    QList<TextFit::Line> secondLines;
    // Tag texts repeat from row to row, so each different one is measured once. The stored width
    // includes the 6-pixel gap before the label.
    QHash<QString, int> tagWidths;
    for (const PeriodRow& row : model.rows()) {
        int tag = 0;
        if (model.mode() == TimelineMode::byEvent) {
            const QString text = TimelineTableModel::eventTagText(row);
            auto known = tagWidths.constFind(text);
            if (known == tagWidths.cend()) known = tagWidths.insert(text, tagSize(text).width() + 6);
            tag = *known;
        }
        // The number beside each text is the space taken up to its left: here the pill and its
        // gap, or 0 outside the by-event mode.
        labels.append({row.label, tag});
        if (QString second = model.secondaryText(row); !second.isEmpty())
            secondLines.append({std::move(second), 0});
        // The 12 is the offset of an event's text from the cell's left edge, taken up by its
        // coloured mark and a gap.
        for (const AppEvent& event : model.eventLines(row)) secondLines.append({event.label, 12});
    }
    // The two groups use different fonts, so each is measured with its own metrics and the wider
    // one decides.
    widest = std::max(TextFit::widest(QFontMetricsF(mainFont()), labels),
                      TextFit::widest(QFontMetricsF(secondaryFont()), secondLines));
    return widest + 2 * horizontalInset;
}

QSize TimelineCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant hint = index.data(Qt::SizeHintRole);
    // Only the height is taken from the model; the width stays what the view offers. Without a
    // hint the base class decides.
    if (hint.isValid()) return QSize(option.rect.width(), hint.toSize().height());
    return QStyledItemDelegate::sizeHint(option, index);
}

void TimelineCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The index must belong to the timeline model itself. With a proxy model in between the cast
    // gives null and the cell stays empty.
    const auto* model = qobject_cast<const TimelineTableModel*>(index.model());
    if (!model) return;
    const PeriodRow* row = model->periodRow(index.row());
    if (!row) return;
    const Appearance appearance = ColorRoles::appearanceOf(option.widget);
    const QRect cell = option.rect.adjusted(horizontalInset, 0, -horizontalInset, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Metric cells end here, with their own restore() to match the save() above; each early return
    // below that save needs one.
    if (index.column() != 0) {
        const bool placeholder = index.data(TimelineTableModel::PlaceholderRole).toBool();
        drawLine(*painter, option.widget, figureFont(),
                 ColorRoles::color(placeholder ? ColorRole::tertiaryLabel : ColorRole::label, appearance),
                 index.data(Qt::DisplayRole).toString(), cell.left(), cell.top() + 5, cell.width(),
                 Qt::AlignRight);
        painter->restore();
        return;
    }

    const QColor label = ColorRoles::color(ColorRole::label, appearance);
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, appearance);
    // The top of the next line; each line drawn moves it down.
    int y = cell.top() + 4;
    if (model->mode() == TimelineMode::byEvent) {
        const QString tagText = TimelineTableModel::eventTagText(*row);
        const auto type = tagType(*row);
        const QColor tagColor =
            type ? eventTypeColor(*type, appearance) : ColorRoles::color(ColorRole::systemGray, appearance);
        const QSize pill = tagSize(tagText);
        const int mainHeight = QFontMetrics(mainFont()).height();
        // Pill and label share a line as high as the taller of them, each centred in it. With a
        // pill of 18 and a label of 15, the label starts 1 pixel lower.
        const int lineHeight = std::max(pill.height(), mainHeight);
        const QRect pillRect(cell.left(), y + (lineHeight - pill.height()) / 2, pill.width(), pill.height());
        QColor fill = tagColor;
        fill.setAlphaF(0.16f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        // Half the height gives fully round ends, up to a radius of 9: a pill 16 high gets 8.
        const qreal radius = std::min(9.0, pill.height() / 2.0);
        painter->drawRoundedRect(QRectF(pillRect), radius, radius);
        painter->setFont(tagFont());
        painter->setPen(ColorRoles::blendedColor(tagColor, 0.4, appearance));
        painter->drawText(pillRect.adjusted(8, 2, -8, -2), Qt::AlignCenter, tagText);
        // QRect::right() is the last pixel inside, not the edge, hence the 1; the 6 is the gap. A
        // pill at 6 with a width of 50 has right() 55, so the label starts at 62. The width passed
        // below adds 1 to the cell's right() for the same reason.
        const int labelLeft = pillRect.right() + 1 + 6;
        drawLine(*painter, option.widget, mainFont(), label, row->label, labelLeft,
                 y + (lineHeight - mainHeight) / 2, cell.right() + 1 - labelLeft);
        y += lineHeight + 2;
        drawLine(*painter, option.widget, secondaryFont(), secondary, model->secondaryText(*row), cell.left(),
                 y, cell.width());
        painter->restore();
        return;
    }

    y += drawLine(*painter, option.widget, mainFont(), label, row->label, cell.left(), y, cell.width()) + 2;
    // An empty second line takes no height, so the event lines move up directly below the label.
    if (const QString second = model->secondaryText(*row); !second.isEmpty())
        y += drawLine(*painter, option.widget, secondaryFont(), secondary, second, cell.left(), y,
                      cell.width()) +
             2;
    const int lineHeight = QFontMetrics(secondaryFont()).height();
    for (const AppEvent& event : model->eventLines(*row)) {
        // Centres the 7-pixel mark on its text line: a line height of 13 puts it 3 pixels down.
        // The corner radius of 3.5 is half its side, which makes it a circle.
        const int squareTop = y + (lineHeight - 7) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(eventTypeColor(event.type, appearance));
        painter->drawRoundedRect(QRectF(cell.left(), squareTop, 7, 7), 3.5, 3.5);
        drawLine(*painter, option.widget, secondaryFont(), secondary, event.label, cell.left() + 12, y,
                 cell.width() - 12);
        // Event lines advance by a fixed 16 pixels whatever the font's height, so the row height
        // has to leave that much for each event.
        y += 16;
    }
    painter->restore();
}

}  // namespace orv
