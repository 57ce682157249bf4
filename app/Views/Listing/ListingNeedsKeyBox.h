#pragma once
// The Listing tab's box for an account without a key that may read the listing: a yellow triangle,
// "This account needs a listing key", what key to add, and "Open Settings › Accounts" (the model's
// showAccountSettings()). It shows fixed texts: the page makes it once and keeps it while it is needed.
//
// Main thread.
#include "app/Models/Common/Appearance.h"
#include "app/Views/Common/RoundedPanel.h"

namespace orv {

class ListingModel;

class ListingNeedsKeyBox : public RoundedPanel {
    Q_OBJECT

public:
    explicit ListingNeedsKeyBox(ListingModel& model, QWidget* parent = nullptr);
};

}  // namespace orv
