#pragma once
// The agent's reader of one Google Analytics 4 integration: the daily figures of a property over a
// range of days, in two report requests (the usage group, then the active-users group), with an
// access token obtained from the integration's refresh token.
//
// The refresh token is read from the keychain (account "<integration id>/refreshToken"), the OAuth
// client id from the integration's settings ("clientID"); the access token is asked of the token
// endpoint (form-encoded refresh grant) and kept until 60 seconds before its expiry. Both services
// are reached on their base URLs (https; ORVENNA_GOOGLE_OAUTH_BASE_URL and
// ORVENNA_GOOGLE_ANALYTICS_BASE_URL replace them for local stand-ins, plain http only to a loopback
// host); the property id is percent-encoded as one path segment.
//
// Threads: fetchDailyRows blocks; call it from a worker thread. Several fetches of one provider
// may run at once: the token state is guarded by m_tokenMutex, so they share a fresh token. The
// clock is injected so tests can move time.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "Model/Accounts/Integration.h"
#include "Model/Accounts/IntegrationDailyRow.h"
#include "Model/Accounts/IntegrationResource.h"
#include "Services/Integrations/IntegrationError.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace qsw {
class HTTPError;
}

namespace orv {

class GoogleAnalyticsProvider {
public:
    using Clock = std::function<QDateTime()>;

    struct TokenState {
        std::optional<QString> accessToken;
        QDateTime expiry;
    };
    static constexpr const char* providerID = "google-analytics";
    static constexpr const char* oauthOverrideVariable = "ORVENNA_GOOGLE_OAUTH_BASE_URL";
    static constexpr const char* dataAPIOverrideVariable = "ORVENNA_GOOGLE_ANALYTICS_BASE_URL";
    static const QList<QStringList>& metricGroups();

    // The token endpoint is "<oauth base>/token".
    static QUrl oauthBaseURL();
    static QUrl dataAPIBaseURL();
    // The Admin API (account summaries); the data API's override variable replaces it too.
    static QUrl adminAPIBaseURL();
    // The keychain account of the integration's refresh token.
    static QString refreshTokenAccount(const QUuid& integrationID);

    GoogleAnalyticsProvider(Integration integration, KeychainStore keychain, Clock clock = {});

    const Integration& integration() const { return m_integration; }
    TokenState tokenState() const;
    void setTokenState(const TokenState& state);

    // One row per day the property reported in [from, through] ("yyyy-MM-dd", both included),
    // ascending. Throws IntegrationError (missingCredential before any request; the token
    // exchange's notAuthorized / malformedResponse; a mapped refusal of a report request;
    // malformedResponse for an answer without a body) or the transport error.
    // The Analytics properties the signed-in account can read, from the first page (200 accounts)
    // of the Admin API's account summaries; a further page is logged, not read. Throws as
    // fetchDailyRows. Blocks; call it from a worker thread.
    QList<IntegrationResource> listResources(const qsw::CancelToken& cancel = {});

    QList<IntegrationDailyRow> fetchDailyRows(const QString& resourceID, const QString& from,
                                              const QString& through, const qsw::CancelToken& cancel = {});

    // ---- the steps, public for their tests ----
    // A refused Google API request as an IntegrationError carrying Google's message, first match
    // wins: a SERVICE_DISABLED or RATE_LIMIT_EXCEEDED reason is providerRefused (the message shown
    // as it is); HTTP 401 or 403 notAuthorized; no status providerRefused; UNAUTHENTICATED or
    // PERMISSION_DENIED notAuthorized; any other status providerRefused. None when the answer
    // carries no Google error message: the HTTP error then passes unchanged.
    static std::optional<IntegrationError> mapAPIError(const qsw::HTTPError& error);
    // The (day, values) pairs of one runReport answer; `asked` names the values when the answer
    // has no usable "metricHeaders". Rows without an 8-digit date are skipped, values that are not
    // decimal numbers left out.
    static QList<QPair<QString, QMap<QString, double>>> parseReport(const QJsonObject& answer,
                                                                    const QStringList& asked);

private:
    QString accessToken(const qsw::CancelToken& cancel);
    QDateTime now() const;

    const Integration m_integration;
    const KeychainStore m_keychain;
    const Clock m_clock;

    mutable QMutex m_tokenMutex;
    TokenState m_tokenState;  // guarded by m_tokenMutex
};

}  // namespace orv
