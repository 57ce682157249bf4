// bench/screenshot-upload: the screenshot scan and the upload sheet's review list at a large drop.
// 200 PNGs of 1290 × 2796 in 20 language folders (every other one with alpha) are scanned into a
// work folder; the reference decodes each file and encodes it as PNG once, on one thread. Then the
// sheet shows 10 rows of 10 thumbnails and is painted at every scroll step; the slowest paint counts.
// Peak memory is the process's high-water mark (VmHWM).
// Last line: screenshot-upload files=<n> scan_ms=<x> reference_ms=<y> peak_mb=<m> slowest_paint_ms=<z>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "app/Services/Screenshots/ScreenshotFolderScanner.h"
#include "app/Views/Screenshots/ScreenshotUploadView.h"

using namespace orv;

namespace {

// These are the folder names and also the language codes of the model's version. The order
// matters: the review list takes the first ten.
const QStringList kLocales{"en-US", "de-DE", "fr-FR", "es-ES", "it", "ja", "ko", "nl-NL", "pt-BR",   "ru",
                           "sv",    "da",    "fi",    "no",    "pl", "tr", "id", "th",    "zh-Hans", "vi"};

// The line reads like "VmHWM: 204800 kB"; the text after the six-character label is trimmed and
// cut at the space, and 204800 / 1024 gives 200. Returns 0 when the status file can't be opened or
// has no such line.
double peakMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void writeImages(const QString& root) {
    int n = 0;
    for (const QString& locale : kLocales) {
        QDir(root).mkpath(locale);
        // i restarts in each folder and names the file; n runs on over all folders and varies the
        // picture. The second folder's 01.png therefore has n = 10.
        for (int i = 1; i <= 10; ++i, ++n) {
            const bool alpha = n % 2 == 0;
            QImage image(1290, 2796, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            // An alpha of 250 makes the background really translucent, not just stored in a format
            // with an alpha channel. The hue steps by 37 degrees, so n = 10 gives 370 % 360 = 10,
            // and no two of the 200 backgrounds share a hue.
            image.fill(QColor::fromHsv((n * 37) % 360, 60, 230, alpha ? 250 : 255));
            QPainter painter(&image);
            painter.fillRect(100, 300, 1090, 1800, QColor::fromHsv((n * 53) % 360, 40, 250));
            painter.drawText(QRect(0, 0, 1290, 200), Qt::AlignCenter, QString::number(n));
            // Ends painting before the image is encoded, so all drawing is in it and the painter
            // no longer holds it.
            painter.end();
            // The number is padded to two digits, 01 to 10, so sorting by name keeps the number
            // order.
            QImageWriter writer(
                QStringLiteral("%1/%2/%3.png").arg(root, locale).arg(i, 2, 10, QLatin1Char('0')));
            writer.setFormat("png");
            writer.write(image);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Lets the bench run without a display, while a platform set by the caller still wins. It has
    // to come before QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString images = folder.filePath(QStringLiteral("Screenshots"));
    // Written before the timer starts, so making the images is not part of scan_ms.
    writeImages(images);

    QElapsedTimer timer;
    timer.start();
    const QString work = folder.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const ScreenshotFolderScanner::Result result = ScreenshotFolderScanner::scan({images}, work);
    const double scanMS = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    // Encodes into memory, so the reference reads the files from disk but writes none. The images
    // are handled one after another on this thread.
    for (const QString& locale : kLocales)
        for (const QString& name :
             QDir(images + u'/' + locale).entryList({QStringLiteral("*.png")}, QDir::Files)) {
            QImageReader reader(images + u'/' + locale + u'/' + name);
            const QImage image = reader.read();
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.write(image);
        }
    const double referenceMS = double(timer.nsecsElapsed()) / 1e6;

    // The review list: the first ten languages, ten images each.
    ScreenshotUploadModel::ScanResult shown;
    for (const ScreenshotFile& file : result.files) {
        // The part before the file name is the language folder: "de-DE/03.png" gives "de-DE".
        // Files of the last ten languages are left out.
        if (!kLocales.mid(0, 10).contains(file.relativePath.section(u'/', -2, -2))) continue;
        shown.files.append(file);
        if (result.thumbnails.contains(file.relativePath))
            shown.thumbnails.insert(file.relativePath, ScreenshotFolderScanner::thumbnailValue(
                                                           result.thumbnails.value(file.relativePath)));
    }
    ScreenshotUploadModel::Environment environment;
    // Made-up answer for the version's current screenshots: the ten languages shown, each with its
    // own code as its localization id, and nothing else filled in.
    environment.readCurrent = [](const TrackedApp&, const QString&) {
        return std::function<VersionScreenshots(const qsw::CancelToken&)>([](const qsw::CancelToken&) {
            VersionScreenshots version;
            for (const QString& locale : kLocales.mid(0, 10)) version.localizationIDs.insert(locale, locale);
            return version;
        });
    };
    // Hands back the files picked above, held by value in the lambda, so loading the model doesn't
    // scan the folder a second time.
    environment.scan = [shown](const QStringList&, const QString&) { return shown; };
    TrackedApp tracked;
    tracked.id = QStringLiteral("1");
    tracked.name = QStringLiteral("Bench");
    auto model = std::make_shared<ScreenshotUploadModel>(
        tracked,
        ScreenshotUploadModel::Version{"IOS", "v", QStringLiteral("1.0"), "en-US", kLocales.mid(0, 10)},
        folder.filePath(QStringLiteral("model")), environment);
    model->readCurrentScreenshots();
    model->load({images});
    QElapsedTimer wait;
    wait.start();
    // Waits until both requests are done: the loop goes on while either the phase or the read of
    // current screenshots is behind. After 60 seconds it gives up and the bench carries on with
    // what it has.
    while ((model->phase() != ScreenshotUploadModel::Phase::reviewing ||
            model->currentRead().kind != ScreenshotUploadModel::CurrentRead::Kind::read) &&
           wait.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ScreenshotUploadView view(model, QImage());
    view.resize(900, 640);
    view.show();
    QApplication::processEvents();
    // Looked up by object name. If no scroll area has it, both walks are skipped and the row count
    // and paint times are printed as 0.
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("screenshotUpload.scroll"));
    double slowest = 0;
    double first = 0;
    int rows = 0;
    if (scroll) {
        rows = int(model->plan().rows.size());
        // Twice the viewport's size in pixels together with a ratio of 2 gives a high-density
        // frame: the same area as on a normal screen with four times the pixels.
        QImage frame(scroll->viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        QScrollBar* bar = scroll->verticalScrollBar();
        for (int step = 0; step <= 40; ++step) {
            // step % 21 runs 0 to 20, so the first 21 steps go from top to bottom in twentieths;
            // step 21 jumps back to the top and step 40 ends at 19/20. With a maximum of 2000,
            // step 5 lands on 500.
            bar->setValue(bar->maximum() * (step % 21) / 20);
            // Events caused by the scroll are handled before the timer restarts, so the time
            // covers the render call alone.
            QApplication::processEvents();
            timer.restart();
            scroll->viewport()->render(&frame);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            // The first paint is printed separately and also counts towards the slowest.
            if (step == 0) first = ms;
            slowest = std::max(slowest, ms);
        }
    }
    // For comparison: the same walk at 1x.
    double slowest1x = 0;
    // Comes after the 2x walk, so the rows have already been painted at these positions when this
    // one starts.
    if (scroll) {
        QImage frame(scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QScrollBar* bar = scroll->verticalScrollBar();
        for (int step = 0; step <= 40; ++step) {
            bar->setValue(bar->maximum() * (step % 21) / 20);
            QApplication::processEvents();
            timer.restart();
            scroll->viewport()->render(&frame);
            slowest1x = std::max(slowest1x, double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("slowest paint at 1x: %.1f ms\n", slowest1x);
    std::printf("scanned %d files (%d with thumbnails); review list of %d rows; first paint %.1f ms\n",
                int(result.files.size()), int(result.thumbnails.size()), rows, first);
    // The peak is read here, at the end, and covers the whole run: writing the images, the scan,
    // the reference and the sheet.
    std::printf(
        "screenshot-upload files=%d scan_ms=%.0f reference_ms=%.0f peak_mb=%.0f slowest_paint_ms=%.1f\n",
        int(result.files.size()), scanMS, referenceMS, peakMB(), slowest);
    return 0;
}
