// The Insights tab's costs on 500 cards of every layout (the fixture's cards, repeated on other
// days): filtering, sorting and building the grid with its first paint, against a reference grid of
// 500 plain label cards built and painted the same way; every paint of the viewport and of ten page
// scrolls at 1x and 2x; and a three-chart report with its "At a Glance" block built and written as
// PDF, against Qt's own QTextDocument::setMarkdown of the same Markdown written as PDF the same
// way. Paints are timed on the wall clock as the median of five paints of each page (so that a
// moment of another process's load on a shared machine is not taken for the paint's cost), after
// the idle turns in which the list draws the pictures of the cards near the view. Prints one line
// per measure, then the summary line.
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "Model/Reports/ReportHighlightsMarkup.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Insights/InsightsModel.h"
#include "app/ViewControllers/Reports/ReportExporter.h"
#include "app/Views/Insights/InsightCardView.h"
#include "app/Views/Insights/InsightsGrid.h"
#include "app/Views/Insights/InsightsView.h"
#include "app/Views/Reports/ReportDocument.h"
#include "support/fixture/FixtureInsights.h"
#include "utils/UserDefaults.h"

namespace {

double elapsedMs(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(elapsedMs(timer));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double lastCpuMs = 0;

// One paint of a widget into an image at a pixel ratio (wall clock; lastCpuMs: the CPU it took).
double paintMs(QWidget* widget, qreal ratio) {
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    const double cpu = cpuMs();
    QElapsedTimer timer;
    timer.start();
    widget->render(&image);
    lastCpuMs = cpuMs() - cpu;
    return elapsedMs(timer);
}

QList<orv::Insight> fiveHundredCards() {
    const QDateTime stamp(QDate(2025, 3, 2), QTime(8, 0), Qt::UTC);
    const QList<orv::Insight> base = orvfixture::FixtureInsights::cards("2025-03-01", stamp);
    QList<orv::Insight> cards;
    for (int round = 0; cards.size() < 500; ++round)
        for (orv::Insight card : base) {
            if (cards.size() == 500) break;
            if (!card.kind().category()) continue;
            card.subject = card.subject.value_or(QString()) + QStringLiteral("-%1").arg(round);
            card.createdAt = card.createdAt.addSecs(-3600LL * round);
            cards.append(card);
        }
    return cards;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    qsw::UserDefaults defaults(dir.filePath("defaults.json"));
    const QList<orv::Insight> cards = fiveHundredCards();

    // The Insights list: filter, sort, build and paint the first screen.
    orv::InsightsModel model(defaults);
    model.setAppID(QStringLiteral("1"));
    orv::ScrollPositionTable positions;
    orv::InsightsView view(model, positions, {});
    view.resize(1280, 900);
    view.show();
    QCoreApplication::processEvents();
    QElapsedTimer build;
    build.start();
    model.setInsights(cards);
    QCoreApplication::processEvents();
    paintMs(&view, 1);
    const double buildMs = elapsedMs(build);
    std::printf("insights grid: %lld cards shown, %d columns, built %lld cards, %.1f ms\n",
                static_cast<long long>(model.shownInsights().size()), view.grid()->columnCount(),
                static_cast<long long>(view.grid()->builtCards().size()), buildMs);

    // The reference: 500 plain cards of two labels in a three-column grid, built and painted.
    QScrollArea reference;
    reference.resize(1280, 900);
    reference.show();
    QCoreApplication::processEvents();
    QElapsedTimer referenceTimer;
    referenceTimer.start();
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        auto* card = new QFrame(grid);
        card->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(card);
        auto* title = new QLabel(cards[i].title, card);
        title->setWordWrap(true);
        auto* detail = new QLabel(cards[i].detail, card);
        detail->setWordWrap(true);
        column->addWidget(title);
        column->addWidget(detail);
        layout->addWidget(card, int(i / 3), int(i % 3));
    }
    reference.setWidget(grid);
    reference.setWidgetResizable(true);
    QCoreApplication::processEvents();
    paintMs(&reference, 1);
    const double referenceMs = elapsedMs(referenceTimer);
    std::printf("reference grid: %lld label cards, %.1f ms\n", static_cast<long long>(cards.size()),
                referenceMs);

    // Paints of the viewport and ten page scrolls at this process's pixel ratio; the pictures of
    // the cards near the view are drawn in idle time between scrolls, as the application's are.
    const qreal ratio = view.devicePixelRatioF();
    double slowest = 0;
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    for (int page = 0; page <= 10; ++page) {
        bar->setValue(page * view.scrollArea()->viewport()->height());
        for (int turn = 0; turn < 500; ++turn) {
            QCoreApplication::processEvents();
            if (!view.grid()->isPrerendering()) break;
        }
        // The median of five paints of the page, so that a moment of another process's load on
        // the machine is not taken for the paint's cost.
        std::vector<double> paints;
        for (int i = 0; i < 5; ++i) paints.push_back(paintMs(view.scrollArea()->viewport(), ratio));
        std::sort(paints.begin(), paints.end());
        slowest = std::max(slowest, paints[2]);
        if (QCoreApplication::arguments().contains(QStringLiteral("--pages")))
            std::printf("  page %d: %.2f ms, cpu %.2f ms (%lld cards built)\n", page, paints[2], lastCpuMs,
                        static_cast<long long>(view.grid()->builtCards().size()));
        if (QCoreApplication::arguments().contains(QStringLiteral("--cards")))
            for (orv::InsightCardView* card : view.grid()->builtCards())
                std::printf("  page %d %-30s %s %6.2f ms\n", page, qPrintable(card->insight().rawKind),
                            card->hasCachedPicture(ratio) ? "cached" : "drawn ", paintMs(card, ratio));
    }
    std::printf("viewport paints at %.0fx: slowest %.2f ms\n", ratio, slowest);
    if (QCoreApplication::arguments().contains(QStringLiteral("--paints"))) return 0;
    // The same at twice the scale, in a process of its own.
    QProcess twice;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    twice.setProcessEnvironment(environment);
    twice.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--paints")});
    twice.waitForFinished(-1);
    const QString output = QString::fromUtf8(twice.readAllStandardOutput());
    const qsizetype at = output.lastIndexOf(QStringLiteral("slowest "));
    if (at < 0) {
        std::fprintf(stderr, "insights-ui: the paints at 2x did not run\n");
        return 1;
    }
    std::printf("%s", qPrintable(output.mid(output.indexOf(QStringLiteral("viewport paints")))));
    slowest = std::max(slowest, output.mid(at + 8).section(u' ', 0, 0).toDouble());

    // A report of three charts and its highlights, built and written as PDF.
    // The weekly report of the fixture (its highlights and two charts) with a third chart.
    QString markdown = orvfixture::FixtureInsights::reports(QStringLiteral("Levenry: Baking"), "2025-03-01")
                           .first()
                           .markdown;
    markdown += QStringLiteral(
        "\n## Sessions\n\n```orvenna-chart\n"
        R"({"currency":"USD","kind":"line","metric":"sessions","points":[{"label":"Mon","value":310},)"
        R"({"label":"Tue","value":290},{"label":"Wed","value":335},{"label":"Thu","value":360},)"
        R"({"label":"Fri","value":342},{"label":"Sat","value":401},{"label":"Sun","value":388}],)"
        R"("title":"App Store sessions","valueKind":"count","version":1})"
        "\n```\n\nSessions followed downloads.\n");
    if (QCoreApplication::arguments().contains(QStringLiteral("--report-parts"))) {
        QTextDocument document;
        orv::ReportDocument::Options options;
        options.markdown = markdown;
        options.appName = QStringLiteral("Levenry: Baking");
        options.width = orv::ReportExporter::printableWidth(orv::ReportExporter::printInfo());
        QElapsedTimer timer;
        timer.start();
        orv::ReportDocument::build(document, options);
        const double built = elapsedMs(timer);
        timer.restart();
        orv::ReportExporter::pdfData(document);
        std::printf("report parts: build %.1f ms, PDF %.1f ms\n", built, elapsedMs(timer));
    }
    const double reportMs = medianMs(5, [&] {
        QTextDocument document;
        orv::ReportDocument::Options options;
        options.markdown = markdown;
        options.appName = QStringLiteral("Levenry: Baking");
        options.reportSubtitle = QStringLiteral("Weekly Report, Feb 24 – Mar 2, 2025");
        options.width = orv::ReportExporter::printableWidth(orv::ReportExporter::printInfo());
        orv::ReportDocument::build(document, options);
        const QByteArray pdf = orv::ReportExporter::pdfData(document, QStringLiteral("Report"));
        if (pdf.isEmpty()) std::abort();
    });
    const double referenceReportMs = medianMs(5, [&] {
        QTextDocument document;
        document.setMarkdown(markdown);
        const QByteArray pdf = orv::ReportExporter::pdfData(document, QStringLiteral("Report"));
        if (pdf.isEmpty()) std::abort();
    });
    std::printf(
        "report (%lld characters, charts and highlights, PDF): %.1f ms; setMarkdown and PDF: %.1f ms\n",
        static_cast<long long>(markdown.size()), reportMs, referenceReportMs);

    std::printf(
        "insights-ui cards=%lld build_ms=%.1f reference_ms=%.1f slowest_paint_ms=%.2f report_ms=%.1f "
        "report_reference_ms=%.1f\n",
        static_cast<long long>(cards.size()), buildMs, referenceMs, slowest, reportMs, referenceReportMs);
    return 0;
}
