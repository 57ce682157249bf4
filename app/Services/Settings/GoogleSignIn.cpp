/*
 * Runs one OAuth sign-in as a chain of event-loop steps: signIn() opens the port and the browser,
 * readRequest() gathers each connection's request until its head is whole, answerRedirect() takes
 * the one that carries the state, and exchange() trades its code for tokens on a worker. Sockets
 * wait in m_pending and must leave it before they are answered, since whatever is still there gets
 * aborted. A result is emitted only after stop() has set m_finished; late callbacks check that
 * flag, so at most one result goes out.
 */
#include "app/Services/Settings/GoogleSignIn.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "Services/Integrations/IntegrationError.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString cancelledText() {
    return QStringLiteral("Sign-in was cancelled.");
}

// The page the browser shows after its redirect; the sign-in goes on in Orvenna.
QByteArray browserAnswer(bool ok) {
    const QByteArray text =
        ok ? QByteArrayLiteral("Signed in to Google. You can close this tab and return to Orvenna.")
           : QByteArrayLiteral(
                 "The sign-in didn’t finish. You can close this tab and return "
                 "to Orvenna.");
    const QByteArray body = QByteArrayLiteral(
                                "<!doctype html><html><head><meta charset=\"utf-8\"><title>Orvenna"
                                "</title></head><body><p>") +
                            text + QByteArrayLiteral("</p></body></html>");
    // Content-Length is counted in bytes of the finished body, so the three-byte apostrophe in the
    // failure text is counted right.
    return QByteArrayLiteral(
               "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: "
               "no-store\r\nConnection: close\r\nContent-Length: ") +
           QByteArray::number(body.size()) + QByteArrayLiteral("\r\n\r\n") + body;
}

}  // namespace

GoogleSignIn::GoogleSignIn(OpenBrowser openBrowser, QObject* parent)
    : QObject(parent), m_openBrowser(openBrowser ? std::move(openBrowser) : OpenBrowser([](const QUrl& url) {
          return QDesktopServices::openUrl(url);
      })) {}

GoogleSignIn::~GoogleSignIn() {
    m_cancel.cancel();
}

quint16 GoogleSignIn::port() const {
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

void GoogleSignIn::signIn(const QString& clientID) {
    if (m_started) return;
    m_started = true;
    m_clientID = clientID;
    m_pkce = GoogleOAuth::makePKCE();
    m_state = GoogleOAuth::makeState();

    m_server = new QTcpServer(this);
    // Listening comes first because the redirect address needs the port the system has just
    // assigned.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        finishLater(IntegrationError::notAuthorized(QStringLiteral("Couldn’t open the sign-in window.")));
        return;
    }
    connect(m_server, &QTcpServer::newConnection, this, &GoogleSignIn::acceptConnections);
    m_redirectURI = GoogleOAuth::loopbackRedirectURI(m_server->serverPort());

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this,
            [this] { fail(IntegrationError::notAuthorized(cancelledText())); });
    m_timer->start(m_timeLimit);

    const QUrl url = GoogleOAuth::authorizationURL(m_clientID, m_redirectURI, m_pkce.challenge, m_state);
    // The port and the timer are running by now; the queued failure shuts them down through
    // stop().
    if (!m_openBrowser(url))
        finishLater(IntegrationError::notAuthorized(QStringLiteral("Couldn’t open the sign-in window.")));
}

void GoogleSignIn::cancel() {
    if (!isRunning()) return;
    fail(IntegrationError::notAuthorized(cancelledText()));
}

void GoogleSignIn::acceptConnections() {
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A connection holds a descriptor for as long as it waits: past the cap the oldest one goes.
        while (m_pending.size() >= maxPendingConnections) dropConnection(m_pending.constFirst().socket);
        // Appending keeps the list oldest first, as the cap above relies on: with 16 waiting, the
        // seventeenth pushes out the first.
        m_pending.append({socket, QByteArray()});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            takePending(socket);
            socket->deleteLater();
        });
    }
}

void GoogleSignIn::readRequest(QTcpSocket* socket) {
    if (m_finished) return;
    const auto entry = std::find_if(m_pending.begin(), m_pending.end(),
                                    [socket](const Pending& pending) { return pending.socket == socket; });
    if (entry == m_pending.end()) return;
    entry->head.append(socket->readAll());
    // The search covers all bytes so far and not just the new ones, so an end mark split over two
    // reads is still found.
    const qsizetype end = entry->head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (entry->head.size() > maxRequestBytes) dropConnection(socket);
        return;
    }
    // Copied first, as takePending() removes the entry that holds it. Once out of the list, the
    // socket is no longer reached by dropConnections(), which would abort it before its answer was
    // sent.
    const QByteArray head = entry->head.left(end);
    takePending(socket);
    // Only the consent page's redirect knows the state: any other request is no answer to this
    // sign-in, whatever it says.
    if (!GoogleOAuth::carriesState(head, m_redirectURI, m_state)) {
        // The port and the timer are left alone, so the real redirect can still come.
        refuse(socket);
        return;
    }
    answerRedirect(socket, head);
}

void GoogleSignIn::refuse(QTcpSocket* socket) {
    socket->write(
        QByteArrayLiteral("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nCache-Control: "
                          "no-store\r\nConnection: close\r\n\r\n"));
    // Deleted once closed, by the handler connected when it was accepted.
    socket->disconnectFromHost();
}

void GoogleSignIn::answerRedirect(QTcpSocket* socket, const QByteArray& head) {
    // The redirect ends the listening, whatever else it holds: the port closes before anything else runs.
    m_server->close();
    dropConnections();
    // The time limit covers the wait for the browser alone; the token request runs without it.
    m_timer->stop();

    QString code;
    std::optional<IntegrationError> error;
    try {
        code = GoogleOAuth::redirectRequestCode(head, m_redirectURI, m_state);
    } catch (const IntegrationError& e) {
        error = e;
    }
    // The page reflects the redirect only, as the code is not yet exchanged; disconnectFromHost()
    // lets the written bytes go out before closing.
    socket->write(browserAnswer(!error));
    socket->disconnectFromHost();
    if (error)
        fail(*error);
    else
        exchange(code);
}

void GoogleSignIn::exchange(const QString& code) {
    // The verifier and the redirect address must belong to the challenge and address sent in
    // signIn(), or the token request is refused.
    const QMap<QString, QString> form{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                      {QStringLiteral("code"), code},
                                      {QStringLiteral("client_id"), m_clientID},
                                      {QStringLiteral("code_verifier"), m_pkce.verifier},
                                      {QStringLiteral("redirect_uri"), m_redirectURI}};
    const QDateTime requestTime = QDateTime::currentDateTimeUtc();
    const qsw::CancelToken cancel = m_cancel;
    // The worker gets copies of what it needs and touches no member; the second function uses
    // members and checks m_finished, since a cancel may have come first.
    qsw::runOnWorker<GoogleOAuth::Tokens>(
        this, cancel,
        [form, requestTime, cancel] { return GoogleOAuth::requestTokens(form, requestTime, cancel); },
        [this](qsw::WorkerOutcome<GoogleOAuth::Tokens> outcome) {
            if (m_finished) return;
            try {
                // Rethrowing lets the handlers below sort the worker's errors and the missing
                // refresh token alike.
                if (outcome.error) std::rethrow_exception(outcome.error);
                if (!outcome.value->refreshToken || outcome.value->refreshToken->isEmpty())
                    throw IntegrationError::notAuthorized(
                        QStringLiteral("Google didn’t return a refresh token. Remove Orvenna at ") +
                        QString::fromLatin1(permissionsPage) + QStringLiteral(" and try again."));
            } catch (const IntegrationError& e) {
                fail(e);
                return;
            } catch (const Error& e) {
                stop();
                Q_EMIT failed(e.description());
                return;
            } catch (const std::exception& e) {
                stop();
                Q_EMIT failed(QString::fromUtf8(e.what()));
                return;
            }
            // Stopping before the signal means receivers already see isRunning() as false.
            stop();
            Q_EMIT signedIn(*outcome.value);
        });
}

void GoogleSignIn::fail(const IntegrationError& error) {
    // Whichever ending comes first wins: when cancel() has reported before a queued finishLater()
    // arrives, the second is dropped here.
    if (m_finished) return;
    stop();
    Q_EMIT failed(error.description());
}

void GoogleSignIn::finishLater(const IntegrationError& error) {
    qsw::mainAsync(this, [this, error] { fail(error); });
}

void GoogleSignIn::takePending(QTcpSocket* socket) {
    m_pending.removeIf([socket](const Pending& pending) { return pending.socket == socket; });
}

void GoogleSignIn::dropConnection(QTcpSocket* socket) {
    takePending(socket);
    // Aborting emits disconnected(), whose handler would take it again: it is let go first.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void GoogleSignIn::dropConnections() {
    while (!m_pending.isEmpty()) dropConnection(m_pending.constFirst().socket);
}

void GoogleSignIn::stop() {
    m_finished = true;
    m_cancel.cancel();
    if (m_server) m_server->close();
    // No timer exists when listen() failed, hence the check.
    if (m_timer) m_timer->stop();
    dropConnections();
}

}  // namespace orv
