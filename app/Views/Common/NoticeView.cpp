/*
 * Draws one notice as a banner of fixed height: a symbol, an elided text and, if the notice asks
 * for them, an action button and a close button. The constructor builds this row once from the
 * notice, and the style picks the symbol and colours through the static functions. paintEvent()
 * fills the background and the edge lines behind the children. Presses are only passed on as
 * signals; the banner does not remove itself.
 */
#include "app/Views/Common/NoticeView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "app/Views/Common/DismissButton.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {
QString symbolName(Notice::Style style) {
    switch (style) {
        case Notice::Style::warning:
            return QStringLiteral("exclamationmark.circle");
        case Notice::Style::problem:
            return QStringLiteral("exclamationmark.octagon.fill");
        case Notice::Style::info:
            break;
    }
    return QStringLiteral("info.circle");
}
}  // namespace

QColor NoticeView::symbolColor(Notice::Style style, Appearance appearance) {
    switch (style) {
        case Notice::Style::warning:
            return ColorRoles::blendedColor(ColorRoles::color(ColorRole::systemOrange, appearance), 0.3,
                                            appearance);
        case Notice::Style::problem:
            return ColorRoles::color(ColorRole::systemRed, appearance);
        case Notice::Style::info:
            break;
    }
    return ColorRoles::color(ColorRole::secondaryLabel, appearance);
}

// Only `info` has muted text, in the same colour as its symbol. Warnings and problems keep the
// full label colour and differ by symbol and background.
QColor NoticeView::textColor(Notice::Style style, Appearance appearance) {
    return ColorRoles::color(style == Notice::Style::info ? ColorRole::secondaryLabel : ColorRole::label,
                             appearance);
}

// The colours are translucent, so what lies behind the banner shows through. `info` and `problem`
// tint a role colour that follows the appearance, while `warning` has a fixed colour for dark and
// another for light.
QColor NoticeView::backgroundColor(Notice::Style style, Appearance appearance) {
    QColor color;
    switch (style) {
        case Notice::Style::info:
            color = ColorRoles::color(ColorRole::label, appearance);
            color.setAlphaF(0.045f);
            return color;
        case Notice::Style::warning:
            return appearance == Appearance::dark ? QColor::fromRgbF(0.38f, 0.30f, 0.06f, 0.55f)
                                                  : QColor::fromRgbF(1.0f, 0.84f, 0.31f, 0.26f);
        case Notice::Style::problem:
            color = ColorRoles::color(ColorRole::systemRed, appearance);
            color.setAlphaF(0.12f);
            return color;
    }
    return color;
}

// Gives the title as it should be read, with a single "&"; the constructor doubles it for the
// button only.
QString NoticeView::actionTitle(Notice::Action action) {
    switch (action) {
        case Notice::Action::showSalesImport:
            return QStringLiteral("Show Downloads & Sales…");
        case Notice::Action::activateReports:
            break;
    }
    return QStringLiteral("Activate…");
}

NoticeView::NoticeView(const Notice& notice, QWidget* parent) : QWidget(parent), m_notice(notice) {
    setAccessibleName(notice.text);
    setFixedHeight(bannerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const Notice::Style style = notice.style;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(7);
    // The colour is passed as a function of the appearance, not as a fixed value. It captures the
    // style by value, because the local variable ends with the constructor.
    row->addWidget(new SymbolView(
                       symbolName(style), 15, [style](Appearance a) { return symbolColor(style, a); }, this),
                   0, Qt::AlignVCenter);
    m_label = new ElidedLabel(
        notice.text, [style](Appearance a) { return textColor(style, a); }, this);
    m_label->setFont(uiFont(13));
    // The Ignored policy keeps a long text from setting the banner's minimum width. The label has
    // the row's only stretch, so it gets what the symbol and buttons leave and pushes the buttons
    // to the far end.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    if (notice.action) {
        const QString title = actionTitle(*notice.action);
        // A button reads "&" as the mark of its shortcut letter: double it to show it.
        m_actionButton =
            new QPushButton(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        // Uses the title before doubling: the button's text holds "Show Downloads && Sales…",
        // while a screen reader gets "Show Downloads & Sales…".
        m_actionButton->setAccessibleName(title);
        m_actionButton->setFont(uiFont(11));
        // In a dialog, a push button is otherwise an auto-default one, which Return can press.
        m_actionButton->setAutoDefault(false);
        m_actionButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_actionButton, &QPushButton::clicked, this, &NoticeView::actionRequested);
        row->addWidget(m_actionButton, 0, Qt::AlignVCenter);
    }
    if (notice.dismissible) {
        m_closeButton = new DismissButton(11, this);
        connect(m_closeButton, &DismissButton::clicked, this, &NoticeView::dismissRequested);
        row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    }
}

void NoticeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Read at each paint, so the background and lines follow a change of appearance without a
    // rebuild.
    const Appearance appearance = ColorRoles::appearanceOf(this);
    painter.fillRect(rect(), backgroundColor(m_notice.style, appearance));
    const qreal t = ColorRoles::hairlineWidth(ColorRoles::devicePixelRatio(painter));
    const QColor separator = ColorRoles::color(ColorRole::separator, appearance);
    // The lines go over the background, so they are filled after it. Each lies inside the widget:
    // with a thickness of 0.5 and a height of 30, the lower one covers 29.5 to 30.
    painter.fillRect(QRectF(0, height() - t, width(), t), separator);
    painter.fillRect(QRectF(0, 0, width(), t), separator);
}

}  // namespace orv
