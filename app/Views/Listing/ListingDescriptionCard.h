#pragma once
// The Description card of the Listing tab's page: the description as a column of its blocks
// (headings, paragraphs, bullets with a dot), or "Not set". A switch gives a block of the same kind
// the new text in its widget; only blocks of another kind are made anew.
//
// Main thread.
#include <optional>

#include "app/Views/Listing/ListingCard.h"

namespace orv {

class ListingDescriptionCard : public ListingCard {
    Q_OBJECT

public:
    explicit ListingDescriptionCard(Appearance appearance, QWidget* parent = nullptr);

    // True when widgets were made or went.
    bool showDescription(const std::optional<QString>& description);

private:
    // "Not set", or the column of blocks.
    QWidget* m_value;
};

}  // namespace orv
