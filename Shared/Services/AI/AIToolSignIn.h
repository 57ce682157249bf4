#pragma once
// The user's sign-in as a boxed run of an AI tool uses it. The sign-in is the user's: the box works on
// a copy of it, a plain file in the product's tool home (so that the tool's own temporary file and
// rename, and its lock beside the file, work in every box), and the two are kept in step:
//   - a change made in the box (a refresh: the copy changed while the user's file is still what the
//     two last agreed on) goes to the user's file, whole and atomically, under the tool's own lock
//     there, only when it reads as that tool's sign-in and names the same account as the user's; what
//     names another account, or is no sign-in, never reaches it (logged), and the copy is given the
//     user's again;
//   - a change made outside (the user's own tool refreshed, signed in again or out) goes to the copy,
//     under the tool's lock in the tool home, so that the tool in the box goes on from it; it wins over
//     one the box made at the same time, which would be older to the user's own tool. Nor does the box
//     keep a sign-in of its own where the user has none.
// What the two last agreed on is the keeper's to know (a digest, never the sign-in): each copy has its
// own, so that runs beside each other never give an older one back. A sign-in an earlier run left
// (`earlier`: the copy's own place where the tool home outlives its runs, or where an earlier version
// kept it) is taken once at the first step, when it is newer than the user's file and names the same
// account: a refresh that never went back (the program ended first); then it goes.
//
// The tools' own locks, as the pinned versions take them: Codex flock()s "auth.json.lock" beside its
// auth.json; Claude Code makes the folder ".storage-write.lock" beside its .credentials.json and takes
// one over that is older than 10 seconds. The tool home's lock is held for a step (a look at both files
// and a write), the one beside the user's file only to write it, once a look under it finds the file
// still as it was (the tools replace their file whole, so a look needs no lock: nothing is made in
// the user's folder where nothing is written); a lock held past about 12 seconds puts the step off.
// The account: Codex's auth.json names it (the ChatGPT account of its tokens, or the API key itself);
// Claude Code's .credentials.json names none, its account is the "oauthAccount" of the .claude.json
// kept beside the tool's state (the tool home's in the box, the user's own outside): two that name
// different accounts are another account.
//
// The tool may leave anything at the copy's place (a link, a FIFO, a folder, a file past 1 MB): every
// file is read through qsw::BoundedFile, and such a copy is no sign-in. The user's file may be a link
// (dotfiles): it is read and written at the link's end. Writes go through qsw::AtomicFile (mode 0600),
// so no reader ever sees a cut file.
//
// sync() blocks (file reads, the locks, a write and its flush) and may run on any thread but the main
// one. keep() makes the copy at once (a sync) and from then on looks at both files twice a second on
// one thread of its own for every run of the process, syncing when either changed; once its value goes
// (after the tool has ended), a last sync follows on that thread, never on the thread letting it go,
// and then `keepAlive` (what the copy's place needs until then: the run's folder) is let go there. At
// the program's exit (its WorkerSynchronizer) the copies still kept get their last sync then.
#include <QString>
#include <memory>

#include "Services/AI/AIToolSandbox.h"

namespace orv {

class AIToolSignIn {
public:
    AIToolSignIn() = delete;

    struct Files {
        AIToolSandbox::Tool tool = AIToolSandbox::Tool::claude;
        // The user's sign-in as the tool names it (its lock is beside it, at this path's folder).
        QString user;
        // Its copy in the run's tool home.
        QString copy;
        // Where an earlier run may have left a copy; empty for none.
        QString earlier;
        // Claude Code: the .claude.json beside the user's state and the tool home's. Empty for Codex.
        QString userAccount;
        QString copyAccount;
    };

    enum class Step {
        none,     // both held the same
        toUser,   // the box's change reached the user's file
        toCopy,   // the user's file (or its absence) reached the copy
        refused,  // the box's change named another account or was no sign-in: the copy is the user's
        putOff,   // a lock stayed held, or a file could not be read or written: nothing changed
    };
    // What both held when they last agreed (a digest; empty for no sign-in); none before the first step.
    using Agreed = std::optional<QString>;
    // One step; `agreed` is the copy's own, brought up to date.
    static Step sync(const Files& files, Agreed& agreed);

    // Syncs, then keeps both in step while the value lives (see above).
    static std::shared_ptr<const void> keep(const Files& files, std::shared_ptr<const void> keepAlive = {});
    // Whether no copy is kept in step any more, nor waits for its last step.
    static bool settled();

    // The account a sign-in names (`account`: the .claude.json beside it, for Claude Code), or empty
    // when it names none or is no sign-in of that tool.
    static QString accountOf(AIToolSandbox::Tool tool, const QByteArray& signIn, const QByteArray& account);
    // Whether `signIn` reads as a sign-in of `tool`.
    static bool isSignIn(AIToolSandbox::Tool tool, const QByteArray& signIn);
};

}  // namespace orv
