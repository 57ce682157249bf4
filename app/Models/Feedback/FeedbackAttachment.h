#pragma once
// One file the user attaches to feedback, and the rules a file must meet first: not empty, at most
// 10 MB, and one of the 14 kinds of picture, document, text, archive or movie the service takes.
// Only values that passed the rules are ever stored in a form.
//
// A plain value; the rules are pure and safe on any thread.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace orv {

struct FeedbackAttachment {
    // The chosen file's last path component.
    QString filename;
    QByteArray data;

    bool operator==(const FeedbackAttachment&) const = default;

    static constexpr qint64 maximumSize = 10 * 1024 * 1024;

    // "png", "jpg", "jpeg", "gif", "heic", "webp", "pdf", "txt", "log", "json", "csv", "zip",
    // "mov", "mp4".
    static const QSet<QString>& allowedExtensions();
    // The last extension of a file name, lower-cased ("gz" for archive.tar.gz); empty without one.
    static QString extension(const QString& filename);

    // The problem with a file, first match wins: empty, bigger than 10 MB, a kind not allowed;
    // nothing when it may be attached.
    static std::optional<QString> validationProblem(const QString& filename, const QByteArray& data);
    // The same rules on a file's size, so a file is never read when its size already rules it out.
    static std::optional<QString> validationProblem(const QString& filename, qint64 size);
};

}  // namespace orv
