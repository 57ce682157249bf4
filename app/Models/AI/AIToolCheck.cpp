/*
 * Runs one look-up at a time on a worker and brings the answer back into this object's flags and
 * signals. The flags change before a signal goes out, so a slot reads the new state.
 */
#include "app/Models/AI/AIToolCheck.h"

#include <QPointer>

#include "Services/AI/BinaryResolver.h"
#include "utils/WorkerCall.h"

namespace orv {

AIToolCheck::LookUp AIToolCheck::standardLookUp() {
    return [](AIBackend backend) {
        BinaryResolver::shared().forget(backend);
        return BinaryResolver::shared().isInstalled(backend);
    };
}

AIToolCheck::AIToolCheck(AIBackend backend, LookUp lookUp, QObject* parent)
    : QObject(parent), m_backend(backend), m_lookUp(lookUp ? std::move(lookUp) : standardLookUp()) {}

AIToolCheck::~AIToolCheck() {
    m_cancel.cancel();
}

void AIToolCheck::checkAgain() {
    if (m_checking) return;
    m_checking = true;
    m_stillMissing = false;
    Q_EMIT changed();
    // The lambda holds copies, so the worker never touches this object.
    qsw::runOnWorker<bool>(
        this, m_cancel, [lookUp = m_lookUp, backend = m_backend] { return lookUp(backend); },
        [this](qsw::WorkerOutcome<bool> outcome) {
            // A search that failed found nothing.
            const bool found = outcome.value.value_or(false);
            m_checking = false;
            m_stillMissing = !found;
            // A slot of changed() may delete this object; the guard then stops finished().
            QPointer<AIToolCheck> self(this);
            Q_EMIT changed();
            if (self) Q_EMIT finished(found);
        });
}

}  // namespace orv
