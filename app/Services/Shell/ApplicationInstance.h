#pragma once
// One running application per user. The first instance holds the instance lock of the runtime
// folder (ApplicationInstanceLock, which the agent also asks) for as long as it runs and listens on
// a socket beside it; a later launch finds the lock held and hands its deep links over that socket
// (or, with none, asks the running one to come forward), then exits.
//
// The socket "com.quistralworks.Orvenna.instance" lives in the runtime folder, private to the user
// (0700). Both ends check each other as the agent's socket does: the kernel's credentials must show
// our user and this bundle's application executable (PeerRequirement), else the connection is closed.
// Message: one line of JSON, {"open": [<link>...]} (an empty list asks to reopen), at most 64 KiB;
// the running instance answers "ok" once it has taken the message.
//
// Main thread.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/PeerCredentials.h"

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;

namespace orv {

class ApplicationInstance : public QObject {
    Q_OBJECT
public:
    using PeerCheck = std::function<bool(const PeerCredentials&)>;

    static constexpr const char* socketName = "com.quistralworks.Orvenna.instance";
    static constexpr qsizetype maxMessageBytes = 64 * 1024;

    enum class Claim {
        // This process is the running instance: it holds the lock and listens.
        primary,
        // Another instance runs and took the links; this process should exit.
        forwarded,
        // Another instance holds the lock but could not be reached; `error` says why.
        failed,
    };

    // `peerCheck` admits the other end (both ways). Default: our user and this bundle's application.
    ApplicationInstance(QString runtimeFolder, PeerCheck peerCheck = {}, QObject* parent = nullptr);
    ~ApplicationInstance() override;

    // Takes the lock, or hands `links` to the instance holding it. Waits at most `timeoutMs` for that
    // instance to listen, or for the lock to come free (another process may hold it for a moment).
    Claim claim(const QStringList& links, QString* error, int timeoutMs = 5000);

    QString socketPath() const;

Q_SIGNALS:
    // Another launch handed over these links (in its order).
    void linksReceived(const QStringList& links);
    // Another launch without links: bring the application forward.
    void reopenRequested();

private:
    bool listen(QString* error);
    enum class Handover { taken, refused, unanswered };
    // One attempt to hand `message` to the instance at the socket, within `deadline`.
    Handover forward(const QByteArray& message, const QDeadlineTimer& deadline, QString* problem);
    void accept();
    void read(QLocalSocket* socket);

    QString m_runtimeFolder;
    PeerCheck m_peerCheck;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace orv
