#pragma once
// The application's desktop entry, which makes it the handler of "orvenna:" links
// (x-scheme-handler/orvenna): when a notification or a browser opens such a link, the desktop starts
// the bundle's Orvenna with the link, and a running application receives it from that launch.
// The entry lives in $XDG_DATA_HOME/applications (default ~/.local/share/applications) and names the
// running bundle's executable, quoted by the Desktop Entry rules; it is written again only when its
// text changed (another build or folder). Its icon, the application's own under the entry's id, goes
// into the user's hicolor icon theme beside it ($XDG_DATA_HOME/icons/hicolor: scalable, and 48 by 48
// for the desktops that want a picture), so menus and docks show it.
//
// Main thread; reads and writes one small file.
#include <QByteArray>
#include <QString>
#include <optional>

namespace orv {

class DesktopEntry {
public:
    DesktopEntry() = delete;

    // The entry's id: its file and its icon are named after it.
    static constexpr const char* id = "com.quistralworks.Orvenna";
    static constexpr const char* fileName = "com.quistralworks.Orvenna.desktop";

    // The entry's text for the application at `executablePath`; nothing when the path cannot be
    // written in an entry.
    static std::optional<QByteArray> text(const QString& executablePath);
    // "$XDG_DATA_HOME", or "~/.local/share".
    static QString defaultDataFolder();
    // Writes the entry into `dataFolder`/applications and the icon into `dataFolder`/icons/hicolor,
    // each unless it holds these bytes already. Answers whether the files now hold them; a failure is
    // logged ("DesktopEntry: ...").
    static bool install(const QString& dataFolder, const QString& executablePath);
};

}  // namespace orv
