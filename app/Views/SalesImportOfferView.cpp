/*
 * Builds a form that asks for a vendor number and passes it to the model, which does the checking.
 * The button and the Return key both lead to save(); the model's changed signal then leads to
 * render(), which copies the checking state and any problem into the widgets. The button's enabled
 * state doubles as the view's record of whether a check is running.
 */
#include "app/Views/SalesImportOfferView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Views/CircularSpinner.h"
#include "app/Views/LinkLabel.h"
#include "app/Views/RoleLabel.h"
#include "app/Views/SetupSheetParts.h"
#include "app/Views/Typography.h"

namespace orv {

namespace {
constexpr int wrapWidth = 380;
}

SalesImportOfferView::SalesImportOfferView(SalesImportOfferModel& model, bool compact, QWidget* parent)
    : QWidget(parent), m_model(&model), m_accountID(model.accountID()) {
    setObjectName(QStringLiteral("salesImportOffer"));
    const Qt::Alignment alignment = compact ? Qt::AlignHCenter : Qt::AlignLeft;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Shared by the two texts and the error label, so that all three wrap and align alike. In
    // compact form 380 is only an upper limit, and the label may become narrower.
    const auto text = [&](RoleLabel* label) {
        label->setWordWrap(true);
        // Wrapped at 380: a fixed width gives the label its height for that width in any layout.
        if (compact)
            label->setMaximumWidth(wrapWidth);
        else
            label->setFixedWidth(wrapWidth);
        label->setAlignment(compact ? Qt::AlignHCenter : Qt::AlignLeft);
        return label;
    };
    column->addWidget(text(SetupSheetParts::label(
                          QStringLiteral("See your downloads and sales from the past year right now."),
                          ColorRole::label, 13, QFont::DemiBold)),
                      0, alignment);
    column->addWidget(text(SetupSheetParts::label(
                          QStringLiteral("Enter your vendor number. It’s in the top-left corner of "
                                         "Payments and Financial Reports in App Store Connect. It’s "
                                         "all digits, and it’s not your team ID."),
                          ColorRole::secondaryLabel, 11)),
                      0, alignment);
    auto* paymentsLink =
        new LinkLabel(QStringLiteral("Go to Payments and Financial Reports"), paymentsReportsURL());
    connect(paymentsLink, &LinkLabel::linkActivated, this, &SalesImportOfferView::linkActivated);
    column->addWidget(paymentsLink, 0, alignment);
    column->addSpacing(4);  // 12 after the link in all

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("salesImportOffer.field"));
    m_field->setPlaceholderText(QStringLiteral("e.g. 87654321"));
    m_field->setAccessibleName(QStringLiteral("Vendor number"));
    m_field->setFixedWidth(110);
    // The doubled ampersand shows as one; a single one would be taken as a shortcut marker. The
    // accessible name is plain text and needs no doubling.
    m_button = new QPushButton(QStringLiteral("Show Downloads && Sales"));
    m_button->setObjectName(QStringLiteral("salesImportOffer.button"));
    m_button->setAccessibleName(QStringLiteral("Show Downloads & Sales"));
    // In a dialog, an auto-default button can be pressed by Return; here the field's returnPressed
    // handles that key.
    m_button->setAutoDefault(false);
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this));
    m_spinner->hide();
    row->addWidget(m_field);
    row->addWidget(m_button);
    row->addWidget(m_spinner);
    auto* rowHolder = new QWidget;
    rowHolder->setLayout(row);
    // As the top layout of its holder, the row would otherwise get the style's margins and no
    // longer line up with the texts.
    row->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rowHolder, 0, alignment);

    m_error = text(SetupSheetParts::label(QString(), ColorRole::systemRed, 11));
    m_error->setObjectName(QStringLiteral("salesImportOffer.error"));
    m_error->hide();
    column->addWidget(m_error, 0, alignment);

    connect(m_button, &QPushButton::clicked, this, [this] { save(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(&model, &SalesImportOfferModel::changed, this, &SalesImportOfferView::render);
    connect(&model, &SalesImportOfferModel::saved, this, &SalesImportOfferView::saved);
}

QLabel* SalesImportOfferView::errorLabel() const {
    return m_error;
}

// Reads the button, not the model, so the answer is the state last rendered and needs no live
// model.
bool SalesImportOfferView::isChecking() const {
    return !m_button->isEnabled();
}

// The button test also covers Return in the field, so neither route starts a second save while a
// check is shown as running.
void SalesImportOfferView::save() {
    if (m_model && m_button->isEnabled()) m_model->save(m_field->text());
}

void SalesImportOfferView::render() {
    if (!m_model) return;
    const bool checking = m_model->isChecking();
    m_button->setEnabled(!checking);
    m_field->setEnabled(!checking);
    m_spinner->setVisible(checking);
    // The text is replaced only when there is a problem. Without one the label keeps its old text
    // but is hidden, so an earlier error disappears once the model clears it.
    if (const std::optional<QString>& problem = m_model->problem()) m_error->setText(*problem);
    m_error->setVisible(m_model->problem().has_value());
}

}  // namespace orv
