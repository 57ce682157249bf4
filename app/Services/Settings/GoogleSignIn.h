#pragma once
// One Google sign-in for the Google Analytics integration, in the system browser with a loopback
// redirect (a "Desktop app" OAuth client, no client secret): it listens on 127.0.0.1 at a port the
// system picks, opens Google's consent page in the browser with a PKCE challenge (S256) and a fresh
// random `state`, waits on that port for the one request that carries that `state` (the redirect
// from the consent page), exchanges its code for tokens (the one token request of GoogleOAuth, on a
// worker thread) and insists on a refresh token. Any local program can connect to the port: a
// request without this sign-in's `state` is answered "400 Bad Request" and changes nothing (its
// `error` is never read), and at most maxPendingConnections connections wait for their request at a
// time, the oldest dropped for a new one, so idle connections cannot use up the process's
// descriptors. The port is closed as soon as the redirect came, on cancel and when the time limit
// (five minutes) runs out. Connections from anything but the loopback address are dropped unread.
// Nothing is stored and nothing of the exchange is logged.
//
// The outcome arrives exactly once, from the event loop (never inside signIn()): signedIn() with
// tokens that carry a refresh token, or failed() with the user's text of the IntegrationError.
// Destroying the object before then drops the outcome and cancels the token request.
//
// Main thread only. One object serves one sign-in.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

#include "Services/Integrations/GoogleOAuth.h"
#include "utils/CancelToken.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace orv {

class IntegrationError;

class GoogleSignIn : public QObject {
    Q_OBJECT
public:
    // Shows the address in the user's browser; answers whether a browser was started.
    using OpenBrowser = std::function<bool(const QUrl&)>;

    static constexpr int defaultTimeLimitMilliseconds = 5 * 60 * 1000;
    // A request whose head grows past this is not a browser's redirect: its connection is dropped.
    static constexpr qsizetype maxRequestBytes = 16 * 1024;
    // Connections waiting for their request; a browser opens one or two.
    static constexpr qsizetype maxPendingConnections = 16;
    // Where the user removes Orvenna's access so that Google issues a new refresh token.
    static constexpr const char* permissionsPage = "https://myaccount.google.com/permissions";

    // `openBrowser` empty: the desktop's browser (QDesktopServices).
    explicit GoogleSignIn(OpenBrowser openBrowser = {}, QObject* parent = nullptr);
    ~GoogleSignIn() override;

    // Starts the sign-in for the OAuth client. A second call does nothing.
    void signIn(const QString& clientID);
    // Ends a running sign-in with "Sign-in was cancelled." (failed() at once); nothing after it.
    void cancel();
    // Before signIn(): how long the browser may take. Default five minutes.
    void setTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }

    // The loopback port while the sign-in waits for the browser, else 0.
    quint16 port() const;
    bool isRunning() const { return m_started && !m_finished; }

Q_SIGNALS:
    void signedIn(const orv::GoogleOAuth::Tokens& tokens);
    void failed(const QString& description);

private:
    void acceptConnections();
    void readRequest(QTcpSocket* socket);
    void refuse(QTcpSocket* socket);
    void answerRedirect(QTcpSocket* socket, const QByteArray& head);
    void exchange(const QString& code);
    void fail(const IntegrationError& error);
    void finishLater(const IntegrationError& error);
    // Takes the connection out of the waiting ones (nothing when it is not among them).
    void takePending(QTcpSocket* socket);
    void dropConnection(QTcpSocket* socket);
    void dropConnections();
    // Closes the port, drops the open connections, stops the timer; marks the sign-in finished.
    void stop();

    OpenBrowser m_openBrowser;
    int m_timeLimit = defaultTimeLimitMilliseconds;
    QTcpServer* m_server = nullptr;
    QTimer* m_timer = nullptr;
    // The connections waiting for their request, oldest first, with what each sent so far.
    struct Pending {
        QTcpSocket* socket;
        QByteArray head;
    };
    QList<Pending> m_pending;
    QString m_clientID;
    GoogleOAuth::PKCE m_pkce;
    QString m_state;
    QString m_redirectURI;
    qsw::CancelToken m_cancel;
    bool m_started = false;
    bool m_finished = false;
};

}  // namespace orv
