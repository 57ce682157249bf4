#include "app/Views/Accounts/SalesImportOfferView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/LinkLabel.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {
constexpr int wrapWidth = 380;

// The compact form's column: 380 wide where there is the room, narrower where there is not. A
// wrapped label laid out with an alignment of its own gets the width of its size hint but the height
// for the column's whole width, which cuts its lines; in this column the labels take its width and
// centre their lines in it.
class OfferColumn : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override {
        const QSize hint = QWidget::sizeHint();
        return {std::max(hint.width(), wrapWidth), hint.height()};
    }
};

}  // namespace

SalesImportOfferView::SalesImportOfferView(SalesImportOfferModel& model, bool compact, QWidget* parent)
    : QWidget(parent), m_model(&model), m_accountID(model.accountID()) {
    setObjectName(QStringLiteral("salesImportOffer"));
    const Qt::Alignment alignment = compact ? Qt::AlignHCenter : Qt::AlignLeft;
    QWidget* holder = this;
    if (compact) {
        // Centred by stretches beside it: a row of a box layout measures each item's height at the
        // width it then gives it.
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        holder = new OfferColumn(this);
        row->addWidget(holder);
        row->addStretch(1);
    }
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto text = [&](RoleLabel* label) {
        label->setWordWrap(true);
        // Wrapped at 380 in the sheet: a fixed width gives the label its height for that width in any
        // layout. In the compact form the column is the width.
        if (!compact) label->setFixedWidth(wrapWidth);
        label->setAlignment(compact ? Qt::AlignHCenter : Qt::AlignLeft);
        return label;
    };
    // The labels fill the compact column; the sheet's stay at their fixed width on the leading side.
    const Qt::Alignment textAlignment = compact ? Qt::Alignment() : alignment;
    column->addWidget(text(SetupSheetParts::label(
                          QStringLiteral("See your downloads and sales from the past year right now."),
                          ColorRole::label, 13, QFont::DemiBold)),
                      0, textAlignment);
    column->addWidget(text(SetupSheetParts::label(
                          QStringLiteral("Enter your vendor number. It’s in the top-left corner of "
                                         "Payments and Financial Reports in App Store Connect. It’s "
                                         "all digits, and it’s not your team ID."),
                          ColorRole::secondaryLabel, 11)),
                      0, textAlignment);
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
    m_button = new QPushButton(QStringLiteral("Show Downloads && Sales"));
    m_button->setObjectName(QStringLiteral("salesImportOffer.button"));
    m_button->setAccessibleName(QStringLiteral("Show Downloads & Sales"));
    m_button->setAutoDefault(false);
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this));
    m_spinner->hide();
    row->addWidget(m_field);
    row->addWidget(m_button);
    row->addWidget(m_spinner);
    auto* rowHolder = new QWidget;
    rowHolder->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rowHolder, 0, alignment);

    m_error = text(SetupSheetParts::label(QString(), ColorRole::systemRed, 11));
    m_error->setObjectName(QStringLiteral("salesImportOffer.error"));
    m_error->hide();
    column->addWidget(m_error, 0, textAlignment);

    connect(m_button, &QPushButton::clicked, this, [this] { save(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(&model, &SalesImportOfferModel::changed, this, &SalesImportOfferView::render);
    connect(&model, &SalesImportOfferModel::saved, this, &SalesImportOfferView::saved);
}

QLabel* SalesImportOfferView::errorLabel() const {
    return m_error;
}

bool SalesImportOfferView::isChecking() const {
    return !m_button->isEnabled();
}

void SalesImportOfferView::save() {
    if (m_model && m_button->isEnabled()) m_model->save(m_field->text());
}

void SalesImportOfferView::render() {
    if (!m_model) return;
    const bool checking = m_model->isChecking();
    m_button->setEnabled(!checking);
    m_field->setEnabled(!checking);
    m_spinner->setVisible(checking);
    if (const std::optional<QString>& problem = m_model->problem()) m_error->setText(*problem);
    m_error->setVisible(m_model->problem().has_value());
}

}  // namespace orv
