/*
 * Binds one client, one app id and one cancel token together and forwards each read to the client
 * with them, adding no caching or error handling, so the client's exceptions reach the caller.
 */
#include "Services/ASC/ASCReviewsSource.h"

#include "Services/ASC/ASCServerInterface.h"

namespace orv {

ASCReviewsSource::ASCReviewsSource(std::unique_ptr<ASCServerInterface> client, QString appID,
                                   qsw::CancelToken cancel)
    : m_client(std::move(client)), m_appID(std::move(appID)), m_cancel(std::move(cancel)) {}

ASCReviewsSource::ASCReviewsSource(const Account& account, const KeychainStore& keychain, QString appID,
                                   qsw::CancelToken cancel)
    : ASCReviewsSource(std::make_unique<ASCServerInterface>(account, keychain), std::move(appID),
                       std::move(cancel)) {}

// Defined here because the header only forward-declares ASCServerInterface, and unique_ptr needs
// the complete type to delete it.
ASCReviewsSource::~ASCReviewsSource() = default;

QList<CustomerReview> ASCReviewsSource::reviews(const QSet<QString>& stopAt) {
    return m_client->customerReviews(m_appID, stopAt, m_cancel);
}

QList<ListingVersion> ASCReviewsSource::versions() {
    return m_client->appStoreVersions(m_appID, m_cancel);
}

QStringList ASCReviewsSource::reviewIDs(const QString& versionID, const QSet<QString>& stopAt) {
    return m_client->customerReviewDates(versionID, stopAt, m_cancel);
}

}  // namespace orv
