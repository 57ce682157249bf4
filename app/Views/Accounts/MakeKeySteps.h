#pragma once
// The three steps that tell the user how to make an App Store Connect API key of a role: open the
// API keys page (a button that does it), add a key with a suggested name and the role, download it
// once. Drawn as a panel (control background, separator border, radius 8), padded 12.
#include <QString>
#include <QWidget>

#include "app/Views/Accounts/SetupSheetParts.h"

class QPushButton;

namespace orv {

class MakeKeySteps : public SetupPanel {
    Q_OBJECT

public:
    MakeKeySteps(const QString& role, const QString& keyName, QWidget* parent = nullptr);

    QPushButton* openButton() const { return m_open; }
    // Step 2's text for a role and key name.
    static QString addKeyText(const QString& role, const QString& keyName);

Q_SIGNALS:
    // "Open App Store Connect" was pressed.
    void keysPageRequested();

private:
    QPushButton* m_open;
};

}  // namespace orv
