#pragma once
// Opens the agent's tray module, libOrvennaAgentTray.so, from the folder of the agent's own
// executable: by absolute path only, never through a library search path. Opened once and kept
// for the life of the process (its widgets and Qt types must not outlive its code).
#include <QString>
#include <memory>

#include "agent/MenuExtraView.h"

namespace orv {

class MenuExtraTray {
public:
    static constexpr const char* moduleFileName = "libOrvennaAgentTray.so";

    // The module in `directory` (absolute), opened on the first call for that path and kept.
    // Null when it is missing or unusable; `error` then says why.
    static const MenuExtraTray* open(const QString& directory, QString* error = nullptr);

    const MenuExtraTrayEntry& entry() const { return *m_entry; }

    QCoreApplication* makeApplication(int& argc, char** argv) const {
        return m_entry->makeApplication(argc, argv);
    }
    bool systemTrayAvailable() const { return m_entry->systemTrayAvailable(); }
    std::unique_ptr<MenuExtraView> makeView(MenuExtraView::Handlers handlers, const QString& imagePath,
                                            const QString& toolTip) const {
        return std::unique_ptr<MenuExtraView>(m_entry->makeView(std::move(handlers), imagePath, toolTip));
    }

private:
    explicit MenuExtraTray(const MenuExtraTrayEntry* entry) : m_entry(entry) {}
    const MenuExtraTrayEntry* m_entry;
};

}  // namespace orv
