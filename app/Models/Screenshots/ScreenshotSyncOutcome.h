#pragma once
// What the sync of one screenshot set reports: its stages while it runs and its outcome at the end.
// Plain values; the sync (a worker) makes them, the upload model shows them.
#include <QList>
#include <QString>
#include <optional>

namespace orv {

struct ScreenshotSyncStage {
    enum class Kind { preparing, sending, processing };
    Kind kind = Kind::preparing;
    // For sending: files uploaded so far and files to upload in this run.
    int done = 0;
    int total = 0;
    bool operator==(const ScreenshotSyncStage&) const = default;
};

struct ScreenshotSyncOutcome {
    struct Rejection {
        QString fileName;
        // App Store Connect's delivery errors joined by blanks, or "Apple couldn’t process it.".
        QString reason;
        bool operator==(const Rejection&) const = default;
    };

    // Uploaded and committed in this run, refused and still processing ones included.
    int sent = 0;
    QList<Rejection> rejected;
    int stillProcessing = 0;
    // The user's text when the run broke off.
    std::optional<QString> failure;
    // The run ended its uploads early on the caller's request while files were unsent.
    bool stopped = false;
    // Something on App Store Connect changed: a set created, a screenshot deleted or uploaded, a
    // reorder sent.
    bool didChange = false;
    bool operator==(const ScreenshotSyncOutcome&) const = default;

    // The outcome of a row that never reached App Store Connect.
    static ScreenshotSyncOutcome failed(const QString& text) {
        ScreenshotSyncOutcome outcome;
        outcome.failure = text;
        return outcome;
    }
};

}  // namespace orv
