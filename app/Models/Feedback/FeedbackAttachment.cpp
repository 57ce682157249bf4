/*
 * Decides whether a chosen file may be attached, from its name and size alone. The overload taking
 * bytes passes their count to the one taking a size, so a check before reading and one after apply
 * the same rules. Contents are not inspected.
 */
#include "app/Models/Feedback/FeedbackAttachment.h"

namespace orv {

const QSet<QString>& FeedbackAttachment::allowedExtensions() {
    static const QSet<QString> extensions = {
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("heic"), QStringLiteral("webp"), QStringLiteral("pdf"),  QStringLiteral("txt"),
        QStringLiteral("log"),  QStringLiteral("json"), QStringLiteral("csv"),  QStringLiteral("zip"),
        QStringLiteral("mov"),  QStringLiteral("mp4"),
    };
    return extensions;
}

QString FeedbackAttachment::extension(const QString& filename) {
    // A name without a dot gives -1 and is caught by the same test as a leading dot. "photo.PNG"
    // gives "png", while ".png" and "notes." have no extension.
    const qsizetype dot = filename.lastIndexOf(u'.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot <= 0 || dot == filename.size() - 1) return {};
    return filename.mid(dot + 1).toLower();
}

std::optional<QString> FeedbackAttachment::validationProblem(const QString& filename, qint64 size) {
    if (size <= 0) return QStringLiteral("That file is empty.");
    // The limit itself is allowed: 10,485,760 bytes pass, one more does not.
    if (size > maximumSize) return QStringLiteral("That file is bigger than 10 MB.");
    if (!allowedExtensions().contains(extension(filename)))
        return QStringLiteral(
            "Orvenna can’t attach that kind of file. Try a picture, PDF, text file, movie, or zip.");
    return std::nullopt;
}

std::optional<QString> FeedbackAttachment::validationProblem(const QString& filename,
                                                             const QByteArray& data) {
    return validationProblem(filename, qint64(data.size()));
}

}  // namespace orv
