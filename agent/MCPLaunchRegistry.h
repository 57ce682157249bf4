#pragma once
// The AI tools' runs that are going now, as the agent knows them: the SHA-256 of each run's launch
// token (MCPServerWiring::Launch), so that the MCP server a run's tool starts can ask the agent,
// over its peer-checked socket, whether the token it was handed is a live run's (confirmMCPLaunch).
// A run is known from its start to its end, never longer: the agent's own runs (reports, the
// listing wording check) hold their entry (hold()); the application's are registered on its
// connection (registerMCPLaunch) and forgotten when that connection ends, however the application
// ends. Only digests are kept: the registry never holds a token.
//
// Made shared (std::make_shared): a run's hold may outlive the registry at the program's end, and then
// ends nothing. Safe from any thread (the agent's runs start on workers; the socket's handlers run on
// its main thread).
#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

namespace orv {

class MCPLaunchRegistry : public std::enable_shared_from_this<MCPLaunchRegistry> {
public:
    // The owner of the agent's own runs; connections are numbered from 1.
    static constexpr quint64 agentItself = 0;

    // Known until the answer goes (the run's end).
    std::shared_ptr<const void> hold(const QString& token);
    // Known until end() of the digest or endAll() of `connection`. False for a text that is not a
    // digest's.
    bool add(const QString& digest, quint64 connection);
    void end(const QString& digest, quint64 connection);
    void endAll(quint64 connection);

    // Whether `token` is the launch of a run that is known now.
    bool confirms(const QString& token) const;

    // The digest the entries are kept by.
    static QString digestOf(const QString& token);
    static bool isDigest(const QString& text);

private:
    mutable QMutex m_mutex;
    // digest -> owner, with a count for a digest held more than once.
    QMultiHash<QString, quint64> m_runs;  // guarded by m_mutex
};

}  // namespace orv
