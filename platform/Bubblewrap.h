#pragma once
// bubblewrap (Debian's "bubblewrap", run as the program bwrap): the sandbox that builds the AI tools'
// box out of namespaces of its own. This part only names the program, the namespace options every
// box starts with, and whether the program can make them here; the box's mounts are its caller's.
//
// Threads: any but the main one for probe(), which runs the program until it works once per program
// path and process (later calls then answer at once); a failure, which may pass (a loaded machine, a
// setting changed back), is tried again by the next call.
#include <QString>
#include <QStringList>

namespace orv {

class Bubblewrap {
public:
    Bubblewrap() = delete;

    // Where Debian installs it; ORVENNA_BWRAP names another program (an absolute path) in its place.
    static constexpr const char* defaultProgram = "/usr/bin/bwrap";
    static constexpr const char* programVariable = "ORVENNA_BWRAP";
    static QString program();

    // A user, PID, IPC, UTS (and where it can, cgroup) namespace of its own, a new session, no
    // capabilities, and the end of the box when the program that started it ends.
    static QStringList namespaceOptions();

    struct Probe {
        bool works = false;
        // Why not, in the program's own words ("bwrap: setting up uid map: Permission denied"), or
        // that it is not there.
        QString reason;
    };
    // Whether `program` makes a box with namespaceOptions() and runs a program in it; blocks up to 10
    // seconds while it is tried (see above).
    static Probe probe(const QString& program);
};

}  // namespace orv
