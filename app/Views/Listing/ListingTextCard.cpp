/*
 * Shows one text, replacing the value's widget only when the card changes between a text and "Not
 * set"; otherwise the widget stays.
 */
#include "app/Views/Listing/ListingTextCard.h"

#include <QLabel>

#include "app/Views/Common/WrappedText.h"

namespace orv {

ListingTextCard::ListingTextCard(const QString& title, Appearance appearance, QWidget* parent)
    : ListingCard(title, appearance, false, parent) {
    m_value = notSet();
    setContent(m_value);
}

bool ListingTextCard::showValue(const std::optional<QString>& value) {
    // An empty string counts as no text.
    const bool set = value && !value->isEmpty();
    // The widget's type is the record of the current state: null here means "Not set" is showing.
    auto* text = qobject_cast<WrappedText*>(m_value);
    if (set && text) {
        text->setText(*value);
        return false;
    }
    if (!set && !text) return false;
    replaceWidget(m_value, fieldValue(value));
    return true;
}

}  // namespace orv
