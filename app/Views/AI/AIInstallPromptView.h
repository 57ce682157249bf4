#pragma once
// The inline prompt where an AI feature needs a tool that is not installed: which tool is missing, a
// button that asks the owner to open the tool's install page (installPageRequested), and "Check
// Again", which has the check (AIToolCheck, owned by the controller that shows the prompt) search for
// the tool afresh and reports `found` when it is there, else shows "Still not found.". Centred
// (onboarding) or leading (settings).
//
// Main thread.
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "Model/AI/AIBackend.h"
#include "app/Models/AI/AIToolCheck.h"

class QLabel;
class QPushButton;

namespace orv {

class CircularSpinner;

class AIInstallPromptView : public QWidget {
    Q_OBJECT
public:
    AIInstallPromptView(AIToolCheck& check, bool centred, QWidget* parent = nullptr);

    static QString message(AIBackend backend);
    void checkAgain();

    QPushButton* installButton() const { return m_install; }
    QPushButton* checkButton() const { return m_checkButton; }
    QLabel* statusLabel() const { return m_status; }

Q_SIGNALS:
    void found();
    // "Install …": the owner opens the tool's install page.
    void installPageRequested(const QUrl& url);

private:
    void render();

    QPointer<AIToolCheck> m_check;
    AIBackend m_backend;
    QPushButton* m_install;
    QPushButton* m_checkButton;
    CircularSpinner* m_spinner;
    QLabel* m_status;
};

}  // namespace orv
