/*
 * Styles the table's cells and draws the territory column's text from kept pictures.
 * initStyleOption() sets the font, the inset and the tone's colour; paint() leaves other columns
 * to the base class and splits a territory cell in two, its ground drawn by the style each time
 * and its text taken from LayerCache. Apart from that, the first delegate made starts a timer, and
 * drawSomeFlags() works through the known codes in short slices. Those drawings go to a scratch
 * image that is thrown away: what counts is that the glyphs have been loaded.
 */
#include "app/Views/Territories/TerritoryCellDelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include "Catalog/Territories.h"
#include "app/Models/Territories/TerritoryTable.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/LayerCache.h"
#include "app/Views/Common/Typography.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// At most about 3 ms of work between pauses of 25 ms, so input and paints get their turn. A slice
// can run over by the flag it is drawing when the time is up.
constexpr int kFlagSliceMs = 3;
constexpr int kFlagPauseMs = 25;
bool g_flagsBegun = false;

// One list for the whole run, so m_nextFlag keeps its meaning from one timer tick to the next.
const QStringList& flagCodes() {
    static const QStringList codes = knownTerritoryCodes();
    return codes;
}

QFont cellFont() {
    return uiFont(13);
}

}  // namespace

TerritoryCellDelegate::TerritoryCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    // exchange() sets the mark and returns the old value, so only the first delegate goes on; in
    // later ones the timer stays unstarted.
    if (std::exchange(g_flagsBegun, true)) return;
    const std::optional<QString> any = territoryFlag(QStringLiteral("US"));
    if (!any) return;
    // Font and flag are captured by value and the delegate is not captured, so the worker does not
    // depend on how long the delegate lives.
    qsw::runOnWorkerWithoutAnswer(qsw::CancelToken(), [font = cellFont(), flag = *any] {
        QImage scratch(32, 24, QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        QPainter painter(&scratch);
        painter.setFont(font);
        painter.drawText(QRectF(0, 0, 32, 24), Qt::AlignLeft | Qt::AlignVCenter, flag);
    });
    m_flags.setInterval(kFlagPauseMs);
    connect(&m_flags, &QTimer::timeout, this, &TerritoryCellDelegate::drawSomeFlags);
    m_flags.start();
}

void TerritoryCellDelegate::drawSomeFlags() {
    // At the cells' font, pixel ratio and colour: the glyphs are kept for each of them.
    const qreal ratio = qApp->devicePixelRatio();
    // At a ratio of 2 this is 64 by 48 pixels, painted in logical coordinates of 32 by 24.
    QImage scratch(QSize(32, 24) * ratio, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(ratio);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setFont(cellFont());
    const auto* view = qobject_cast<const QWidget*>(parent());
    painter.setPen(ColorRoles::color(ColorRole::label, view));
    QElapsedTimer slice;
    slice.start();
    const QStringList& codes = flagCodes();
    // The index moves on inside the condition, so a code without a flag is passed over as well and
    // cannot hold up the loop.
    while (m_nextFlag < codes.size() && slice.elapsed() < kFlagSliceMs)
        if (const std::optional<QString> flag = territoryFlag(codes[m_nextFlag++]))
            painter.drawText(QRectF(0, 0, 32, 24), Qt::AlignLeft | Qt::AlignVCenter, *flag);
    if (m_nextFlag >= codes.size()) m_flags.stop();
}

void TerritoryCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->font = cellFont();
    option->rect.adjust(2, 0, -2, 0);
    const auto* view = qobject_cast<const QWidget*>(parent());
    ColorRole role = ColorRole::label;
    switch (TextTone(index.data(TerritoryTableModel::ToneRole).toInt())) {
        case TextTone::primary:
            break;
        case TextTone::secondary:
            role = ColorRole::secondaryLabel;
            break;
        case TextTone::positive:
            role = ColorRole::systemGreen;
            break;
        case TextTone::negative:
            role = ColorRole::systemRed;
            break;
    }
    const QColor color = ColorRoles::color(role, view);
    option->palette.setColor(QPalette::Text, color);
    // The style uses this colour on a selected row: plain text turns white, while a toned one
    // keeps its hue and is made 1.6 times as bright.
    option->palette.setColor(QPalette::HighlightedText,
                             role == ColorRole::label ? Qt::white : color.lighter(160));
}

void TerritoryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (index.column() != TerritoryTableModel::territorySection) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Works on a copy, since the option is const. initStyleOption() is called by hand here because
    // the base class's paint(), which would call it, is bypassed.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = cell.text;
    // With the text taken out, the style draws the background, selection and focus only; the words
    // follow from the picture below.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty() || cell.rect.isEmpty()) return;

    // The text alone, in the colour the style would give it here, over nothing.
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    const QColor color = cell.palette.color(
        group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The size and the ratio go to keptPicture() beside the key. Selecting a row changes the text
    // colour, so it asks for a different picture rather than reusing the unselected one.
    const QString key = QStringLiteral("orv_territory_cell_%1_%2_%3_%4")
                            .arg(text)
                            .arg(cell.font.key())
                            .arg(color.rgba(), 0, 16)
                            .arg(int(cell.displayAlignment));
    painter->drawPixmap(
        cell.rect.topLeft(), LayerCache::keptPicture(key, cell.rect.size(), ratio, [&](QPainter& p) {
            QStyleOptionViewItem alone = cell;
            alone.text = text;
            // The picture has its own origin, so the cell is moved from its place in the table to
            // 0, 0.
            alone.rect = QRect(QPoint(0, 0), cell.rect.size());
            // Left set, these states would draw a highlight or a focus frame into the kept
            // picture. Without State_Selected the style takes the Text role, so the colour chosen
            // above, which may be the highlighted one, is written there.
            alone.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
            alone.backgroundBrush = Qt::NoBrush;
            alone.palette.setColor(group, QPalette::Text, color);
            style->drawControl(QStyle::CE_ItemViewItem, &alone, &p, widget);
        }));
}

}  // namespace orv
