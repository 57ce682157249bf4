#pragma once
// Where the agent's reviews reads get their data: one app's customer reviews, versions and
// per-version review ids from App Store Connect, through a client of the app's account (purpose
// general). The owner builds it after ReviewsService::requireReadable passed on the main thread.
//
// Blocking, like the client it owns: use it on the worker thread that runs the read. The cancel
// token given at construction ends every request in flight or to come.
#include <memory>

#include "Model/Accounts/Account.h"
#include "Services/ASC/ReviewsService.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCServerInterface;

class ASCReviewsSource : public ReviewsService::Source {
public:
    ASCReviewsSource(std::unique_ptr<ASCServerInterface> client, QString appID, qsw::CancelToken cancel = {});
    // A client for `account` on the App Store Connect base URL.
    ASCReviewsSource(const Account& account, const KeychainStore& keychain, QString appID,
                     qsw::CancelToken cancel = {});
    ~ASCReviewsSource() override;

    QList<CustomerReview> reviews(const QSet<QString>& stopAt) override;
    QList<ListingVersion> versions() override;
    QStringList reviewIDs(const QString& versionID, const QSet<QString>& stopAt) override;

private:
    std::unique_ptr<ASCServerInterface> m_client;
    QString m_appID;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
