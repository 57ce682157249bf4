/*
 * Posts notifications over D-Bus and remembers, by identifier, the server's ID and the user info
 * of each one not yet closed. add() finds out what the server can do, then post() sends Notify and
 * records the ID it answers with. The server's click and close signals are matched to entries by
 * that ID. Entries are saved after each change and loaded at construction, so a later process can
 * still replace or list what an earlier one posted.
 */
#include "agent/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "platform/AppLog.h"
#include "utils/AtomicFile.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"

namespace orv {

namespace {

QDBusMessage notificationsCall(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(FreedesktopNotifications::service),
                                          QString::fromLatin1(FreedesktopNotifications::path),
                                          QString::fromLatin1(FreedesktopNotifications::interface),
                                          QString::fromLatin1(method));
}

// Calls `then` with the finished call when `context` still lives; the watcher goes with it. Without a
// bus connection a call never finishes (it has no reply to wait for): `then` hears an error then.
void whenFinished(const QDBusConnection& connection, const QDBusPendingCall& call, QObject* context,
                  std::function<void(const QDBusMessage&)> then) {
    if (!connection.isConnected()) {
        const QDBusError error = connection.lastError();
        // The error is read now but handed over later, so `then` does not run inside the caller's
        // own call.
        qsw::mainAsync(context, [then = std::move(then), error] {
            then(QDBusMessage::createError(QDBusError::Disconnected,
                                           error.isValid() && !error.message().isEmpty()
                                               ? error.message()
                                               : QStringLiteral("no D-Bus session bus")));
        });
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, then = std::move(then)](QDBusPendingCallWatcher*) {
                         // The watcher is still emitting its signal here, so it may only be
                         // deleted once control is back in the event loop.
                         watcher->deleteLater();
                         then(watcher->reply());
                     });
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection connection, QString stateFile,
                                                   QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_stateFile(std::move(stateFile)) {
    load();
    const QString svc = QString::fromLatin1(service), p = QString::fromLatin1(path),
                  i = QString::fromLatin1(interface);
    m_connection.connect(svc, p, i, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(svc, p, i, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
}

void FreedesktopNotifications::add(const Request& request, QObject* context, Done done) {
    // Set by the first usable answer and kept from then on. Until then each add() sends its own
    // query, and a failed query leaves it unset, so the next add() asks again.
    if (m_capabilities) {
        post(request, context, std::move(done));
        return;
    }
    // Bound to this object rather than the caller's context, so the capabilities are kept even if
    // the caller has gone. The QPointer then tells whether the post is still wanted.
    whenFinished(m_connection, m_connection.asyncCall(notificationsCall("GetCapabilities")), this,
                 [this, request, context = QPointer<QObject>(context), done](const QDBusMessage& reply) {
                     // A server that does not answer here will refuse the post too, and say why there.
                     if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                         m_capabilities = reply.arguments().constFirst().toStringList();
                     if (context) post(request, context, done);
                 });
}

void FreedesktopNotifications::post(const Request& request, QObject* context, Done done) {
    // Notify has no field for a subtitle, so it becomes the first line of the body.
    QString body =
        request.subtitle.isEmpty() ? request.body : request.subtitle + QLatin1Char('\n') + request.body;
    // A server with this capability parses the body, so a plain "<" or "&" has to be escaped;
    // another server would show the escapes as text. Escaping after the join covers the subtitle
    // too.
    if (m_capabilities && m_capabilities->contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();
    const auto existing = m_entries.constFind(request.identifier);
    QDBusMessage call = notificationsCall("Notify");
    // An ID of 0 asks for a new notification; a known one, say 42, makes the server replace number
    // 42. The "default" action is what lets a click be reported, and -1 leaves the expiry time to
    // the server.
    call << QStringLiteral("Orvenna") << uint(existing == m_entries.cend() ? 0 : existing->serverID)
         << QStringLiteral("orvenna") << request.title << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << QVariantMap() << int(-1);
    whenFinished(
        m_connection, m_connection.asyncCall(call), context,
        [this, request, done = std::move(done)](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                done(reply.errorMessage().isEmpty() ? QStringLiteral("no answer from the notification server")
                                                    : reply.errorMessage());
                return;
            }
            // Replaces an earlier entry of the same identifier, so each identifier has one current
            // server ID. This comes before done, whose code can then already find the entry
            // through delivered().
            m_entries.insert(request.identifier, {reply.arguments().constFirst().toUInt(), request.userInfo});
            save();
            done(std::nullopt);
        });
}

void FreedesktopNotifications::delivered(QObject* context, DeliveredDone done) {
    // The answer comes from the recorded entries, without asking the server. The list is a
    // snapshot taken at the call: a close that arrives before done runs is not reflected in it.
    QList<Delivered> list;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) list.append({it.key(), it->userInfo});
    qsw::mainAsync(context, [list, done = std::move(done)] { done(list); });
}

void FreedesktopNotifications::requestAuthorization(QObject* context, AuthorizationDone done) {
    // The desktop has no permission to ask for, so any regular reply counts as granted: it shows
    // that a notification server is there. The contents of the reply are not used.
    whenFinished(m_connection, m_connection.asyncCall(notificationsCall("GetServerInformation")), context,
                 [done = std::move(done)](const QDBusMessage& reply) {
                     if (reply.type() == QDBusMessage::ReplyMessage)
                         done(true, std::nullopt);
                     else
                         done(false, reply.errorMessage());
                 });
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    if (actionKey != QLatin1String("default") || !m_activation) return;
    // The server's signals can concern other programs' notifications as well; an ID without an
    // entry is ignored. The entry stays after a click and is removed only by the close signal.
    for (const Entry& entry : std::as_const(m_entries))
        if (entry.serverID == id) {
            m_activation(entry.userInfo);
            return;
        }
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint reason) {
    // One that merely expired may still be listed by the server and is what the next notification of
    // its kind replaces (carrying its count forward): only the user's close or the server's ends it.
    if (reason == closedBecauseExpired) return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->serverID == id) {
            // Erasing invalidates the iterator, so the loop must end here. An ID that matches no
            // entry changes nothing and writes no file.
            m_entries.erase(it);
            save();
            return;
        }
}

void FreedesktopNotifications::load() {
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly)) return;
    // Unreadable JSON gives an empty object, so the service then starts with no entries, as it
    // does without a file.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject entry = it->toObject();
        const qint64 id = entry.value(QStringLiteral("id")).toInteger(-1);
        // A missing or non-numeric ID reads as -1, and 0 would mean "new" to Notify, so both are
        // skipped. The upper bound keeps the cast from wrapping: 4294967297 would turn into 1 and
        // could match a different notification.
        if (id <= 0 || id > qint64(UINT32_MAX)) continue;
        m_entries.insert(it.key(),
                         {uint(id), entry.value(QStringLiteral("userInfo")).toObject().toVariantMap()});
    }
}

void FreedesktopNotifications::save() const {
    QJsonObject root;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        root.insert(it.key(),
                    QJsonObject{{QStringLiteral("id"), qint64(it->serverID)},
                                {QStringLiteral("userInfo"), QJsonObject::fromVariantMap(it->userInfo)}});
    // A failed write is only logged. The entries in memory stay in use, and the next change writes
    // the whole set again.
    try {
        qsw::AtomicFile::write(m_stateFile, QJsonDocument(root).toJson(QJsonDocument::Compact));
    } catch (const qsw::Error& error) {
        ORV_LOG(QStringLiteral("Notifications: could not keep the shown notifications: %1")
                    .arg(error.description()));
    }
}

}  // namespace orv
