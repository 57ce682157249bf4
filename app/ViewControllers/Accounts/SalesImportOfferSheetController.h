#pragma once
// A sheet around the full sales-import form with a Cancel button (Escape); it closes itself once a
// vendor number was stored. Hosted by the dashboard's notice for the sales import.
#include <QDialog>
#include <QUuid>

#include "app/Services/Accounts/AccountSetupContext.h"

class QPushButton;

namespace orv {

class SalesImportOfferView;

class SalesImportOfferSheetController : public QDialog {
    Q_OBJECT

public:
    SalesImportOfferSheetController(AccountSetupContext context, const QUuid& accountID,
                                    QWidget* parent = nullptr);

    // Window-modal over `from`'s window; it deletes itself when it closes.
    static SalesImportOfferSheetController* present(const AccountSetupContext& context,
                                                    const QUuid& accountID, QWidget* from);

    QUuid accountID() const { return m_accountID; }
    SalesImportOfferView* form() const { return m_form; }
    QPushButton* cancelButton() const { return m_cancel; }
    void cancel();

private:
    QUuid m_accountID;
    SalesImportOfferView* m_form;
    QPushButton* m_cancel;
};

}  // namespace orv
