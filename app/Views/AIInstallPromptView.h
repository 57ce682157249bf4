#pragma once
// The inline prompt where an AI feature needs a tool that is not installed: which tool is missing, a
// button that opens the tool's install page, and "Check Again", which searches for the tool afresh on a
// worker (the search may start a login shell) and reports `found` when it is there, else shows
// "Still not found.". Centred (onboarding) or leading (settings).
//
// Main thread.
#include <QFutureWatcher>
#include <QWidget>
#include <functional>

#include "Model/AI/AIBackend.h"

class QLabel;
class QPushButton;

namespace orv {

class CircularSpinner;

class AIInstallPromptView : public QWidget {
    Q_OBJECT
public:
    // Searches for the backend's tool (blocking); whether it was found.
    using LookUp = std::function<bool(AIBackend)>;
    // Forgets the cached location and searches again (BinaryResolver::shared()).
    static LookUp standardLookUp();

    AIInstallPromptView(AIBackend backend, bool centred, LookUp lookUp, QWidget* parent = nullptr);
    ~AIInstallPromptView() override;

    static QString message(AIBackend backend);
    void checkAgain();

    QPushButton* installButton() const { return m_install; }
    QPushButton* checkButton() const { return m_check; }
    QLabel* statusLabel() const { return m_status; }

Q_SIGNALS:
    void found();
    // "Install …": the owner opens the tool's install page.
    void installPageRequested(const QUrl& url);

private:
    AIBackend m_backend;
    LookUp m_lookUp;
    QPushButton* m_install;
    QPushButton* m_check;
    CircularSpinner* m_spinner;
    QLabel* m_status;
    QFutureWatcher<bool> m_watcher;
};

}  // namespace orv
