#pragma once
// The Keywords card of the Listing tab's page: the keywords as chips (selectable text) over their
// count ("3 keywords, 24 of 100 characters"), or "Not set". A switch gives the chips shown the new
// keywords; only the chips beyond them are made or go.
//
// Main thread.
#include <QStringList>

#include "app/Views/Listing/ListingCard.h"

namespace orv {

class ListingKeywordsCard : public ListingCard {
    Q_OBJECT

public:
    explicit ListingKeywordsCard(Appearance appearance, QWidget* parent = nullptr);

    // `keywords` split from the field `text` (whose length is counted); true when widgets were made
    // or went.
    bool showKeywords(const QStringList& keywords, const QString& text);

private:
    // "Not set", or the chips over their count.
    QWidget* m_value;
    QWidget* m_chips = nullptr;
    QLabel* m_count = nullptr;
};

}  // namespace orv
