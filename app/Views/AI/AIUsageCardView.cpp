/*
 * Builds a card in a single pass: the constructor puts the title above two equal columns, and
 * makeColumn() turns one usage record into a stack of period, large figure, meter and cached
 * count. The colours in the rich text and the dot are resolved once, while the card is built.
 * paintEvent() looks up its background colour at each paint and draws it beneath the frame.
 */
#include "app/Views/AI/AIUsageCardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/Models/AI/UsageCardText.h"
#include "app/Views/AI/UsageMeterView.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

AIUsageCardView::AIUsageCardView(AIBackend backend, const AIUsage& today, const AIUsage& lastSevenDays,
                                 QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("AIUsageCard"));
    setAccessibleName(backend.displayName() + QStringLiteral(" usage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto* title = qsw::plainLabel(backend.displayName(), this);
    title->setFont(uiFont(bodySize, QFont::DemiBold));
    column->addWidget(title);
    auto* periods = new QHBoxLayout;
    periods->setSpacing(24);
    // Equal stretch factors split the width evenly, however long the figures in either column are.
    periods->addWidget(makeColumn(QStringLiteral("Today"), today), 1);
    periods->addWidget(makeColumn(QStringLiteral("Last 7 Days"), lastSevenDays), 1);
    column->addLayout(periods);
}

QWidget* AIUsageCardView::makeColumn(const QString& title, const AIUsage& usage) {
    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* period = new ToneLabel(title, ColorRole::secondaryLabel, column);
    period->setFont(uiFont(11, QFont::Medium));
    stack->addWidget(period);

    // The total includes the cached tokens, so they are taken off here: 1,000 tokens with 400
    // cached give a headline of 600.
    const QString uncached = UsageCardText::compactTokens(usage.tokens - usage.cachedTokens);
    auto* value = new QLabel(column);
    // Rich text lets one label hold two type sizes on a shared baseline. The figure is escaped so
    // that it can't be read as markup.
    value->setTextFormat(Qt::RichText);
    const QString secondary = ColorRoles::color(ColorRole::secondaryLabel, this).name();
    value->setText(
        QStringLiteral("<span style=\"font-size:%1pt; font-weight:600\">%2</span>"
                       "<span style=\"font-size:%3pt; color:%4\">&nbsp;&nbsp;uncached tokens</span>")
            .arg(uiFont(22).pointSizeF())
            .arg(uncached.toHtmlEscaped())
            .arg(uiFont(11).pointSizeF())
            .arg(secondary));
    stack->addWidget(value);
    // The layout adds its own 4 pixels between the neighbours, so a spacer of 8 - 4 = 4 makes the
    // gap 8. The spacer after the meter works the same way: 2 + 4 = 6.
    stack->addSpacing(8 - stack->spacing());
    stack->addWidget(new UsageMeterView(usage, column));
    stack->addSpacing(6 - stack->spacing());

    auto* cached = new QWidget(column);
    auto* row = new QHBoxLayout(cached);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* dot = new QLabel(cached);
    const qreal ratio = devicePixelRatioF();
    // The dot is drawn at the screen's density: at a ratio of 2 the pixmap holds 16 by 16 pixels
    // but still counts as 8 by 8 in the painter's coordinates. A new pixmap's content is
    // undefined, hence the transparent fill.
    QPixmap pixmap(QSize(8, 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the label takes the pixmap.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The meter's own cached colour makes the dot a legend for the bar above.
        painter.setBrush(UsageMeterView::cachedColor(this));
        painter.drawEllipse(QRectF(0, 0, 8, 8));
    }
    dot->setPixmap(pixmap);
    row->addWidget(dot);
    auto* count = new ToneLabel(UsageCardText::compactTokens(usage.cachedTokens) + QStringLiteral(" cached"),
                                ColorRole::secondaryLabel, cached);
    count->setFont(uiFont(11));
    row->addWidget(count);
    row->addStretch(1);
    stack->addWidget(cached);
    column->setToolTip(UsageCardText::tooltip(usage));
    column->setAccessibleName(title + QStringLiteral(": ") + UsageCardText::tooltip(usage));
    return column;
}

void AIUsageCardView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    QColor fill = ColorRoles::color(ColorRole::quaternaryLabel, this);
    // Scales the role's own opacity rather than replacing it: 0.10 becomes 0.06.
    fill.setAlphaF(fill.alphaF() * 0.6f);
    painter.fillPath(path, fill);
    QFrame::paintEvent(event);
}

}  // namespace orv
