#pragma once
// Moving an unreadable file aside before a writer replaces it, so that nothing the user may still
// recover is written over: "<name>.unreadable-<UTC time>" beside it ("-2", "-3", ... when taken).
#include <QString>
#include <optional>

#include "Services/Storage/DataPath.h"

namespace orv {

class UnreadableFile {
public:
    UnreadableFile() = delete;

    // The new file name, or nothing when the rename failed or the path may not change the disk (the
    // file then stays where it was).
    static std::optional<QString> setAside(const DataPath& file);
};

}  // namespace orv
