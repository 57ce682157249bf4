#include "utils/FileWriteError.h"

#include <cstring>

namespace qsw {

namespace {

QString stepName(FileWriteError::Step step) {
    switch (step) {
        case FileWriteError::Step::createFolder:
            return QStringLiteral("create folder");
        case FileWriteError::Step::open:
            return QStringLiteral("create");
        case FileWriteError::Step::write:
            return QStringLiteral("write");
        case FileWriteError::Step::sync:
            return QStringLiteral("sync");
        case FileWriteError::Step::replace:
            return QStringLiteral("replace");
        case FileWriteError::Step::linkRefused:
            return QStringLiteral("link refused");
    }
    return QStringLiteral("write");
}

QString reasonText(FileWriteError::Step step, int error) {
    if (step == FileWriteError::Step::linkRefused)
        return stepName(step) + QStringLiteral(": a link leads outside the folder");
    return stepName(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

FileWriteError::FileWriteError(Step step, QString path, int error)
    : DomainError(QString::fromLatin1(domainName), int(step),
                  {{QString::fromLatin1(localizedDescriptionKey),
                    step == Step::linkRefused
                        ? QStringLiteral("The file was not saved: a link leads out of its folder.")
                        : QStringLiteral("The file could not be saved.")}}),
      m_path(std::move(path)),
      m_systemError(error) {}

QString FileWriteError::reason() const {
    return reasonText(step(), m_systemError);
}

}  // namespace qsw
