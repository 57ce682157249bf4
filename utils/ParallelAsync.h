#pragma once
// Collects plain work items, runs them all at once, blocks until every one has finished, then
// calls a completion on the main thread (later, from its event loop, never inline). The completion
// is bound to a context object of the main thread and dropped when that goes first (a null context:
// the application object). Items and completion pass the catch barrier of Dispatch.h: one that
// throws is logged and the others still run.
//
// Two ways of running: on a private thread pool of this object ("ParallelAsyncParallelQ", as many
// threads at a time as the pool's default allows), or on a caller-provided pool standing in for an
// operation queue, whose own maxThreadCount caps the items in flight; that way waits until the
// pool has finished everything queued on it, other owners' work included.
//
// Not thread-safe: the owner adds all items and runs from one thread. run() blocks its caller; on
// the main thread the completion runs only after run() has returned, so items given from the main
// thread must not wait for the main thread.
#include <QList>
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace qsw {

class DispatchGroup;

class ParallelAsync {
public:
    // `opq` is not owned and must outlive every run that uses it.
    explicit ParallelAsync(QThreadPool* opq = nullptr);
    ~ParallelAsync();
    ParallelAsync(const ParallelAsync&) = delete;
    ParallelAsync& operator=(const ParallelAsync&) = delete;

    // Items stay in the list: every run runs all of them again.
    void add(std::function<void()> block);

    // Runs on the operation queue given at creation, or else on a fresh group of the private pool.
    void run(QObject* context, std::function<void()> completion);
    void runOnDispatchGroup(DispatchGroup& group, QObject* context, std::function<void()> completion);
    void runOnOperationQueue(QThreadPool& queue, QObject* context, std::function<void()> completion);

private:
    std::unique_ptr<QThreadPool> m_parallelQ;
    QList<std::function<void()>> m_blocks;
    QThreadPool* m_opq;
};

}  // namespace qsw
