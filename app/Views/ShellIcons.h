#pragma once
// The icons of the window shell's toolbar and chat control, by the symbol names the views use
// ("arrow.clockwise", "calendar", "message", "list.bullet").
//
// Main thread (QIcon).
#include <QIcon>
#include <QString>

namespace orv {

class ShellIcons {
public:
    ShellIcons() = delete;

    static QIcon icon(const QString& symbolName);
};

}  // namespace orv
