#pragma once
// The search behind an AI install prompt's "Check Again": looks for the backend's command-line tool
// afresh on a worker (the search may start a login shell) and says whether it is there now.
//
// Owned by the controller that shows the prompt; main thread. changed() fires when a check starts and
// when it ends; finished() once at the end of every check that started.
#include <QObject>
#include <functional>

#include "Model/AI/AIBackend.h"
#include "utils/CancelToken.h"

namespace orv {

class AIToolCheck : public QObject {
    Q_OBJECT
public:
    // Searches for the backend's tool (blocking, on a worker); whether it was found.
    using LookUp = std::function<bool(AIBackend)>;
    // Forgets the cached location and searches again (BinaryResolver::shared()).
    static LookUp standardLookUp();

    // An empty `lookUp` is the standard one.
    AIToolCheck(AIBackend backend, LookUp lookUp, QObject* parent = nullptr);
    ~AIToolCheck() override;

    AIBackend backend() const { return m_backend; }
    bool isChecking() const { return m_checking; }
    // Whether the last check ended without the tool.
    bool isStillMissing() const { return m_stillMissing; }
    // Starts a check; nothing while one runs.
    void checkAgain();

Q_SIGNALS:
    void changed();
    void finished(bool found);

private:
    AIBackend m_backend;
    LookUp m_lookUp;
    bool m_checking = false;
    bool m_stillMissing = false;
    // Cancelled by the destructor: a check that ends after its prompt went is not applied.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
