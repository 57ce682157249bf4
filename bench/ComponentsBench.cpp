// The shared components' costs: the Markdown renderer against Qt's own Markdown reader on a 300 KB
// report laid out 720 pixels wide, loading and projecting the world outlines, and one paint of every
// component of the component sheet at 1x and 2x. Prints one line per measure, then the summary line.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/Models/Territories/TerritoryShapes.h"
#include "app/Views/Common/ComponentSheet.h"
#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Territories/MapLayout.h"

namespace {

// Sorts the timings and takes the element at index runs / 2: with 5 runs the third smallest, so
// one slow outlier does not move the figure. An even count gives the upper of the two middle
// values. `runs` must be at least 1, because the index needs an element.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A weekly-report-like document of about `bytes`: headings, paragraphs with inline styles, lists,
// quotes, code blocks and 40 tables spread through it.
QString generatedReport(int bytes) {
    QString text = QStringLiteral("# Annual Report: Levenry\n\n");
    int section = 0;
    int tables = 0;
    // The length is tested only between sections, so the text ends on a whole section and can
    // overshoot `bytes` by up to one. size() counts UTF-16 units, which equal UTF-8 bytes here
    // because all the text is ASCII.
    while (text.size() < bytes) {
        ++section;
        text += QStringLiteral("## Section %1: what changed\n\n").arg(section);
        // The figures derive from the section number, so each run measures the same text: section
        // 12 gives 12 % 37 + 3 = 15% and 3.5 + 0.2 = 3.7%.
        text += QStringLiteral(
                    "Downloads rose **%1%** on the month, led by *search* traffic and a `feature` on the "
                    "Today tab. Conversion held at %2% while impressions grew ~~slowly~~ steadily.\n\n")
                    .arg(section % 37 + 3)
                    .arg(3.5 + section % 10 / 10.0);
        text += QStringLiteral(
                    "1. First-time downloads reached %1.\n2. Redownloads were %2.\n   - Germany led.\n"
                    "   - France followed.\n- Ratings averaged 4.%3.\n\n")
                    .arg(1000 + section * 7)
                    .arg(200 + section)
                    .arg(section % 10);
        text += QStringLiteral("> Reports arrive a day or two late; the last days may still grow.\n\n");
        // Even sections get a table until there are 40, so the last one falls in section 80 and
        // later sections have none.
        if (tables < 40 && section % 2 == 0) {
            ++tables;
            text +=
                QStringLiteral(
                    "### Territories %1\n\n| Territory | Downloads | Change | Note |\n|---|---:|---:|---|\n")
                    .arg(tables);
            // Row 0 reads T0, 100, -4%, new; row 4 reads T4, 152, 0%, steady. Every third row is
            // "new".
            for (int row = 0; row < 12; ++row)
                text += QStringLiteral("| T%1 | %2 | %3% | **%4** |\n")
                            .arg(row)
                            .arg(100 + row * 13)
                            .arg(row - 4)
                            .arg(row % 3 ? "steady" : "new");
            text += QLatin1Char('\n');
        }
        if (section % 5 == 0)
            text +=
                QStringLiteral("```\nconversion = downloads / page views\nrate = %1\n```\n\n").arg(section);
        text += QStringLiteral("---\n\n");
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication adopts the environment's locale on Unix, so this must come after it to keep a
    // decimal point in the printed figures.
    std::setlocale(LC_NUMERIC, "C");
    const QString report = generatedReport(300 * 1024);
    std::fprintf(stderr, "report: %lld bytes\n", static_cast<long long>(report.toUtf8().size()));

    // QTextDocument lays out lazily. Asking for the size forces the full layout at this width;
    // without it the timings would leave out much of that work.
    const auto layOut = [](QTextDocument& document) {
        document.setTextWidth(720);
        document.documentLayout()->documentSize();
    };
    // Both readers get a fresh document per run, and its destruction is timed too, so the two
    // medians compare like with like.
    const double markdownMs = medianMs(5, [&] {
        QTextDocument document;
        orv::MarkdownDocument::render(document, report, orv::Appearance::light);
        layOut(document);
    });
    const double qtMarkdownMs = medianMs(5, [&] {
        QTextDocument document;
        document.setMarkdown(report);
        layOut(document);
    });
    // Each run repeats both the load and the building of every outline's path for a 900 x 450
    // area.
    const double shapesMs = medianMs(5, [] {
        const auto shapes =
            orv::TerritoryShapes::load(QString::fromLatin1(orv::TerritoryShapes::resourcePath));
        if (!shapes) return;
        const orv::MapLayout layout(shapes->bounds, QRectF(0, 0, 900, 450));
        QList<QPainterPath> paths;
        for (const auto& shape : shapes->shapes) paths.append(layout.path(shape));
    });
    std::printf("markdown render + layout: %.1f ms (Qt's reader: %.1f ms)\n", markdownMs, qtMarkdownMs);
    std::printf("outlines load + project: %.1f ms\n", shapesMs);

    double slowest = 0;
    orvtest::ComponentSheet sheet(orv::Appearance::light);
    // Fonts, icons and the outlines' picture are made once per scale, as in a running application.
    sheet.render(1);
    sheet.render(2);
    for (const auto& [name, widget] : sheet.components()) {
        for (const qreal ratio : {1.0, 2.0}) {
            // The image holds device pixels while the widget paints in logical ones: a 300 x 100
            // widget at 2x needs 600 x 200.
            QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            // Started after the image is allocated, so only the paint counts.
            QElapsedTimer timer;
            timer.start();
            widget->render(&image);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            // The worst single paint over all components and both scales, not a median.
            slowest = std::max(slowest, ms);
            std::printf("paint %-10s %gx: %.2f ms\n", qPrintable(name), ratio, ms);
        }
    }
    std::printf("components markdown_ms=%.1f qt_markdown_ms=%.1f shapes_ms=%.1f slowest_paint_ms=%.1f\n",
                markdownMs, qtMarkdownMs, shapesMs, slowest);
    return 0;
}
