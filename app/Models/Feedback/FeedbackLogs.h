#pragma once
// The log excerpts that go with feedback: the end of each log file, starting at a whole line, under a
// "== <file name> ==" line. The files are sent as they are; nothing is filtered here.
//
// Blocking file reads: run off the main thread. Pure apart from reading the files.
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class FeedbackLogs {
public:
    FeedbackLogs() = delete;

    static constexpr qint64 maxBytesPerFile = 30000;

    // The last `maxBytes` of a file (from its first whole line when cut), decoded as UTF-8 with
    // invalid sequences replaced, after "== <name> ==" and a line feed; nothing when the file cannot
    // be read or is empty.
    static std::optional<QString> tail(const QString& path, qint64 maxBytes);
    // The excerpts of the files in order, those without one left out, two line feeds between them;
    // empty when no file gives one.
    static QString collect(const QStringList& paths, qint64 maxBytes = maxBytesPerFile);
};

}  // namespace orv
