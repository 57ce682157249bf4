#pragma once
// What the Listing tab's page shows in place of the cards while it has no listing texts: "Fetching
// the listing…" with a spinner while the listing is read, "Couldn’t read the listing" with "Try
// Again" (the model's retryLastRead()) after a failure, or "Nothing to show yet" for a listing
// without texts.
//
// The panel is built for one state; the page builds it again when shows() of the model changes.
// Main thread.
#include <QWidget>

#include "app/Models/Common/Appearance.h"

namespace orv {

class ListingModel;

class ListingStatusPanel : public QWidget {
    Q_OBJECT

public:
    enum class Shows { fetching, failed, empty };
    static Shows shows(const ListingModel& model);

    ListingStatusPanel(ListingModel& model, Appearance appearance, QWidget* parent = nullptr);

    Shows state() const { return m_shows; }

private:
    Shows m_shows;
};

}  // namespace orv
