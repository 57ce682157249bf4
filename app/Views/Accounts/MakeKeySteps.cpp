/*
 * Lays out three numbered instruction steps in a column, with a button in the first. The texts are
 * fixed when the panel is built, from the role and key name given. Pressing the button only emits
 * keysPageRequested, so opening the page is left to whoever connects to it.
 */
#include "app/Views/Accounts/MakeKeySteps.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/Views/Accounts/SetupStep.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"

namespace orv {

// With role "Sales" and keyName "Reports" the middle reads: like “Reports”, choose the Sales role.
// The parts are joined rather than filled in with arg, so a percent sign in a name stays as typed.
QString MakeKeySteps::addKeyText(const QString& role, const QString& keyName) {
    return QStringLiteral("Click + to add a key. Give it any name, like “") + keyName +
           QStringLiteral("”, choose the ") + role + QStringLiteral(" role, then click Generate.");
}

MakeKeySteps::MakeKeySteps(const QString& role, const QString& keyName, QWidget* parent)
    : SetupPanel(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    m_open = new QPushButton(QStringLiteral("Open App Store Connect"));
    m_open->setObjectName(QStringLiteral("setup.openKeysPage"));
    m_open->setAccessibleName(m_open->text());
    m_open->setFont(uiFont(11));
    // Keeps Enter in a surrounding dialog from pressing this button.
    m_open->setAutoDefault(false);
    connect(m_open, &QPushButton::clicked, this, &MakeKeySteps::keysPageRequested);
    column->addWidget(
        new SetupStep(QStringLiteral("1."),
                      QStringLiteral("Open the App Store Connect API keys page. Only your team’s "
                                     "Account Holder or an Admin can make keys."),
                      m_open, this));
    column->addWidget(new SetupStep(QStringLiteral("2."), addKeyText(role, keyName), nullptr, this));
    column->addWidget(
        new SetupStep(QStringLiteral("3."),
                      QStringLiteral("Click Download next to the new key. Apple lets you download "
                                     "each key only once, so keep the file somewhere safe."),
                      nullptr, this));
}

}  // namespace orv
