/*
 * Shows one of three button arrangements and turns presses into signals. The stored mode decides
 * both what is visible and what the primary button means, so configure() is the one place that
 * changes it. The constructor builds every widget once and later mode changes only show, hide or
 * retitle them. The rounded body is painted by hand on a translucent widget.
 */
#include "app/Views/Dashboard/SelectionActionPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/DismissButton.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"

namespace orv {

SelectionActionPanel::SelectionActionPanel(QWidget* parent)
    : QWidget(parent),
      m_hint(new ToneLabel(QString::fromUtf8(hintText), ColorRole::secondaryLabel, this)),
      m_primary(new QPushButton(this)),
      m_graph(new QPushButton(QStringLiteral("Graph this range"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_close(new DismissButton(9, this)) {
    // The painted body has rounded corners; without this the area outside them would be filled
    // with a background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Selection actions"));
    m_hint->setFont(uiFont(11));
    m_hint->setWordWrap(true);
    // Together with word wrap this makes a long hint grow in height instead of widening the panel.
    m_hint->setMaximumWidth(168);
    m_hint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_hint, 0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(m_close, 0, Qt::AlignTop);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->addLayout(top);
    stack->addWidget(m_graph);
    stack->addWidget(m_primary);
    stack->addWidget(m_cancel);

    connect(m_primary, &QPushButton::clicked, this, &SelectionActionPanel::primaryClicked);
    // A lambda because clicked carries a bool, while this signal has to carry the button itself.
    connect(m_graph, &QPushButton::clicked, this, [this] { Q_EMIT graphRequested(m_graph); });
    connect(m_cancel, &QPushButton::clicked, this, &SelectionActionPanel::cancelCompareRequested);
    connect(m_close, &QAbstractButton::clicked, this, &SelectionActionPanel::dismissRequested);
    // The mode already has this value, but the primary button still has no text and all the
    // optional widgets are still shown.
    configure(Mode::chooseCompare, false);
}

// Every case sets the hint, both optional buttons and the primary text, so any mode can follow any
// other without leftovers. A new mode must set all four as well. The row flag matters only in
// chooseCompare.
void SelectionActionPanel::configure(Mode mode, bool multipleRows) {
    switch (mode) {
        case Mode::chooseCompare:
            m_hint->setVisible(false);
            m_graph->setVisible(multipleRows);
            m_primary->setText(QStringLiteral("Compare…"));
            m_cancel->setVisible(false);
            break;
        case Mode::awaitingSecond:
            m_hint->setVisible(true);
            m_graph->setVisible(false);
            m_primary->setText(QStringLiteral("Cancel"));
            m_cancel->setVisible(false);
            break;
        case Mode::ready:
            m_hint->setVisible(false);
            m_graph->setVisible(false);
            m_primary->setText(QStringLiteral("Compare 2 ranges"));
            m_cancel->setVisible(true);
            break;
    }
    m_mode = mode;
    // Showing and hiding changes the size the panel needs. The parent is told, and the own layout
    // is redone at once rather than on the next layout event, so geometry read right after this
    // call is current.
    updateGeometry();
    if (layout()) layout()->activate();
}

// The same button starts a comparison, cancels the wait or runs the comparison, depending on the
// mode. In awaitingSecond it emits the same signal as the separate Cancel button does in ready.
void SelectionActionPanel::primaryClicked() {
    switch (m_mode) {
        case Mode::chooseCompare:
            Q_EMIT compareWithRequested();
            break;
        case Mode::awaitingSecond:
            Q_EMIT cancelCompareRequested();
            break;
        case Mode::ready:
            Q_EMIT compareRequested();
            break;
    }
}

QColor SelectionActionPanel::backgroundColor() const {
    return ColorRoles::color(ColorRole::windowBackground, this);
}

QColor SelectionActionPanel::borderColor() const {
    return ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, this), 0.6);
}

void SelectionActionPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-wide pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget: a width of 200 gives edges at 0.5 and 199.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft shadow one pixel below, then the body and its border.
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 1), 10, 10);
    painter.fillPath(shadow, QColor(0, 0, 0, 26));
    QPainterPath body;
    body.addRoundedRect(box, 10, 10);
    painter.fillPath(body, backgroundColor());
    painter.setPen(QPen(borderColor(), 1));
    // No brush has been set, so this strokes the outline and leaves the filled body as it is.
    painter.drawPath(body);
}

}  // namespace orv
