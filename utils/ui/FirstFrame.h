#pragma once
// Runs start-up work once a window has shown its first frame: from the event loop, after the first
// paint of the window or of any widget in it has ended, or after `latestMs` when the window does not
// paint by then (hidden, minimised, another window shown first). The work runs once; not at all when
// `context` is gone. Main thread.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace qsw {

// How long start-up work that waits for a window's first frame waits at most.
constexpr int firstFrameWaitLimitMs = 3000;

void afterFirstFrame(QWidget* window, int latestMs, QObject* context, std::function<void()> work);

}  // namespace qsw
