#pragma once
// What a graph's share button (GraphShareButton) writes, written on a worker: "Export PDF…" puts the
// page at the chosen path atomically; "Open PDF" writes it into a private temporary folder
// "Orvenna-Graph-<UUID>" (mode 0700, never an existing one) and opens it in the desktop's default
// viewer. Shares are written one after the other in the order asked.
//
// The temporary folder lives until the next share starts, the controller goes (with its button) or
// the application quits; a write that fails removes the folder it made. Failures go to the button's
// alert ("Couldn’t share the graph.") with the reason as plain text.
//
// Main thread; a child of its button. Its destructor skips the shares not started, waits for the one
// being written and removes the temporary folder.
#include <QMutex>
#include <QObject>
#include <functional>

#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class GraphShareButton;

class GraphShareController : public QObject {
    Q_OBJECT
public:
    explicit GraphShareController(GraphShareButton& button);
    ~GraphShareController() override;

    // Seams over the desktop, replaced by tests: the opener answers whether the viewer started; the
    // folder the temporary folders are made in.
    std::function<bool(const QString& path)> openFile;
    QString temporaryRoot;

    // The temporary folder of the last "Open PDF", empty when none is kept.
    QString temporaryFolder() const;
    // Whether a share is still to be written or opened.
    bool isBusy() const { return m_pending > 0; }

private:
    void exportTo(const QString& path, const QByteArray& pdf);
    void open(const QString& fileName, const QByteArray& pdf);
    // Removes the temporary folder on the worker, after the shares asked before: a share starts.
    void removeTemporaryLater();
    // Waits for the worker and removes the temporary folder here (the application is going).
    void finish();
    // Removes the kept temporary folder; on the worker, or once it has ended.
    void removeTemporary();
    void failed(const std::exception_ptr& error);

    GraphShareButton& m_button;
    qsw::CancelToken m_cancel;
    // One thread: a share's folder goes before the next one is written.
    qsw::WorkerPool m_worker;
    int m_pending = 0;
    mutable QMutex m_mutex;
    QString m_temporaryFolder;  // guarded by m_mutex
};

}  // namespace orv
