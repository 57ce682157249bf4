#pragma once
// bubblewrap (Debian's "bubblewrap", run as the program bwrap): the sandbox that builds the AI tools'
// box out of namespaces of its own. This part only names the program, the namespace options every
// box starts with, and whether the program can make them here; the box's mounts are its caller's.
//
// Threads: any; probe() runs the program once per program path and process (later calls answer at
// once).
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
    // Whether `program` makes a box with namespaceOptions() and runs a program in it; it is tried
    // once per program and process (blocking up to 10 seconds the first time).
    static Probe probe(const QString& program);
};

}  // namespace orv
