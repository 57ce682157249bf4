#pragma once
// The Title or Subtitle card of the Listing tab's page: the live value ("Not set" without one), or
// a value waiting in App Store Connect with the "Edited" badge and the previous value beneath it.
//
// Main thread.
#include <optional>

#include "app/Views/Listing/ListingCard.h"

namespace orv {

class ListingAppInfoCard : public ListingCard {
    Q_OBJECT

public:
    ListingAppInfoCard(const QString& title, Appearance appearance, QWidget* parent = nullptr);

    // Shows `pending` when there is one, else `live`; true when the value's widget was made anew.
    bool showValue(const std::optional<QString>& live, const std::optional<QString>& pending);

private:
    QString m_title;
    Appearance m_appearance;
    QWidget* m_value;
    QLabel* m_previous;
};

}  // namespace orv
