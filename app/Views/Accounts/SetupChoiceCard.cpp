/*
 * Builds a checkable card from child widgets for the title, badge and summary, and paints the
 * panel, border, focus ring and radio mark itself. The layout's left margin keeps the children
 * clear of the painted mark, so both depend on the same constants. What is drawn follows
 * m_selected, which setSelected() writes, and not the button's own checked state; a click alone
 * changes nothing until the owner answers it with setSelected(). Size questions go to the layout,
 * so the wrapped summary decides the height.
 */
#include "app/Views/Accounts/SetupChoiceCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/ChoiceButtonAccessible.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

constexpr int padding = 12;
constexpr int markSize = 14;

QColor accent(const QWidget* widget) {
    return ColorRoles::color(ColorRole::systemBlue, widget);
}

// The badge: accent text (10 semibold) on an accent capsule at 0.15.
class Badge : public QWidget {
public:
    Badge(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
        setFont(uiFont(10, QFont::DemiBold));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Leaves 6 at each side and 1 above and below the text: a text 40 wide and 13 high gives a
    // badge of 52 by 15, which paintEvent rounds with a radius of 7.5 into a capsule.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 12, metrics.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = accent(this);
        fill.setAlphaF(0.15f);
        const QRectF box = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(accent(this));
        painter.drawText(box, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

}  // namespace

SetupChoiceCard::SetupChoiceCard(const QString& title, const std::optional<QString>& badge,
                                 const QString& summary, QWidget* parent)
    : QAbstractButton(parent), m_titleText(title), m_badgeText(badge) {
    // One card of several is the choice (marked before anything makes its interface).
    ChoiceButtonAccessible::markAsOneChoice(*this);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(summary);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    // The mark is painted and has no place in the layout, so the left margin reserves it: 12
    // before the mark, 14 for the mark and 10 after it, 36 in all.
    row->setContentsMargins(padding + markSize + 10, padding, padding, padding);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* titleLabel = SetupSheetParts::label(title, ColorRole::label, 13, QFont::DemiBold, this);
    // The labels and the badge let the mouse through; otherwise they could take a press that is
    // meant for the card under them.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(titleLabel);
    if (badge) titleRow->addWidget(new Badge(*badge, this), 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    m_summary = SetupSheetParts::label(summary, ColorRole::secondaryLabel, 12, QFont::Normal, this);
    m_summary->setWordWrap(true);
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_summary);
    row->addLayout(column, 1);
    // A checkable button toggles itself before it emits clicked. This puts the checked state back
    // to m_selected, so clicking the selected card again can't uncheck it. Being connected first,
    // it runs before a slot the owner connects directly, whose setSelected() then has the last
    // word.
    connect(this, &QAbstractButton::clicked, this, [this] { setChecked(m_selected); });
}

QString SetupChoiceCard::summary() const {
    return m_summary->text();
}

void SetupChoiceCard::setSelected(bool selected) {
    m_selected = selected;
    setChecked(selected);
    // Asked for explicitly because setChecked() does nothing when the checked state is already the
    // same, while the painting depends on m_selected.
    update();
}

QSize SetupChoiceCard::sizeHint() const {
    return layout()->sizeHint();
}

QSize SetupChoiceCard::minimumSizeHint() const {
    return layout()->minimumSize();
}

// Works together with hasHeightForWidth(): a narrower card wraps the summary onto more lines and
// so asks for more height.
int SetupChoiceCard::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

void SetupChoiceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = accent(this);
    const qreal border = m_selected ? 1.5 : 1.0;
    // A stroke is centred on its path, so the box is drawn in by half the border (0.75 when
    // selected, 0.5 otherwise) to keep the whole line inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    QColor fill = tint;
    fill.setAlphaF(0.08f);
    painter.fillPath(shape, m_selected ? fill : ColorRoles::color(ColorRole::controlBackground, this));
    QColor stroke = tint;
    stroke.setAlphaF(0.6f);
    painter.strokePath(shape,
                       QPen(m_selected ? stroke : ColorRoles::color(ColorRole::separator, this), border));
    if (hasFocus()) {
        QColor ring = tint;
        ring.setAlphaF(0.5f);
        QPainterPath focus;
        // Inset by half of the 3 wide pen, so the ring covers the outermost 3 units and lies over
        // the border painted before it.
        focus.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        painter.strokePath(focus, QPen(ring, 3));
    }

    // The radio mark, level with the title's first line.
    const QRectF mark(padding, padding + 1.5, markSize, markSize);
    // The inset leaves room for the outline of the unselected circle. The selected disc undoes it
    // and fills the full 14, with a white dot of radius 14 * 0.18 = 2.52 in its middle.
    const QRectF ring = mark.adjusted(0.75, 0.75, -0.75, -0.75);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(ring.adjusted(-0.75, -0.75, 0.75, 0.75));
        painter.setBrush(Qt::white);
        painter.drawEllipse(mark.center(), markSize * 0.18, markSize * 0.18);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ColorRoles::color(ColorRole::secondaryLabel, this), 1.2));
        painter.drawEllipse(ring);
    }
}

}  // namespace orv
