#pragma once
// A keychain backend held in memory, for tests and for programs run without a keyring on purpose.
// `failWith` makes every later call answer that status, to stand in for a locked keyring.
#include <QMap>
#include <QMutex>
#include <QPair>

#include "platform/KeychainBackend.h"

namespace orv {

class KeychainMemoryBackend : public KeychainBackend {
public:
    int store(const QString& service, const QString& account, const QString& folder,
              const QByteArray& secret) override;
    int lookup(const QString& service, const QString& account, QByteArray& secret) override;
    int remove(const QString& service, const QString& account) override;
    int items(const QString& service, QList<KeychainItemInfo>& items) override;
    int record(const QString& service, const QString& account, const QStringList& folders) override;

    // 0 returns to normal.
    void failWith(int status);
    int lookupCount() const;

private:
    struct Item {
        QByteArray secret;
        QStringList folders;
    };
    mutable QMutex m_mutex;
    QMap<QPair<QString, QString>, Item> m_items;  // guarded by m_mutex
    int m_failure = 0;                            // guarded by m_mutex
    int m_lookups = 0;                            // guarded by m_mutex
};

}  // namespace orv
