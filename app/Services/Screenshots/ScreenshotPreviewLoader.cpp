/*
 * Reads image files on workers and hands each result back with its page number, keeping the
 * futures so that destruction can wait for them.
 */
#include "app/Services/Screenshots/ScreenshotPreviewLoader.h"

#include <QImageReader>

#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Decodes at most this many pixels (a full-size screenshot is a few million).
constexpr int kAllocationLimitMB = 256;

}  // namespace

ScreenshotPreviewLoader::ScreenshotPreviewLoader(QObject* parent) : QObject(parent) {}

ScreenshotPreviewLoader::~ScreenshotPreviewLoader() {
    m_cancel.cancel();
    for (QFuture<void>& decode : m_decodes) decode.waitForFinished();
}

QImage ScreenshotPreviewLoader::decode(const QString& file) {
    QImageReader reader(file);
    // In Qt this limit is static, so it holds for image readers across the process.
    reader.setAllocationLimit(kAllocationLimitMB);
    reader.setAutoTransform(true);
    return reader.read();
}

void ScreenshotPreviewLoader::load(int page, const QString& file) {
    // Finished decodes leave the list on each new request, so it grows with the work in flight and
    // not with the pages viewed.
    m_decodes.removeIf([](const QFuture<void>& decode) { return decode.isFinished(); });
    m_decodes.append(qsw::runOnWorker<QImage>(
        this, m_cancel, [file] { return decode(file); },
        [this, page](qsw::WorkerOutcome<QImage> outcome) {
            Q_EMIT loaded(page, outcome.value ? *outcome.value : QImage());
        }));
}

}  // namespace orv
