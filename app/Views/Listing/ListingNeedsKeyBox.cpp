/*
 * Lays out a tinted panel with the warning symbol beside a text column, and puts the button under
 * the column's two labels. Nothing here changes after construction; the one thing that leaves the
 * box is the button's call into the model.
 */
#include "app/Views/Listing/ListingNeedsKeyBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Models/Listing/ListingModel.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Listing/ListingCard.h"

namespace orv {

ListingNeedsKeyBox::ListingNeedsKeyBox(ListingModel& model, QWidget* parent)
    : RoundedPanel(
          10,
          [](Appearance a) {
              QColor fill = ColorRoles::color(ColorRole::systemYellow, a);
              fill.setAlphaF(0.1f);
              return fill;
          },
          {}, parent) {
    setObjectName(QStringLiteral("listing.needsKey"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* symbol = new QLabel;
    SymbolIcons::setTintedPixmap(*symbol, QStringLiteral("exclamationmark.triangle.fill"), 16,
                                 ColorRole::systemYellow);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* open = new QPushButton(QStringLiteral("Open Settings › Accounts"));
    // The lambda holds a reference to the model, not a copy, so the model has to outlive the box.
    // With the box as context, the connection ends when the box is destroyed.
    connect(open, &QPushButton::clicked, this, [&model] { model.showAccountSettings(); });
    auto* openRow = new QHBoxLayout;
    openRow->addWidget(open);
    openRow->addStretch();
    QWidget* text = ListingCard::column(
        8,
        {ListingCard::label(QStringLiteral("This account needs a listing key"), 13, QFont::DemiBold),
         ListingCard::label(QStringLiteral("To see and fix your App Store listing, add a key with the "
                                           "Marketing role. Alternatively, a single key with the Admin role "
                                           "can do both."),
                            12)});
    // The cast is unchecked: it relies on ListingCard::column() giving its widget a QVBoxLayout.
    static_cast<QVBoxLayout*>(text->layout())->addLayout(openRow);
    row->addWidget(text, 1);
}

}  // namespace orv
