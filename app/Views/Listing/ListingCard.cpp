/*
 * Builds the panel, title row and content area shared by the cards, along with static helpers that
 * make, swap and remove the widgets inside them. Labels made with a colour role get its light
 * colour at once and carry the role as a property; resolveRoles later reads that property to
 * recolour them for the appearance in use. Derived cards keep their own pointers to the content
 * they may swap, as the base class only lays it out.
 */
#include "app/Views/Listing/ListingCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Views/Common/Typography.h"
#include "app/Views/Common/WrappedText.h"
#include "app/Views/Listing/ListingView.h"
#include "utils/ui/PlainText.h"

namespace orv {

ListingCard::ListingCard(const QString& title, Appearance appearance, bool withBadge, QWidget* parent)
    : RoundedPanel(
          12, [](Appearance a) { return ListingView::cardBackground(a == Appearance::dark); },
          [](Appearance a) {
              QColor stroke = ColorRoles::color(ColorRole::separator, a);
              stroke.setAlphaF(0.55f);
              return stroke;
          },
          parent) {
    setObjectName(QStringLiteral("listing.card.") + title);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(12);
    m_headerRow = new QHBoxLayout;
    m_headerRow->setSpacing(8);
    QLabel* heading = label(title, 13, QFont::Bold);
    heading->setWordWrap(false);
    m_headerRow->addWidget(heading);
    // Without a badge m_badge stays null, so badge() returns null for such cards. The badge's text
    // colour is picked once here and resolveRoles passes it over, since the label carries no role.
    if (withBadge) {
        m_badge = label(QStringLiteral("Edited"), 11, QFont::DemiBold);
        m_badge->setWordWrap(false);
        m_badge->setToolTip(
            QStringLiteral("Changed in App Store Connect. Goes live with your next app update."));
        const QColor text = appearance == Appearance::dark ? QColor::fromRgbF(1.0f, 0.8f, 0.25f)
                                                           : QColor::fromRgbF(0.55f, 0.4f, 0.0f);
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255,204,0,0.22);"
                                              " border-radius: 5px; padding: 2px 6px; }")
                                   .arg(text.name()));
        m_badge->setVisible(false);
        m_headerRow->addWidget(m_badge);
    }
    // The stretch takes the spare width, so what setTrailing appends after it sits at the far end.
    m_headerRow->addStretch();
    m_layout->addLayout(m_headerRow);
}

void ListingCard::setTrailing(QWidget* trailing) {
    m_headerRow->addWidget(trailing);
}

void ListingCard::setContent(QWidget* content) {
    m_layout->addWidget(content);
}

QLabel* ListingCard::label(const QString& text, qreal size, QFont::Weight weight,
                           std::optional<ColorRole> role, bool selectable) {
    auto* l = qsw::plainLabel(text);
    l->setFont(uiFont(size, weight));
    l->setWordWrap(true);
    if (role) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(*role, Appearance::light));
        l->setPalette(palette);
        l->setProperty("orvColorRole", int(*role));
    }
    if (selectable) l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

QLabel* ListingCard::notSet() {
    return label(QStringLiteral("Not set"), 13, QFont::Normal, ColorRole::tertiaryLabel);
}

WrappedText* ListingCard::prose(const QString& text, qreal size, QFont::Weight weight) {
    auto* view = new WrappedText(text);
    view->setFont(uiFont(size, weight));
    view->setSelectable(true, true);
    return view;
}

QWidget* ListingCard::fieldValue(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return notSet();
    return prose(*value, 13);
}

QWidget* ListingCard::column(int spacing, const QList<QWidget*>& parts) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) layout->addWidget(part);
    return box;
}

// `shown` must sit directly in the layout of its parent widget, as nested layouts aren't searched.
// The layout hands back the old item, which is deleted separately from its widget, since deleting
// the item leaves the widget alive; the caller's pointer then moves to the replacement.
void ListingCard::replaceWidget(QWidget*& shown, QWidget* replacement) {
    delete shown->parentWidget()->layout()->replaceWidget(shown, replacement, Qt::FindDirectChildrenOnly);
    delete shown;
    shown = replacement;
}

// Removes from the end, so lower indexes stay valid: with five items and index 2, items 4, 3 and 2
// go. An index at or past the count removes nothing.
void ListingCard::dropFrom(QLayout* layout, int index) {
    while (layout->count() > index) {
        QLayoutItem* item = layout->takeAt(layout->count() - 1);
        delete item->widget();
        delete item;
    }
}

void ListingCard::resolveRoles(QWidget* root) {
    const Appearance appearance = ColorRoles::appearanceOf(root);
    // The search covers labels at any depth but not `root` itself.
    for (QLabel* l : root->findChildren<QLabel*>()) {
        const QVariant role = l->property("orvColorRole");
        if (!role.isValid()) continue;
        const QColor color = ColorRoles::color(ColorRole(role.toInt()), appearance);
        if (l->palette().color(QPalette::WindowText) == color) continue;  // kept labels are already set
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, color);
        l->setPalette(palette);
    }
}

}  // namespace orv
