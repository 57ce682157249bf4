#pragma once
// The queue of toasts a main window shows, newest first, ids unique. The application makes one centre
// and hands it to every poster and to every window's toast overlay.
//
// didChange() is emitted synchronously after every change of the list (and after every show(), also
// when the toast equals the one it replaces), so every overlay is in step when a call returns.
// Main thread only.
#include <QList>
#include <QObject>
#include <QString>

#include "app/Models/Common/Toast.h"

namespace orv {

class ToastCenter : public QObject {
    Q_OBJECT

public:
    explicit ToastCenter(QObject* parent = nullptr);

    const QList<Toast>& toasts() const { return m_toasts; }

    // Replaces the toast with the same id in place, else inserts at the front; then didChange().
    void show(const Toast& toast);
    // Removes the toast with that id and emits didChange(); an unknown id changes nothing and emits
    // nothing.
    void dismiss(const QString& id);
    // Dismisses the toast, then runs its action (through the catch barrier); an unknown id does
    // nothing.
    void runAction(const QString& id);

Q_SIGNALS:
    void didChange();

private:
    QList<Toast> m_toasts;
};

}  // namespace orv
