#pragma once
// The version every program reports and the one place that sets up a program's process-wide
// conventions right after its Qt application object exists.
#include <QString>

namespace orv {

class ProgramInfo {
public:
    static QString version();  // "1.0.0"
    // C number formats (a full stop in printf-style output) whatever the user's locale, and the log
    // redactor on every log line.
    static void applyProcessConventions();
};

}  // namespace orv
