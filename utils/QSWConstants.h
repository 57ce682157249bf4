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
    // and then kept, also when absent; a missing dictionary or key costs one "*** " line on standard
    // error at that first read. Programs on this platform carry no information dictionary, so the
    // value is always absent here.
    static std::optional<QString> appGroupIdentifier();
};

}  // namespace qsw
