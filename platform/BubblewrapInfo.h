#pragma once
// What bwrap says of a box it made, through its "--info-fd": the process id, as this process sees
// it, of the box's first process. That process leads the session and process group the tool runs in
// (bwrap's --new-session), so a signal to that group reaches the tool and what it started while
// bwrap itself passes no signal on.
//
// One per box. The pipe is made with the object; its write end is the descriptor the child keeps
// across exec (ChildBox::keptDescriptor) and names in the options; bwrap writes its JSON once and
// closes it. Any thread: the reading is guarded by a mutex.
#include <sys/types.h>

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <optional>

namespace orv {

class BubblewrapInfo {
public:
    // Throws ChildProcessError when no pipe can be made.
    BubblewrapInfo();
    ~BubblewrapInfo();
    BubblewrapInfo(const BubblewrapInfo&) = delete;
    BubblewrapInfo& operator=(const BubblewrapInfo&) = delete;

    // "--info-fd", the write end's number.
    QStringList options() const;
    int writeDescriptor() const { return m_write; }
    // Once the child has started (or failed to): this process's copy of the write end goes.
    void closeWriteEnd();

    // The box's first process once bwrap has written it, without waiting; nothing before that, or
    // when bwrap ended without saying.
    std::optional<pid_t> leader();
    // Sends `signal` to the leader's process group; false when the leader is not known yet.
    bool signalGroup(int signal);

    // The leader in what bwrap writes ({"child-pid": N, ...}); nothing while it is incomplete.
    static std::optional<pid_t> leaderIn(const QByteArray& text);

private:
    QMutex m_mutex;
    int m_read = -1;
    int m_write = -1;               // guarded by m_mutex once the child has started
    QByteArray m_text;              // guarded by m_mutex
    std::optional<pid_t> m_leader;  // guarded by m_mutex
};

}  // namespace orv
