/*
 * Lets one save run at a time and turns its outcome into state and signals. The completion is tied
 * to this object and to the token that the destructor cancels.
 */
#include "app/Models/Accounts/SalesImportOfferModel.h"

namespace orv {

SalesImportOfferModel::SalesImportOfferModel(DataStore& store, SalesImportOffer::Check check,
                                             const QUuid& accountID, QObject* parent)
    : QObject(parent), m_store(store), m_check(std::move(check)), m_accountID(accountID) {}

SalesImportOfferModel::~SalesImportOfferModel() {
    m_cancel.cancel();
}

void SalesImportOfferModel::save(const QString& typed) {
    if (m_checking) return;
    m_checking = true;
    m_problem.reset();
    Q_EMIT changed();
    SalesImportOffer::save(typed, m_accountID, m_store, m_check, this, m_cancel,
                           [this](std::optional<QString> problem) {
                               m_checking = false;
                               m_problem = problem;
                               Q_EMIT changed();
                               // Tests the local problem, not m_problem: a slot on changed() may
                               // already have started another save, which resets the member.
                               if (!problem) Q_EMIT saved();
                           });
}

}  // namespace orv
