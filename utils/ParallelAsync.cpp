/*
 * Runs stored closures in parallel on a QThreadPool and blocks until they end, either counting
 * them through a DispatchGroup or draining a caller's pool. Both ways copy the item list first and
 * pass the completion to the main thread once the wait is over.
 */
#include "utils/ParallelAsync.h"

#include <QThreadPool>

#include "utils/Dispatch.h"
#include "utils/DispatchGroup.h"

namespace qsw {

ParallelAsync::ParallelAsync(QThreadPool* opq) : m_parallelQ(std::make_unique<QThreadPool>()), m_opq(opq) {
    m_parallelQ->setObjectName(QStringLiteral("ParallelAsyncParallelQ"));
}

// The private pool's destructor waits for anything still running on it.
ParallelAsync::~ParallelAsync() = default;

void ParallelAsync::add(std::function<void()> block) {
    m_blocks.append(std::move(block));
}

void ParallelAsync::run(QObject* context, std::function<void()> completion) {
    if (m_opq) {
        runOnOperationQueue(*m_opq, context, std::move(completion));
        return;
    }
    DispatchGroup group;
    runOnDispatchGroup(group, context, std::move(completion));
}

void ParallelAsync::runOnDispatchGroup(DispatchGroup& group, QObject* context,
                                       std::function<void()> completion) {
    const QList<std::function<void()>> blocks = m_blocks;
    for (const auto& block : blocks) {
        // Entering before start() keeps the count from touching zero while items are still being
        // queued.
        group.enter();
        // The item is copied, but the group is captured by reference; wait() below keeps this
        // frame in place until each leave().
        m_parallelQ->start([block, &group] {
            runWorkItem(block);
            group.leave();
        });
    }
    group.wait();
    mainAsync(context, std::move(completion));
}

void ParallelAsync::runOnOperationQueue(QThreadPool& queue, QObject* context,
                                        std::function<void()> completion) {
    const QList<std::function<void()>> blocks = m_blocks;
    for (const auto& block : blocks) queue.start([block] { runWorkItem(block); });
    queue.waitForDone();
    mainAsync(context, std::move(completion));
}

}  // namespace qsw
