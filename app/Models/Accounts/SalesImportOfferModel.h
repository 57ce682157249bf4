#pragma once
// The vendor-number form of the sales import offer: one check at a time of the number typed (through
// SalesImportOffer::save, on a worker), and how the last one ended. Owned by the controller that
// shows the form; the form paints this state.
//
// Main thread. changed() fires when a check starts and ends; saved() once a number was stored.
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "app/Models/Accounts/SalesImportOffer.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class SalesImportOfferModel : public QObject {
    Q_OBJECT
public:
    SalesImportOfferModel(DataStore& store, SalesImportOffer::Check check, const QUuid& accountID,
                          QObject* parent = nullptr);
    ~SalesImportOfferModel() override;

    const QUuid& accountID() const { return m_accountID; }
    bool isChecking() const { return m_checking; }
    // Why the last number was not stored; none while a check runs.
    const std::optional<QString>& problem() const { return m_problem; }
    // Checks and stores `typed`; nothing while a check runs.
    void save(const QString& typed);

Q_SIGNALS:
    void changed();
    // A vendor number was stored.
    void saved();

private:
    DataStore& m_store;
    SalesImportOffer::Check m_check;
    QUuid m_accountID;
    bool m_checking = false;
    std::optional<QString> m_problem;
    // Cancelled by the destructor: a check not begun by then is not made.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
