#pragma once
// Process-wide values the package reads from the running program's description.
#include <QString>
#include <optional>

namespace qsw {

class QSWConstants {
public:
    QSWConstants() = delete;

    // The app group whose shared container holds the fallback log file, read from the key
    // "QSWAppGroupIdentifier" of the program's information dictionary. Worked out once per process
    // and then kept, also when absent. Programs on this platform carry no information dictionary,
    // so the value is always absent here, without a word.
    static std::optional<QString> appGroupIdentifier();
};

}  // namespace qsw
