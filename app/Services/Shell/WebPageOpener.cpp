/*
 * Runs xdg-open as a child process and turns its failures into one sentence for the caller. A
 * missing opener, one that does not start and one that ends badly all report through the same
 * `fail` closure, which first checks that the context still exists. The process object deletes
 * itself once it has finished or failed to start.
 */
#include "app/Services/Shell/WebPageOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "utils/Dispatch.h"

namespace orv {

namespace {

// The opener's last words: its last non-empty line, without the program's name before it.
QString lastWords(const QByteArray& output) {
    const QStringList lines = QString::fromLocal8Bit(output).split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = it->trimmed();
        if (line.isEmpty()) continue;
        // The prefix has nine characters: "xdg-open: no method" becomes "no method".
        if (line.startsWith(QStringLiteral("xdg-open:"))) line = line.mid(9).trimmed();
        return line.left(300);
    }
    return {};
}

}  // namespace

void WebPageOpener::open(const QUrl& url, QObject* context,
                         std::function<void(const QString& problem)> failed) {
    const QPointer<QObject> guard(context);
    // A null guard can mean that no context was given or that it has been destroyed; this flag
    // tells the two apart.
    const bool bounded = context != nullptr;
    const auto fail = [guard, bounded, failed](const QString& problem) {
        if ((guard || !bounded) && failed) failed(problem);
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qsw::mainAsync(context ? context : QCoreApplication::instance(), [fail, url] {
            fail(QStringLiteral("No program to open web pages is installed (xdg-open, from the xdg-utils "
                                "package). The page is %1")
                     .arg(url.toString()));
        });
        return;
    }
    // Owned by the application, not by `context`: closing a window must not end a browser start.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto output = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyRead, process, [process, output] {
        const QByteArray chunk = process->readAll();
        // The chunk is read even past the limit, so output does not pile up in the process's
        // buffer. With 4000 bytes kept, a chunk of 200 adds only 96.
        if (output->size() < outputLimit) output->append(chunk.left(outputLimit - output->size()));
    });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, output, fail, url](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            if (status == QProcess::NormalExit && exitCode == 0) return;
            const QString words = lastWords(*output);
            fail(QStringLiteral("No web browser opened %1.").arg(url.toString()) +
                 (words.isEmpty() ? QString()
                                  : QStringLiteral(" The desktop said: ") + words +
                                        (words.endsWith(u'.') ? QString() : QStringLiteral("."))));
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, fail, url](QProcess::ProcessError error) {
            // After a failed start finished() does not come, so it is handled here. A crash does
            // emit finished(), and reporting it here too would call `failed` twice.
            if (error != QProcess::FailedToStart) return;
            process->deleteLater();
            fail(QStringLiteral("The desktop’s opener (xdg-open) could not be started to open %1.")
                     .arg(url.toString()));
        });
    process->start(opener, {url.toString()});
}

}  // namespace orv
