#pragma once
// A card of the Listing tab's page that shows one of the listing's texts as it is (Promotional Text,
// What's New), or "Not set".
//
// Main thread.
#include <optional>

#include "app/Views/Listing/ListingCard.h"

namespace orv {

class ListingTextCard : public ListingCard {
    Q_OBJECT

public:
    ListingTextCard(const QString& title, Appearance appearance, QWidget* parent = nullptr);

    // True when the value's widget was made anew (the text's widget stays while there is a text).
    bool showValue(const std::optional<QString>& value);

private:
    QWidget* m_value;
};

}  // namespace orv
