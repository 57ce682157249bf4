/*
 * Fills a card with one field's value, letting a pending value win over the live one, and keeps a
 * line about the previous value beneath it. The constructor puts both widgets in one column, and
 * showValue then updates them in place, swapping the value widget only when it changes between the
 * "Not set" label and wrapping text.
 */
#include "app/Views/Listing/ListingAppInfoCard.h"

#include <QLabel>

#include "app/Views/Common/WrappedText.h"

namespace orv {

ListingAppInfoCard::ListingAppInfoCard(const QString& title, Appearance appearance, QWidget* parent)
    : ListingCard(title, appearance, true, parent), m_title(title), m_appearance(appearance) {
    m_value = notSet();
    m_previous = label({}, 12, QFont::Normal, std::nullopt, true);
    m_previous->setTextFormat(Qt::RichText);
    m_previous->setObjectName(QStringLiteral("listing.previous"));
    m_previous->setVisible(false);
    setContent(column(12, {m_value, m_previous}));
}

bool ListingAppInfoCard::showValue(const std::optional<QString>& live,
                                   const std::optional<QString>& pending) {
    QWidget* before = m_value;
    // An empty pending value still counts as pending: with live "Notes" and pending "", the card
    // reads "Not set" and its badge shows.
    const std::optional<QString>& value = pending ? pending : live;
    const bool set = value && !value->isEmpty();
    auto* text = qobject_cast<WrappedText*>(m_value);
    if (set && text)
        text->setText(*value);
    else if (set || text)
        replaceWidget(m_value, fieldValue(value));
    badge()->setVisible(pending.has_value());
    if (pending) {
        const bool liveSet = live && !live->isEmpty();
        // The live value is the listing's own text: escaped, as the rest of the line is markup.
        const QString previous = liveSet ? live->toHtmlEscaped() : QStringLiteral("Not set");
        const QString secondary = ColorRoles::color(ColorRole::secondaryLabel, m_appearance).name();
        // All three go into one arg call, so a "%1" inside the live text stays literal.
        const QString shown = QStringLiteral("<span style='color:%3'>Previous %1: </span>%2")
                                  .arg(m_title.toLower(), previous, secondary);
        if (m_previous->text() != shown) m_previous->setText(shown);
    }
    m_previous->setVisible(pending.has_value());
    return m_value != before;
}

}  // namespace orv
