#pragma once
// Sends one feedback submission to the product's feedback service: one POST of a JSON body to
// "/v1/feedback" under the service's base URL, answered with the issue number the service filed it
// under, or a FeedbackError. The client key travels in the body; the request carries no
// authorisation header. Only 200 with {"issue_number": <integer>} is success.
//
// The service's base URL and client key are settings ("feedbackServiceBaseURL" and
// "feedbackClientKey" in the application's user defaults); no address or key is built in, and
// neither ever reaches a log. The base URL must be https (plain http only to a loopback host, for
// local stand-ins). Without both settings feedback isn't set up.
//
// The client never retries and keeps no state between sends. send() blocks on the calling thread;
// detachedSend() gives the same blocking call over copies of the client's parts, for a worker thread
// that may outlive the client. Destroying the client cancels a send still running (it then fails as a
// connection failure).
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/Models/Feedback/FeedbackSubmission.h"
#include "utils/CancelToken.h"
#include "utils/CurlTransfer.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class FeedbackClient {
public:
    static constexpr const char* baseURLKey = "feedbackServiceBaseURL";
    static constexpr const char* clientKeyKey = "feedbackClientKey";
    static constexpr double timeoutSeconds = 60.0;

    struct Settings {
        QUrl endpoint;
        QString clientKey;
    };
    // The endpoint and key from the settings; none when either is missing or the base URL is not
    // usable (not https or loopback http, a user name, query or fragment in it).
    static std::optional<Settings> settings(const qsw::UserDefaults& defaults);
    // "/v1/feedback" under a base URL (after the base's own path).
    static QUrl endpoint(const QUrl& baseURL);

    // One exchange; throws anything for a failure below HTTP. Default: CurlTransfer.
    using Transport = std::function<qsw::CurlTransfer::Result(const qsw::URLRequest&,
                                                              const std::function<bool()>& isCancelled)>;

    explicit FeedbackClient(QUrl endpoint, Transport transport = {});
    ~FeedbackClient();
    FeedbackClient(const FeedbackClient&) = delete;
    FeedbackClient& operator=(const FeedbackClient&) = delete;

    // The JSON body: "client_key", "feedback_id" (lower-case UUID), "message", "environment" (an array
    // of [label, value] pairs, [] when none) always; "title", "name", "email", "logs" only when not
    // empty; "attachment" {"filename", "data" in Base64} only with an attachment. Compact.
    static QByteArray body(const FeedbackSubmission& submission, const QString& clientKey);

    // The issue number; throws FeedbackError.
    int send(const FeedbackSubmission& submission, const QString& clientKey) const;
    // send() for a worker thread: any thread, also after the client is gone.
    std::function<int(const FeedbackSubmission&)> detachedSend(const QString& clientKey) const;

private:
    static int perform(const QUrl& endpoint, const Transport& transport, const qsw::CancelToken& cancel,
                       const FeedbackSubmission& submission, const QString& clientKey);

    QUrl m_endpoint;
    Transport m_transport;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
