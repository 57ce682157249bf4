/*
 * Seeks close to the end of each log, so a large file is never loaded whole, and joins the
 * excerpts that could be read.
 */
#include "app/Models/Feedback/FeedbackLogs.h"

#include <QFile>
#include <QFileInfo>

namespace orv {

std::optional<QString> FeedbackLogs::tail(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    const qint64 start = size > maxBytes ? size - maxBytes : 0;
    if (!file.seek(start)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    QString text = QString::fromUtf8(bytes);
    // A cut can land inside a line or a multi-byte character, so text through the first line feed
    // goes; without one, the fragment stays.
    if (start > 0) {
        const qsizetype newline = text.indexOf(u'\n');
        if (newline >= 0) text = text.mid(newline + 1);
    }
    return QStringLiteral("== %1 ==\n").arg(QFileInfo(path).fileName()) + text;
}

QString FeedbackLogs::collect(const QStringList& paths, qint64 maxBytes) {
    QStringList excerpts;
    for (const QString& path : paths)
        if (const auto excerpt = tail(path, maxBytes)) excerpts.append(*excerpt);
    return excerpts.join(QStringLiteral("\n\n"));
}

}  // namespace orv
