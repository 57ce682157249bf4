/*
 * Decides once, in the constructor, which of three states of the model to show, and builds only
 * the widgets for that state. The retry button only calls the model; the panel does not change
 * itself afterwards, so its owner compares shows() with state() to know when a new panel is
 * needed.
 */
#include "app/Views/Listing/ListingStatusPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Models/Listing/ListingModel.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Listing/ListingCard.h"

namespace orv {

ListingStatusPanel::Shows ListingStatusPanel::shows(const ListingModel& model) {
    // The order matters: a refresh under way wins over a failure, so a retry shows the spinner
    // even if the earlier failure is still recorded.
    return model.isRefreshing() ? Shows::fetching : model.failure() ? Shows::failed : Shows::empty;
}

ListingStatusPanel::ListingStatusPanel(ListingModel& model, Appearance appearance, QWidget* parent)
    : QWidget(parent), m_shows(shows(model)) {
    setObjectName(QStringLiteral("listing.statusSlot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    switch (m_shows) {
        case Shows::fetching: {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(
                new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, appearance)));
            row->addWidget(ListingCard::label(QStringLiteral("Fetching the listing…"), 13, QFont::Normal,
                                              ColorRole::secondaryLabel));
            // The stretch takes the spare width and keeps the spinner and its text together at the
            // leading edge.
            row->addStretch();
            layout->addLayout(row);
            break;
        }
        case Shows::empty:
            layout->setSpacing(6);
            layout->addWidget(ListingCard::label(QStringLiteral("Nothing to show yet"), 13, QFont::Medium));
            layout->addWidget(ListingCard::label(
                QStringLiteral("This app has no subtitle, keywords, description or What’s New text yet."), 12,
                QFont::Normal, ColorRole::secondaryLabel));
            break;
        case Shows::failed: {
            layout->setSpacing(8);
            layout->addWidget(
                ListingCard::label(QStringLiteral("Couldn’t read the listing"), 13, QFont::Medium));
            auto* retry = new QPushButton(QStringLiteral("Try Again"));
            retry->setObjectName(QStringLiteral("listing.tryAgain"));
            // The model is captured by reference and must outlive the panel; the connection itself
            // ends with the panel, which is its context.
            connect(retry, &QPushButton::clicked, this, [&model] { model.retryLastRead(); });
            auto* row = new QHBoxLayout;
            row->addWidget(retry);
            row->addStretch();
            layout->addLayout(row);
            break;
        }
    }
}

}  // namespace orv
