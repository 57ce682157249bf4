/*
 * Checks a typed vendor number in stages and stores it on the account, and separately judges from
 * the saved import state whether an import is under way. The number is trimmed and tested for
 * form, the account is looked up, the check runs on a worker, and its verdict comes back to the
 * main thread, where only a refusal prevents storing.
 */
#include "app/Models/Accounts/SalesImportOffer.h"

#include "Services/ASC/ASCServerInterface.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/Accounts/KeyTestVerdicts.h"
#include "platform/AppLog.h"
#include "platform/KeychainStore.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString reference(const QUuid& accountID) {
    return AppLog::reference(QStringLiteral("acct"), KeychainStore::mainKeyAccount(accountID));
}

void log(const QString& message) {
    AppLog::log(message, __FILE__, __LINE__, "save(_:accountID:store:check:)");
}

}  // namespace

QString SalesImportOffer::notAVendorNumberText() {
    return QStringLiteral(
        "That doesn’t look like your vendor number. It’s the number in the top-left corner of Payments and "
        "Financial Reports in App Store Connect.");
}

SalesImportOffer::Check SalesImportOffer::defaultCheck(const KeychainStore& keychain) {
    // The keychain is captured by value, so the returned check does not depend on the caller's
    // reference. Each call builds its own client on the thread that runs it.
    return [keychain](const QString& vendorNumber, const Account& account) {
        ASCServerInterface interface(account, keychain);
        return KeyTestVerdicts::verifyVendorNumber(vendorNumber, interface);
    };
}

void SalesImportOffer::save(const QString& typed, const QUuid& accountID, DataStore& store, Check check,
                            QObject* context, const qsw::CancelToken& cancel,
                            std::function<void(std::optional<QString>)> done) {
    const QString number = typed.trimmed();
    if (!isPlausibleVendorNumber(number)) {
        qsw::mainAsync(context, [done] { done(notAVendorNumberText()); });
        return;
    }
    const std::optional<Account> account = store.account(accountID);
    if (!account) {
        qsw::mainAsync(context, [done] { done(std::nullopt); });
        return;
    }
    DataStore* storePointer = &store;
    // The worker receives copies of the number and the account; the store is used only in the
    // completion. That completion holds a plain pointer, so the store must outlive context or the
    // cancelling of the token.
    qsw::runOnWorker<std::optional<SalesReportCheckMessage>>(
        context, cancel, [check, number, account = *account] { return check(number, account); },
        [storePointer, accountID, number,
         done](qsw::WorkerOutcome<std::optional<SalesReportCheckMessage>> outcome) {
            std::optional<SalesReportCheckMessage> verdict;
            // Two levels of optional: a missing outer value means the check ended with an error,
            // which is turned into a verdict here, while a missing inner value means the number
            // worked.
            if (outcome.value)
                verdict = *outcome.value;
            else
                verdict = salesReportCheckMessage(outcome.error);
            if (verdict && verdict->refused) {
                log(QStringLiteral("Accounts: vendor number for ") + reference(accountID) +
                    QStringLiteral(" refused"));
                return done(verdict->text);
            }
            if (verdict)
                log(QStringLiteral("Accounts: vendor number for ") + reference(accountID) +
                    QStringLiteral(" kept unchecked: ") + verdict->text);
            // Read again because the account may have been edited or removed while the check was
            // running. Writing back the copy given to the worker would undo such edits.
            std::optional<Account> current = storePointer->account(accountID);
            if (!current) return done(std::nullopt);
            current->vendorNumber = number;
            storePointer->updateAccount(*current);
            log(QStringLiteral("Accounts: vendor number added to ") + reference(accountID) +
                QStringLiteral(" from the sales offer"));
            done(std::nullopt);
        });
}

bool SalesImportOffer::isImportingSales(const std::optional<Account>& account,
                                        const std::optional<SalesReportImportState>& state) {
    if (!account || account->keyId.isEmpty()) return false;
    const std::optional<QString> number = account->effectiveVendorNumber();
    if (!number || number->isEmpty()) return false;
    // State recorded for a different number says nothing about the current one, so the import
    // counts as still ahead.
    if (!state || state->vendorNumber != *number) return true;
    if (state->completedAt) return false;
    if (!state->lastError) return true;
    if (!state->failingSince) return false;
    if (!state->lastErrorAt) return true;
    // Measured between two recorded times, not up to now, so the answer changes only with the
    // state. Failing since 12:00:00 with the last error at 12:04:59 gives 299 and still counts as
    // importing; an error at 12:05:00 does not.
    return state->failingSince->secsTo(*state->lastErrorAt) < 300;
}

}  // namespace orv
