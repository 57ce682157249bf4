/*
 * Wraps the sales-import form in a dialog that ends in one of two ways: the form's saved signal
 * accepts it, Cancel rejects it. The constructor builds the model, the form over it and the button
 * row; present() creates the dialog on the heap, marks it for deletion on close and opens it over
 * the caller's window.
 */
#include "app/ViewControllers/Accounts/SalesImportOfferSheetController.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Views/Accounts/SalesImportOfferView.h"
#include "app/Views/Common/SheetPresentation.h"

namespace orv {

SalesImportOfferSheetController::SalesImportOfferSheetController(AccountSetupContext context,
                                                                 const QUuid& accountID, QWidget* parent)
    : QDialog(parent), m_accountID(accountID) {
    setObjectName(QStringLiteral("salesImportSheet"));
    setWindowTitle(QStringLiteral("Show Downloads & Sales"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    auto* offer = new SalesImportOfferModel(context.store, context.vendorNumberCheck(), accountID, this);
    m_form = new SalesImportOfferView(*offer, false, this);
    // The lambda holds its own copy of the context, because the constructor's parameter is gone by
    // the time a link is clicked.
    connect(m_form, &SalesImportOfferView::linkActivated, this,
            [context](const QUrl& url) { context.open(url); });
    column->addWidget(m_form);
    // Return saves the vendor number, as the form's button does.
    m_form->button()->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("salesImportSheet.cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // In a QDialog an auto-default button becomes the default while focused, so Return would then
    // cancel instead of saving.
    m_cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_cancel);
    column->addLayout(row);
    // Ties the dialog to its size hint: it follows the form when that grows or shrinks, and the
    // user can't resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_form, &SalesImportOfferView::saved, this, &SalesImportOfferSheetController::accept);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
}

SalesImportOfferSheetController* SalesImportOfferSheetController::present(const AccountSetupContext& context,
                                                                          const QUuid& accountID,
                                                                          QWidget* from) {
    auto* sheet = new SalesImportOfferSheetController(context, accountID, from ? from->window() : nullptr);
    // The returned pointer dangles after the sheet closes; a caller that keeps it needs a
    // QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SheetPresentation::open(*sheet, from);
    return sheet;
}

void SalesImportOfferSheetController::cancel() {
    reject();
}

}  // namespace orv
