#pragma once
// What a chat message is sent with: the app the window shows, a sentence describing the screen, the
// screen itself, and whether the app has any report data yet.
#include <QString>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/AISurface.h"

namespace orv {

struct AIContext {
    std::optional<TrackedApp> app;
    QString viewDescription;
    std::optional<AISurface> surface;
    bool hasData = true;
};

}  // namespace orv
