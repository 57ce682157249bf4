#pragma once
// Opens a web page in the user's browser through the desktop's opener (xdg-open) and says why when it
// could not: no opener installed, or the opener's own refusal (no browser set up: "no method
// available for opening …"). Qt's own opening answers success as soon as the opener starts, so a
// missing browser would show nothing but a line in the log.
//
// open() starts the opener and returns at once; `failed` runs at most once, on the main thread, with
// a sentence for the user, and is dropped when `context` (when one is given) is gone. An opener still running
// (it waits for a browser it started) is left to run. What the opener prints is read bounded.
//
// Main thread.
#include <QString>
#include <QUrl>
#include <functional>

class QObject;

namespace orv {

class WebPageOpener {
public:
    WebPageOpener() = delete;

    // At most this many bytes of the opener's output are kept.
    static constexpr qint64 outputLimit = 4096;

    static void open(const QUrl& url, QObject* context, std::function<void(const QString& problem)> failed);
};

}  // namespace orv
