#pragma once
// What a chat message is sent with: the app the window shows, a sentence describing the screen, the
// screen itself, and whether the app has any report data yet. Pure; any thread.
#include <QDateTime>
#include <QString>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/AI/AISurface.h"

namespace orv {

struct AIContext {
    std::optional<TrackedApp> app;
    QString viewDescription;
    std::optional<AISurface> surface;
    bool hasData = true;

    // The context of a chat panel that has no provider of its own (and of a window that is gone): no
    // app, the view "Unknown", no surface, data present.
    static AIContext unknown() {
        return AIContext{std::nullopt, QStringLiteral("Unknown"), std::nullopt, true};
    }

    // The block put in front of every chat question: "<context>", the app (with the path of its
    // daily.csv in the tools' working folder, or the sentence that it has no data yet), the view,
    // today's UTC day and "</context>", one per line, no line feed at the end.
    QString block(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
};

}  // namespace orv
