// Graphs exported as one-page PDFs, checked with pdfinfo: the page's size in both appearances, the
// private temporary folder of "Open PDF" and its removal on every end, a failed write that leaves no
// folder behind, and "Export PDF…" writing where the user chose, each written by the button's
// controller on its worker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "app/Common/TimelineFixture.h"
#include "app/ViewControllers/Charts/GraphShareController.h"
#include "app/Views/Charts/GraphExport.h"
#include "app/Views/Charts/GraphShareButton.h"
#include "app/Views/Charts/RangeChartView.h"
#include "app/Views/Common/ColorRoles.h"
#include "support/ScopedUmask.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// "Pages" and "Page size" of a PDF as pdfinfo reads them.
QStringList pdfinfo(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    // A timeout comes back as a line of text, so a comparison with kOnePage fails with a message
    // that says why.
    if (!process.waitForFinished(30000)) return {QStringLiteral("pdfinfo did not finish")};
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QStringList lines;
    // pdfinfo pads its columns and may add the paper's name. "Page size:      792 x 612 pts
    // (letter)" becomes "Page size: 792 x 612 pts".
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith("Pages:") || line.startsWith("Page size:"))
            lines.append(line.simplified().replace(QRegularExpression(" \\(.*\\)$"), QString()));
    return lines;
}

// 11 by 8.5 inches at 72 points to the inch, in the order in which pdfinfo prints the two lines.
const QStringList kOnePage = {"Pages: 1", "Page size: 792 x 612 pts"};

// Both variants cover March 2025 by week. The breakdown has figures for a single day and two
// territories; the total is drawn from 60 fixture days, of which the range picks out March.
GraphExportDocument document(bool breakdown) {
    GraphExportDocument d;
    d.appName = "Levenry";
    d.metricName = "First-time downloads";
    d.range = "Mar 1 – Mar 31, 2025";
    d.grain = GraphGranularity::week;
    d.kind = MetricKind::count;
    d.currency = "USD";
    if (breakdown) {
        d.dimension = BreakdownDimension::territory;
        d.chart =
            BreakdownSeries::build({{"2025-03-02", {{"US", 3}, {"DE", 1}}}}, BreakdownDimension::territory,
                                   "2025-03-01", "2025-03-31", GraphGranularity::week);
    } else {
        d.chart = GraphTabData::totalSeries(orvtest::timelineDays("2025-03-31", 60),
                                            GraphableColumn(MetricKey::firstTimeDownloads),
                                            GraphGranularity::week, "2025-03-01", "2025-03-31");
    }
    return d;
}

// Sorted by name, QDir's default, so tests can compare the result with a fixed list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

// Waits until the controller has written and opened all it was asked to.
[[nodiscard]] bool written(const GraphShareController& share) {
    // Pressing a button returns before the file exists, so the tests have to wait here before they
    // look at the folder. The limit leaves room for pdfinfo, which some tests run from the
    // controller's callback.
    return orvtest::waitUntil([&] { return !share.isBusy(); }, 60000);
}

}  // namespace

TEST(GraphExport, OnePageOfLetterLandscapeWhiteInEveryAppearance) {
    ASSERT_FALSE(QStandardPaths::findExecutable("pdfinfo").isEmpty()) << "poppler-utils (scripts/setup)";
    orvtest::TempDir dir;
    for (const bool breakdown : {false, true}) {
        const QString path = dir.file(breakdown ? "breakdown.pdf" : "total.pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GraphExport::pdfData(document(breakdown)));
        file.close();
        EXPECT_EQ(pdfinfo(path), kOnePage) << (breakdown ? "breakdown" : "total");
    }
    // A breakdown with no data still has to give a file.
    GraphExportDocument empty = document(true);
    empty.chart = BreakdownSeries::Result{};
    EXPECT_FALSE(GraphExport::pdfData(empty).isEmpty());

    // The page ignores the application's appearance.
    const QPalette before = QGuiApplication::palette();
    QGuiApplication::setPalette(ColorRoles::palette(Appearance::dark));
    // One pixel per point of the page. The black fill comes first so that white pixels later prove
    // that the page painted its own background.
    QImage page(792, 612, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::black);
    {
        // The painter lives in its own block because it has to finish before the image is read.
        QPainter p(&page);
        GraphExportPage::paint(p, document(false));
    }
    // Restored before the checks, as the palette belongs to the whole application and later tests
    // would inherit it.
    QGuiApplication::setPalette(before);
    EXPECT_EQ(page.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(780, 300), QColor(Qt::white));
}

TEST(GraphShareController, OpenPDFKeepsAPrivateFolderUntilTheShareEnds) {
    orvtest::TempDir temp;
    QString opened;
    QStringList info;
    QStringList errors;
    QString firstFolder;
    {
        GraphShareButton button;
        auto* share = new GraphShareController(button);
        EXPECT_FALSE(button.isEnabled()) << "no document, no share";
        // Without a document the call must start nothing.
        button.openPDF();
        EXPECT_FALSE(share->isBusy());
        // Moves the temporary folders into the test's own directory, where counting entries shows
        // what a share leaves behind.
        share->temporaryRoot = temp.path();
        // Stands in for the system's viewer. The PDF is examined inside the callback, while its
        // folder is sure to exist.
        share->openFile = [&](const QString& path) {
            opened = path;
            info = pdfinfo(path);
            return true;
        };
        button.showError = [&](QWidget*, const QString& reason) { errors.append(reason); };
        button.setDocument(document(false));
        EXPECT_TRUE(button.isEnabled());
        button.openAction()->trigger();
        ASSERT_TRUE(written(*share));
        EXPECT_EQ(info, kOnePage);
        const QFileInfo folder(QFileInfo(opened).path());
        EXPECT_EQ(folder.filePath(), share->temporaryFolder());
        EXPECT_TRUE(folder.fileName().startsWith("Orvenna-Graph-"));
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.filePath()).constData(), &status), 0);
        // The mask strips the file type from st_mode and leaves the permission bits: nobody but
        // the owner may list or enter the folder.
        EXPECT_EQ(status.st_mode & 0777, 0700u) << "private";
        EXPECT_EQ(QFileInfo(opened).fileName(), "Levenry – First-time downloads – Mar 1 – Mar 31, 2025.pdf");
        // Kept so that the next press can be shown to remove this folder, not just to add another.
        firstFolder = folder.filePath();
        button.openAction()->trigger();
        ASSERT_TRUE(written(*share));
        EXPECT_EQ(entries(temp.path()).size(), 1) << "a second press leaves only the newest folder";
        EXPECT_FALSE(QFileInfo::exists(firstFolder));

        GraphExportDocument tooLong = document(false);
        // With 300 letters the file name exceeds the 255 bytes that common file systems allow, so
        // the write fails after the folder has been made.
        tooLong.appName = QString(300, u'x');
        button.setDocument(tooLong);
        button.openPDF();
        ASSERT_TRUE(written(*share));
        // Exactly one error also shows that the two successful shares before it reported none.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(entries(temp.path()).isEmpty()) << "a failed write removes the folder it made";

        button.setDocument(document(true));
        // The file is written but cannot be opened, which ends the share like a failed write: with
        // an error and without a folder.
        share->openFile = [](const QString&) { return false; };
        button.openPDF();
        ASSERT_TRUE(written(*share));
        ASSERT_EQ(errors.size(), 2) << "no viewer";
        EXPECT_EQ(errors.last(), "No application could open the PDF.");
        EXPECT_TRUE(entries(temp.path()).isEmpty());
        share->openFile = [](const QString&) { return true; };
        // Leaves one folder on purpose, so that there is something to remove when the block ends
        // and the button is destroyed.
        button.openPDF();
        ASSERT_TRUE(written(*share));
        EXPECT_EQ(entries(temp.path()).size(), 1);
    }
    EXPECT_TRUE(entries(temp.path()).isEmpty()) << "gone with the button";
}

TEST(GraphShareController, ExportPDFWritesWhereTheUserChose) {
    orvtest::TempDir temp;
    GraphShareButton button;
    auto* share = new GraphShareController(button);
    share->temporaryRoot = temp.path();
    QStringList errors;
    button.showError = [&](QWidget*, const QString& reason) { errors.append(reason); };
    button.setDocument(document(true));
    QString proposed;
    // An empty path is how the chooser reports a cancelled dialog. The proposed name is noted on
    // the way.
    button.chooseSavePath = [&](QWidget*, const QString& name) {
        proposed = name;
        return QString();
    };
    button.exportAction()->trigger();
    ASSERT_TRUE(written(*share));
    EXPECT_EQ(proposed, "Levenry – First-time downloads by Territory – Mar 1 – Mar 31, 2025.pdf");
    EXPECT_TRUE(entries(temp.path()).isEmpty()) << "cancelled: nothing written, nothing left";
    const QString chosen = temp.file("saved.pdf");
    button.chooseSavePath = [&](QWidget*, const QString&) { return chosen; };
    button.exportAction()->trigger();
    ASSERT_TRUE(written(*share));
    EXPECT_EQ(pdfinfo(chosen), kOnePage);
    // The chosen file is the sole entry, although temporaryRoot points to the same directory: an
    // export leaves no temporary folder behind.
    EXPECT_EQ(entries(temp.path()), QStringList{"saved.pdf"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A folder where the file should go: the write fails whole, and says so.
    const QString taken = temp.file("taken.pdf");
    ASSERT_TRUE(QDir().mkpath(taken));
    button.chooseSavePath = [&](QWidget*, const QString&) { return taken; };
    button.exportAction()->trigger();
    ASSERT_TRUE(written(*share));
    // The earlier cancel and export added no error, so the one here belongs to the failed write.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.first().isEmpty());
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_EQ(entries(temp.path()), (QStringList{"saved.pdf", "taken.pdf"})) << "no cut file left beside it";
}

// An exported PDF is the user's document: its mode is what the umask leaves of 0666, as for any file
// the user makes (the private 0600 of the data folder's files would hide it from a shared folder).
TEST(GraphShareController, ExportedPDFTakesTheModeTheUmaskGives) {
    orvtest::TempDir temp;
    GraphShareButton button;
    auto* share = new GraphShareController(button);
    share->temporaryRoot = temp.path();
    button.setDocument(document(true));
    for (const auto& [mask, mode] : {std::pair{022, 0644}, std::pair{077, 0600}, std::pair{002, 0664}}) {
        // The umask belongs to the whole process, so it also applies to the worker that writes the
        // file. It has to stay in force until written() returns and is put back at the end of each
        // round. The modes follow from 0666 without the masked bits: 022 leaves 0644, 077 leaves
        // 0600 and 002 leaves 0664.
        const orvtest::ScopedUmask scoped{mode_t(mask)};
        // The mask is printed in octal, giving graph-022.pdf and so on. A new file each time means
        // that no mode is carried over from an earlier round.
        const QString chosen = temp.file(QStringLiteral("graph-%1.pdf").arg(mask, 3, 8, QChar('0')));
        button.chooseSavePath = [&](QWidget*, const QString&) { return chosen; };
        button.exportAction()->trigger();
        ASSERT_TRUE(written(*share));
        EXPECT_EQ(orvtest::modeOf(qPrintable(chosen)), mode) << "umask " << std::oct << mask;
    }
}

TEST(GraphShareController, TheGraphTabExportsWhatItShows) {
    orvtest::TempDir temp;
    const DailyMetricsByDay daily = orvtest::timelineDays("2025-03-31", 90);
    // Declared outside the block below, so the data outlives the view that is built on it.
    GraphTabData data("1", GraphableColumn(MetricKey::impressions), daily.begin()->first,
                      daily.rbegin()->first, daily,
                      {orvtest::timelineEvent("2025-03-03", "2.0", EventType::version, QString("IOS"))});
    QStringList info;
    {
        RangeChartView::Options options;
        options.appName = "Levenry";
        options.currency = "USD";
        RangeChartView view(options, data);
        auto* share = new GraphShareController(*view.shareButton());
        share->temporaryRoot = temp.path();
        share->openFile = [&](const QString& path) {
            info = pdfinfo(path);
            return true;
        };
        // Asserted first because the next two lines dereference the result.
        ASSERT_TRUE(view.exportDocument());
        EXPECT_EQ(view.exportDocument()->metricName, "Impressions");
        // The 90 days run from 2025-01-01 to 2025-03-31, so the event of 3 March lies in the
        // exported range and gives one mark.
        EXPECT_EQ(view.exportDocument()->eventMarks.size(), 1);
        view.shareButton()->openAction()->trigger();
        ASSERT_TRUE(written(*share));
        EXPECT_EQ(entries(temp.path()).size(), 1);
    }
    // The PDF no longer exists by now; these lines were read in the openFile callback.
    EXPECT_EQ(info, kOnePage);
    EXPECT_TRUE(entries(temp.path()).isEmpty()) << "the temporary folder is gone with the tab";
}
