#pragma once
// The wait of an owner's destructor for its worker. QFuture::waitForFinished() throws again what
// the work threw (its continuation has dealt with it already), and a throw out of a destructor ends
// the process: a stop of the agent after a failed fetch would end as a crash. This waits and lets
// the failure be.
#include <QFuture>

namespace orv {

template <typename T>
void waitForWorker(QFuture<T>& work) {
    try {
        work.waitForFinished();
    } catch (...) {
        // Reported by the work's own continuation.
    }
}

}  // namespace orv
