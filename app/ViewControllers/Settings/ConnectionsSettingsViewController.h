#pragma once
// The Connections tab: whether AI apps the user connects by hand may use orvenna-mcp
// (allowExternalMCP, off when config.json lacks it), the server's path and a button that copies it.
// It reads the server's presence and the setting on every appearance and after each toggle; without
// the server it asks for a reinstall and lets nothing change. Main thread only.
#include "app/ViewControllers/Settings/SettingsContext.h"
#include "app/ViewControllers/Settings/SettingsTab.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace orv {

class ToneLabel;

class ConnectionsSettingsViewController : public SettingsTab {
    Q_OBJECT
public:
    // How long "Copied" stays on the copy button.
    static constexpr int copiedMilliseconds = 1200;

    explicit ConnectionsSettingsViewController(SettingsContext& context, QWidget* parent = nullptr);

    void willAppear() override { refresh(); }
    void refresh();

    QLabel* serverNote() const;
    QCheckBox* externalServerCheckbox() const { return m_externalServerCheckbox; }
    QLabel* serverPath() const;
    QPushButton* copyServerPathButton() const { return m_copyServerPathButton; }

private:
    void externalServerToggled(bool on);
    void copyServerPath();

    SettingsContext& m_context;
    ToneLabel* m_serverNote;
    QCheckBox* m_externalServerCheckbox;
    ToneLabel* m_serverPath;
    QPushButton* m_copyServerPathButton;
};

}  // namespace orv
