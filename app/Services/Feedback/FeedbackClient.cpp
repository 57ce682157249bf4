/*
 * Sends a user's feedback as one JSON POST and returns the issue number the service answers with.
 * settings() turns the stored address and key into an endpoint, body() builds the JSON, and
 * perform() runs the transfer and maps each failure to a kind of FeedbackError. send() and
 * detachedSend() both go through perform(), the first with the client's own members and the second
 * with copies. The client's cancel token is shared by its sends, so destroying the client cancels
 * those still running.
 */
#include "app/Services/Feedback/FeedbackClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/Models/Feedback/FeedbackError.h"
#include "utils/URLHelpers.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// Accepts an absolute address with a host but no query, fragment or user info, since a path is
// appended to it later. Plain http passes only for a loopback host, so the key and message are not
// sent unencrypted over a network.
std::optional<QUrl> usableBaseURL(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    if (scheme == QLatin1String("http") && qsw::isLoopbackHost(url.host())) return url;
    return std::nullopt;
}

// JSON numbers arrive as doubles, so wholeness is checked separately: 17 gives 17, while 17.5 and
// the string "17" give nothing.
std::optional<int> issueNumber(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue value = document.object().value(QLatin1String("issue_number"));
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < INT_MIN || number > INT_MAX) return std::nullopt;
    return int(number);
}

// Sorts any status other than 200. The listed 4xx codes say that the submission itself was
// refused; everything not listed, such as 401, 500 or even 201, counts as a failure of the
// service.
FeedbackError::Kind failureOfStatus(int status) {
    switch (status) {
        case 400:
        case 409:
        case 413:
        case 415:
            return FeedbackError::Kind::rejected;
        case 429:
            return FeedbackError::Kind::rateLimited;
        default:
            return FeedbackError::Kind::service;
    }
}

}  // namespace

std::optional<FeedbackClient::Settings> FeedbackClient::settings(const qsw::UserDefaults& defaults) {
    const std::optional<QString> base = defaults.string(QString::fromLatin1(baseURLKey));
    const std::optional<QString> key = defaults.string(QString::fromLatin1(clientKeyKey));
    // Both values must be present and usable, otherwise there are no settings at all. The key is
    // trimmed here and again on return, so stray spaces around a pasted key do no harm.
    if (!base || !key || key->trimmed().isEmpty()) return std::nullopt;
    const std::optional<QUrl> url = usableBaseURL(*base);
    if (!url) return std::nullopt;
    return Settings{endpoint(*url), key->trimmed()};
}

QUrl FeedbackClient::endpoint(const QUrl& baseURL) {
    QUrl url = baseURL;
    // Trailing slashes are dropped before the route is added, so a base path of "/api//" becomes
    // "/api/v1/feedback" without doubled slashes.
    QString path = url.path();
    while (path.endsWith(u'/')) path.chop(1);
    url.setPath(path + QStringLiteral("/v1/feedback"));
    return url;
}

FeedbackClient::FeedbackClient(QUrl endpoint, Transport transport)
    : m_endpoint(std::move(endpoint)), m_transport(std::move(transport)) {
    // An empty transport selects the real curl transfer; passing a function replaces the network
    // entirely.
    if (!m_transport)
        m_transport = [](const qsw::URLRequest& request, const std::function<bool()>& isCancelled) {
            return qsw::CurlTransfer::perform(request, isCancelled);
        };
}

FeedbackClient::~FeedbackClient() {
    m_cancel.cancel();
}

QByteArray FeedbackClient::body(const FeedbackSubmission& submission, const QString& clientKey) {
    QJsonObject object;
    object.insert(QLatin1String("client_key"), clientKey);
    object.insert(QLatin1String("feedback_id"),
                  submission.feedbackID.toString(QUuid::WithoutBraces).toLower());
    object.insert(QLatin1String("message"), submission.message);
    // Empty optional texts are left out of the object instead of being sent as "". The environment
    // array, by contrast, is sent even when it has no rows.
    const auto optional = [&object](const char* key, const QString& text) {
        if (!text.isEmpty()) object.insert(QLatin1String(key), text);
    };
    optional("title", submission.title);
    optional("name", submission.name);
    optional("email", submission.email);
    optional("logs", submission.logs);
    QJsonArray environment;
    // Each row becomes a two-element array of label and value, because a JSON array keeps the rows
    // in order, which the keys of a QJsonObject would not.
    for (const FeedbackEnvironmentRow& row : submission.environment)
        environment.append(QJsonArray{row.label, row.value});
    object.insert(QLatin1String("environment"), environment);
    // JSON cannot carry raw bytes, so the file travels as Base64, which makes it about a third
    // larger.
    if (submission.attachment)
        object.insert(QLatin1String("attachment"),
                      QJsonObject{{QLatin1String("filename"), submission.attachment->filename},
                                  {QLatin1String("data"),
                                   QString::fromLatin1(submission.attachment->data.toBase64())}});
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

int FeedbackClient::send(const FeedbackSubmission& submission, const QString& clientKey) const {
    return perform(m_endpoint, m_transport, m_cancel, submission, clientKey);
}

// Takes all it needs as arguments and touches no member, which is what lets detachedSend() run it
// after the client is gone.
int FeedbackClient::perform(const QUrl& endpoint, const Transport& transport, const qsw::CancelToken& cancel,
                            const FeedbackSubmission& submission, const QString& clientKey) {
    qsw::URLRequest request(endpoint, qsw::URLRequest::CachePolicy::useProtocolCachePolicy, timeoutSeconds);
    request.setHTTPMethod(QStringLiteral("POST"));
    // Only the status is read: a small answer in a short time, whatever the server sends.
    request.setMaxBodyBytes(64 * 1024);
    request.setDeadlineInterval(4 * timeoutSeconds);
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Accept"));
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
    request.setHTTPBody(body(submission, clientKey));
    qsw::CurlTransfer::Result result;
    try {
        // Whatever the transport throws, of any type, becomes a connection failure, so callers
        // have only FeedbackError to handle from the transfer. The token is polled through the
        // callback while the transfer runs.
        result = transport(request, [cancel] { return cancel.isCancelled(); });
    } catch (...) {
        throw FeedbackError(FeedbackError::Kind::connection);
    }
    const int status = result.response.statusCode();
    if (status == 200) {
        // A 200 without a readable issue number is treated as a service failure, so a returned
        // number always comes from the answer.
        if (const auto number = issueNumber(result.body)) return *number;
        throw FeedbackError(FeedbackError::Kind::service);
    }
    throw FeedbackError(failureOfStatus(status));
}

std::function<int(const FeedbackSubmission&)> FeedbackClient::detachedSend(const QString& clientKey) const {
    // Copies: the client may go before the send ends (its cancel then ends the transfer).
    return [endpoint = m_endpoint, transport = m_transport, cancel = m_cancel,
            clientKey](const FeedbackSubmission& submission) {
        return perform(endpoint, transport, cancel, submission, clientKey);
    };
}

}  // namespace orv
