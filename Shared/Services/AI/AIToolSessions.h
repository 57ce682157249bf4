#pragma once
// The sessions a chat resumes, kept between the boxed runs of an AI tool: the one thing of a run's
// tool home (besides the sign-in) that a later run sees. Each run has a tool home of its own, made
// anew (AIToolSandbox); the product keeps each tool's sessions in its store ($XDG_STATE_HOME/Orvenna/
// tools/claude or .../codex), as the tool lays them out: Claude Code's "projects/<folder>/<id>.jsonl",
// Codex's "sessions/<year>/<month>/<day>/rollout-<time>-<id>.jsonl". Nothing else of a store is read.
//
// copyIn() puts the session a run resumes into its tool home; keep() writes a chat run's sessions back
// into the store once the tool has ended: the one it resumed, and new ones, never one that replaces
// another chat's (a run may write any file in its home). Both read only what matches those layouts,
// as regular files opened without following a link or waiting on a FIFO, at most sessionBytes each,
// and keep() at most sessionsKept of a run; every folder is opened without following a link too.
// Writes are atomic (qsw::AtomicFile), inside the folder written to.
//
// Stateless; any thread. Both block on the files (a session is a few MB at most in practice).
#include <QString>
#include <optional>

#include "Services/AI/AIToolSandbox.h"

namespace orv {

class AIToolSessions {
public:
    AIToolSessions() = delete;

    static constexpr qint64 sessionBytes = qint64(64) * 1024 * 1024;
    static constexpr int sessionsKept = 4;

    // Whether `id` is a session id of the form the tools give (a UUID).
    static bool isSessionID(const QString& id);
    // Copies the session `id` from `store` into `home`, at the same place. False when the store has no
    // such session (the tool then says it found none) or it could not be copied (logged).
    static bool copyIn(AIToolSandbox::Tool tool, const QString& store, const QString& home,
                       const QString& id);
    // Writes the sessions in `home` into `store`: the one `resumed` names, and any the store does not
    // have. Logs what it leaves out; throws nothing.
    static void keep(AIToolSandbox::Tool tool, const QString& home, const QString& store,
                     const std::optional<QString>& resumed);
};

}  // namespace orv
