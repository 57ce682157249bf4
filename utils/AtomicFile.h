#pragma once
// The one way the programs write a file: the whole new content or the old file, never a mix, a cut
// file or an empty one, and never a success the disk did not confirm. A temporary file is created
// beside the target (exclusively, with the requested mode whatever the umask), every write is checked,
// the file is flushed to the disk, renamed over the target, and the folder is flushed too. On any
// failure before the rename the old file is untouched, the temporary file is removed and
// FileWriteError says which step failed. A failed flush of the folder after the rename is reported
// too (step sync): the new content is in place but the disk has not confirmed it.
//
// QSaveFile is not used: on Qt 6.4 its commit() can answer true after a failed flush, replacing the
// file with a cut or empty one on a full disk.
//
// Stateless apart from the test hook; safe on any thread. Two writers of one target race only on
// which content wins.
#include <QByteArray>
#include <QString>
#include <functional>

#include "utils/FileWriteError.h"

namespace qsw {

class AtomicFile {
public:
    AtomicFile() = delete;

    struct Options {
        // The new file's mode (octal), applied exactly.
        int mode = 0600;
        // When not empty, the folder the file must stay inside: a target that is a link is refused,
        // and so is a folder on the way (made or found) that resolves outside it. Missing folders are
        // made private (see PrivateFolder::make). When empty, a target that is a link is replaced at
        // the link's end, as editors do with linked dotfiles.
        QString within;
    };

    // Throws FileWriteError.
    static void write(const QString& path, const QByteArray& bytes, const Options& options);
    static void write(const QString& path, const QByteArray& bytes) { write(path, bytes, Options()); }

    // The mode a new file of the user's gets: 0666 less the process's umask (read, never changed, so
    // other threads' files keep theirs).
    static int userFileMode();
    // Every file the user saves where they chose (an exported graph, a saved report): write() with
    // the mode userFileMode() gives, so it reads as the user's other files do; a link at the target
    // is followed as editors do.
    static void writeUserFile(const QString& path, const QByteArray& bytes);

    // The last step of a write for a writer that streams its own temporary file (fsynced and renamed
    // into `folder`): flushes the folder, so the rename survives a crash. Throws FileWriteError
    // (step sync).
    static void syncFolder(const QString& folder);

    // Test seam: called before each step of every write with that step (createFolder is not asked);
    // a non-zero answer makes the step fail with that errno value. Null (the default) injects nothing.
    using FaultHook = std::function<int(FileWriteError::Step)>;
    static void setFaultHook(FaultHook hook);
};

}  // namespace qsw
