#pragma once
// The AI tools' runs that are going now, as the agent knows them: the SHA-256 of each run's launch
// token (MCPServerWiring::Launch) and, once the run has started, its process, so that the MCP server a
// run's tool starts can ask the agent, over its peer-checked socket, whether the token it was handed is
// a live run's (confirmMCPLaunch). A token is confirmed only to a process of its own run (the run's
// process or one beneath it): any process of the user can read a running tool's environment, and the
// token in it. A run is known from its start to its end, never longer: the agent's own runs (reports,
// the listing wording check) hold their entry (hold()); the application's are registered on its
// connection (registerMCPLaunch, then startMCPLaunch) and forgotten when that connection ends, however
// the application ends. Only digests are kept: the registry never holds a token.
//
// Made shared (std::make_shared): a run's hold may outlive the registry at the program's end, and then
// ends nothing. Safe from any thread (the agent's runs start on workers; the socket's handlers run on
// its main thread); a confirm's answer comes on the thread that decides it, outside the lock.
#include <sys/types.h>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Services/AI/MCPServerWiring.h"

namespace orv {

class MCPLaunchRegistry : public std::enable_shared_from_this<MCPLaunchRegistry> {
public:
    // The owner of the agent's own runs; connections are numbered from 1.
    static constexpr quint64 agentItself = 0;
    // How long a question waits, at most, for its run's process to be named.
    static constexpr int startWaitMs = 5000;

    // One of the agent's own runs: known until the answer's holder goes (the run's end); its `started`
    // names the run's process.
    MCPServerWiring::Registration hold(const QString& token);
    // Known until end() of the digest or endAll() of `connection`. False for a text that is not a
    // digest's.
    bool add(const QString& digest, quint64 connection);
    // Names the process of a run `connection` registered whose process is not named yet; false when
    // there is none, or `process` is no process.
    bool start(const QString& digest, quint64 connection, pid_t process);
    void end(const QString& digest, quint64 connection);
    void endAll(quint64 connection);

    // Answers whether `token` is the launch of a run that is known now and `asker` is a process of
    // that run: at once, or, while the run's process is not named, once it is or the run ends (the
    // caller bounds the wait). `answer` may be called on any thread, exactly once.
    void confirm(const QString& token, pid_t asker, std::function<void(bool)> answer);

    // The digest the entries are kept by.
    static QString digestOf(const QString& token);
    static bool isDigest(const QString& text);

private:
    struct Run {
        quint64 owner = agentItself;
        pid_t process = 0;  // 0 until named
    };
    struct Question {
        QString digest;
        pid_t asker = 0;
        std::function<void(bool)> answer;
    };
    // Locked: the answer, when it can be given now, to `question`; the question is kept otherwise.
    std::optional<bool> decide(const Question& question) const;
    // Locked: takes the questions that can be answered now, with their answers.
    QList<std::pair<Question, bool>> takeDecided();

    mutable QMutex m_mutex;
    // digest -> its runs (a digest registered more than once has several).
    QMultiHash<QString, Run> m_runs;  // guarded by m_mutex
    QList<Question> m_waiting;        // guarded by m_mutex
};

}  // namespace orv
