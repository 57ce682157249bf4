#pragma once
// Decodes the screenshot files a preview window shows, one file per request, on a worker: at most
// 256 MB of pixels, turned as the file's orientation asks. Each request is answered once by loaded(),
// with the page it was asked for (a null image when the file could not be read), never inline; the
// destructor drops the answers still to come and waits for a decode under way (one still queued
// never starts), so no decode outlives its window.
//
// Main thread.
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include "utils/CancelToken.h"

namespace orv {

class ScreenshotPreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotPreviewLoader(QObject* parent = nullptr);
    ~ScreenshotPreviewLoader() override;

    void load(int page, const QString& file);
    // Any thread.
    static QImage decode(const QString& file);

Q_SIGNALS:
    void loaded(int page, const QImage& image);

private:
    qsw::CancelToken m_cancel;
    QList<QFuture<void>> m_decodes;
};

}  // namespace orv
