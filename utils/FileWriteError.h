#pragma once
// Why a file could not be written or a folder made: the step that failed, the path and the system's
// reason. Thrown by AtomicFile and PrivateFolder; the layer that knows what the file is for turns it
// into its own sentence. Immutable; safe to share between threads.
#include <QString>

#include "utils/DomainError.h"

namespace qsw {

class FileWriteError : public DomainError {
public:
    static constexpr const char* domainName = "QSWFileWriteError";

    enum class Step {
        createFolder = 1,  // a missing folder on the way could not be made
        open,              // the temporary file could not be created
        write,             // a write fell short or failed (a full disk, a quota)
        sync,              // fsync or close of the file, or fsync of its folder, failed
        replace,           // the rename over the target failed
        linkRefused,       // the target or a folder on the way leads outside the allowed folder
    };

    // `error` is the errno value of the failure (0 when there is none, as for a refused link).
    FileWriteError(Step step, QString path, int error);

    Step step() const { return Step(code()); }
    QString path() const { return m_path; }
    int systemError() const { return m_systemError; }
    // The step and the system's reason, e.g. "write: No space left on device"; no path.
    QString reason() const;

private:
    QString m_path;
    int m_systemError = 0;
};

}  // namespace qsw
