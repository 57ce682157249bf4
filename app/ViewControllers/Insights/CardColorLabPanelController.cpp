/*
 * Keeps a small tool dialog in step with one selected category. What it shows is recomputed in
 * updateControls() from the selection, the tint function, the lab's overrides and the current
 * appearance; a new selection, a picked colour, both resets and a palette change all end there.
 * Picking and resetting write to the lab, which the panel only refers to, while copying reads the
 * tint alone. The order of the titles ties the pop-up's rows to the category values.
 */
#include "app/ViewControllers/Insights/CardColorLabPanelController.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Insights/CardColorLab.h"
#include "utils/ui/PlainText.h"

namespace orv {

// The return after the switch covers a value outside the listed categories and gives the same gray
// as notices.
DynamicColor CardColorLabPanelController::categoryTint(Insight::Category category) {
    switch (category) {
        case Insight::Category::discovery:
            return ColorRoles::dynamic(ColorRole::systemBlue);
        case Insight::Category::conversion:
            return ColorRoles::dynamic(ColorRole::systemPurple);
        case Insight::Category::revenue:
            return ColorRoles::dynamic(ColorRole::systemGreen);
        case Insight::Category::ratings:
            return ColorRoles::dynamic(ColorRole::systemYellow);
        case Insight::Category::markets:
            return ColorRoles::dynamic(ColorRole::systemTeal);
        case Insight::Category::retention:
            return ColorRoles::dynamic(ColorRole::systemIndigo);
        case Insight::Category::milestones:
            return ColorRoles::dynamic(ColorRole::systemOrange);
        case Insight::Category::reports:
            return ColorRoles::dynamic(ColorRole::systemCyan);
        case Insight::Category::notices:
            return ColorRoles::dynamic(ColorRole::systemGray);
        case Insight::Category::errors:
            return ColorRoles::dynamic(ColorRole::systemRed);
    }
    return ColorRoles::dynamic(ColorRole::systemGray);
}

// The order is binding: selectedCategory() turns the pop-up's row number straight into a category
// value. Row 2, "Revenue", is read as value 2, so moving a title would show it with another
// category's colour.
QStringList CardColorLabPanelController::categoryTitles() {
    return {QStringLiteral("Discovery"),  QStringLiteral("Conversion"), QStringLiteral("Revenue"),
            QStringLiteral("Ratings"),    QStringLiteral("Markets"),    QStringLiteral("Retention"),
            QStringLiteral("Milestones"), QStringLiteral("Reports"),    QStringLiteral("Notice"),
            QStringLiteral("Errors")};
}

// An empty tint function is replaced by categoryTint here, so the other methods call m_tint
// without a check.
CardColorLabPanelController::CardColorLabPanelController(CardColorLab& lab,
                                                         std::function<DynamicColor(Insight::Category)> tint,
                                                         QWidget* parent)
    : QDialog(parent, Qt::Tool), m_lab(lab), m_tint(tint ? std::move(tint) : &categoryTint) {
    setObjectName(QStringLiteral("cardColorPanel"));
    setWindowTitle(QStringLiteral("Card Colors"));
    setModal(false);
    setFixedWidth(300);
    copyText = [](const QString& text) { QApplication::clipboard()->setText(text); };

    m_categoryPopup = new QComboBox(this);
    m_categoryPopup->setAccessibleName(QStringLiteral("Category"));
    // Filled before the signal is connected: the first item moves the current index from -1 to 0,
    // and updateControls() would then run while the well and the labels do not exist yet.
    m_categoryPopup->addItems(categoryTitles());
    connect(m_categoryPopup, &QComboBox::currentIndexChanged, this, [this] { updateControls(); });

    m_colorWell = new QPushButton(this);
    m_colorWell->setAccessibleName(QStringLiteral("Color"));
    m_colorWell->setFixedSize(44, 28);
    connect(m_colorWell, &QPushButton::clicked, this, &CardColorLabPanelController::pickColor);
    m_appearanceLabel = new ToneLabel(QString(), ColorRole::secondaryLabel, this);
    m_appearanceLabel->setFont(uiFont(11));
    m_lightLabel = qsw::plainLabel({}, this);
    m_darkLabel = qsw::plainLabel({}, this);
    for (QLabel* label : {m_lightLabel, m_darkLabel}) {
        label->setFont(monospacedFont(11));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    auto* copy = new QPushButton(QStringLiteral("Copy as Code"), this);
    auto* resetOne = new QPushButton(QStringLiteral("Reset"), this);
    auto* resetEvery = new QPushButton(QStringLiteral("Reset All"), this);
    // Push buttons in a dialog are auto-default, so without this Return could trigger a copy or a
    // reset.
    for (QPushButton* button : {copy, resetOne, resetEvery}) button->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &CardColorLabPanelController::copyCode);
    connect(resetOne, &QPushButton::clicked, this, &CardColorLabPanelController::reset);
    connect(resetEvery, &QPushButton::clicked, this, &CardColorLabPanelController::resetAll);

    auto* wellRow = new QHBoxLayout;
    wellRow->setSpacing(8);
    wellRow->addWidget(m_colorWell);
    wellRow->addWidget(m_appearanceLabel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(copy);
    buttons->addWidget(resetOne);
    buttons->addWidget(resetEvery);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    column->addWidget(m_categoryPopup);
    column->addLayout(wellRow);
    column->addWidget(m_lightLabel);
    column->addWidget(m_darkLabel);
    column->addSpacing(4);
    column->addLayout(buttons);

    // Fills the empty labels and the well, now that every control updateControls() writes to
    // exists.
    updateControls();
}

// Clamps the row into the valid range: no selection (-1) reads as row 0, and a row past the end as
// the last category. With ten categories, 12 would become 9.
Insight::Category CardColorLabPanelController::selectedCategory() const {
    const int index = std::max(0, m_categoryPopup->currentIndex());
    return Insight::Category(Insight::Category::Value(std::min(index, Insight::Category::count - 1)));
}

bool CardColorLabPanelController::isDarkAppearance() const {
    return ColorRoles::appearanceOf(this) == Appearance::dark;
}

void CardColorLabPanelController::updateControls() {
    // A call that arrives while the controls are being set returns at once, so a change caused by
    // this method cannot start it again.
    if (m_updating) return;
    m_updating = true;
    const Insight::Category category = selectedCategory();
    const DynamicColor tint = m_tint(category);
    // No override reads as one without either colour.
    const CardColorLab::Override override = m_lab.overrides().value(category);
    const bool dark = isDarkAppearance();
    // Kept in a field because pickColor() opens the chooser on this colour.
    m_wellColor = CardColorLab::resolvedColor(tint, dark);
    QPixmap swatch(28, 16);
    swatch.fill(m_wellColor);
    m_colorWell->setIcon(QIcon(swatch));
    // The icon size follows the pixmap, so the swatch is asked for at its own 28 by 16 inside the
    // 44 by 28 button.
    m_colorWell->setIconSize(swatch.size());
    m_colorWell->setToolTip(CardColorLab::hexString(m_wellColor));
    m_appearanceLabel->setText(QStringLiteral("Editing the ") +
                               (dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                               QStringLiteral(" appearance"));
    const QString marker = QStringLiteral("  (default)");
    // The value comes from the tint and the marker from the lab, each appearance on its own: with
    // only a light override, the light line loses its marker and the dark line keeps it.
    m_lightLabel->setText(QStringLiteral("Light: ") +
                          CardColorLab::hexString(CardColorLab::resolvedColor(tint, false)) +
                          (override.light ? QString() : marker));
    m_darkLabel->setText(QStringLiteral("Dark:  ") +
                         CardColorLab::hexString(CardColorLab::resolvedColor(tint, true)) +
                         (override.dark ? QString() : marker));
    m_updating = false;
}

// A cancelled chooser returns an invalid colour, and the overrides stay as they are. The category
// and the appearance are read after the chooser has closed, in colorChanged(), not when it opens.
void CardColorLabPanelController::pickColor() {
    const QColor picked = QColorDialog::getColor(m_wellColor, this, QStringLiteral("Card Colors"));
    if (picked.isValid()) colorChanged(picked);
}

void CardColorLabPanelController::colorChanged(const QColor& color) {
    // The chooser may hand back a colour in another model such as HSV; it is stored as RGB. If the
    // conversion gives nothing valid, the colour is passed on unchanged.
    const QColor srgb = color.toRgb();
    m_lab.setOverride(srgb.isValid() ? srgb : color, selectedCategory(), isDarkAppearance());
    updateControls();
}

// The dark colour comes first because the copied expression tests isDark. The 12 blanks put the
// ":" of the second line under the "?" of the first.
QString CardColorLabPanelController::codeText() const {
    const Insight::Category category = selectedCategory();
    const DynamicColor tint = m_tint(category);
    return QStringLiteral("case .") + category.rawValue() +
           QStringLiteral(
               ":\n    return NSColor(name: nil) { appearance in\n        let isDark = "
               "appearance.bestMatch(from: [.aqua, .darkAqua]) == .darkAqua\n        return isDark\n"
               "            ? ") +
           CardColorLab::colorCode(CardColorLab::resolvedColor(tint, true)) + u'\n' + QString(12, u' ') +
           QStringLiteral(": ") + CardColorLab::colorCode(CardColorLab::resolvedColor(tint, false)) +
           QStringLiteral("\n    }");
}

void CardColorLabPanelController::copyCode() {
    // copyText is public and may be replaced or emptied; when it is empty, nothing is copied.
    if (copyText) copyText(codeText());
}

void CardColorLabPanelController::reset() {
    m_lab.reset(selectedCategory());
    updateControls();
}

void CardColorLabPanelController::resetAll() {
    // Replaces the whole set of overrides with an empty one, whichever category is selected.
    m_lab.setOverrides({});
    updateControls();
}

void CardColorLabPanelController::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A switch between light and dark reaches a widget as a palette change. The well, its tooltip
    // and the "Editing the ..." line depend on the appearance and have to be redone.
    if (event->type() == QEvent::PaletteChange) updateControls();
}

}  // namespace orv
