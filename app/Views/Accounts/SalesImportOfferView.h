#pragma once
// The small form that offers the import of daily sales reports: an explanation, a link to the
// Payments and Financial Reports page, the vendor number field, "Show Downloads & Sales", a spinner
// while the number is checked, and an error line. Compact (centred, for the dashboard's empty
// state) or full (leading-aligned, in the sheet).
//
// The check is the model's (SalesImportOfferModel, owned by the controller that shows the form).
// While a check runs the field and the button are disabled, so a second click starts nothing; the
// check always ends with the form usable again, with the error shown or saved() emitted.
//
// Main thread only.
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include "app/Models/Accounts/SalesImportOfferModel.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class CircularSpinner;
class RoleLabel;

class SalesImportOfferView : public QWidget {
    Q_OBJECT

public:
    SalesImportOfferView(SalesImportOfferModel& model, bool compact, QWidget* parent = nullptr);

    QUuid accountID() const { return m_accountID; }
    QLineEdit* field() const { return m_field; }
    QPushButton* button() const { return m_button; }
    QLabel* errorLabel() const;
    bool isChecking() const;
    // The button's and Return's action.
    void save();

Q_SIGNALS:
    // A vendor number was stored.
    void saved();
    // The Payments and Financial Reports link: the owner opens the page.
    void linkActivated(const QUrl& url);

private:
    void render();

    QPointer<SalesImportOfferModel> m_model;
    QUuid m_accountID;
    QLineEdit* m_field;
    QPushButton* m_button;
    CircularSpinner* m_spinner;
    RoleLabel* m_error;
};

}  // namespace orv
