#pragma once
// The application's desktop entry, which makes it the handler of "orvenna:" links
// (x-scheme-handler/orvenna): when a notification or a browser opens such a link, the desktop starts
// the bundle's Orvenna with the link, and a running application receives it from that launch.
// The entry lives in $XDG_DATA_HOME/applications (default ~/.local/share/applications) and names the
// running bundle's executable, quoted by the Desktop Entry rules; it is written again only when its
// text changed (another build or folder).
//
// Main thread; reads and writes one small file.
#include <QByteArray>
#include <QString>
#include <optional>

namespace orv {

class DesktopEntry {
public:
    DesktopEntry() = delete;

    static constexpr const char* fileName = "com.quistralworks.Orvenna.desktop";

    // The entry's text for the application at `executablePath`; nothing when the path cannot be
    // written in an entry.
    static std::optional<QByteArray> text(const QString& executablePath);
    // "$XDG_DATA_HOME/applications", or "~/.local/share/applications".
    static QString defaultFolder();
    // Writes the entry into `folder` unless it holds this text already. Answers whether the file now
    // holds it; a failure is logged ("DesktopEntry: ...").
    static bool install(const QString& folder, const QString& executablePath);
};

}  // namespace orv
