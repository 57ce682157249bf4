// The report window on a report written through the real report store: one window per report, the
// alert for a report that is gone, the save dialog's format and name, and the three files it writes
// (checked with poppler's pdfinfo, pdftotext and pdftoppm), whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "Model/Reports/ReportHighlights.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/ReportStore.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/Reports/ReportExporter.h"
#include "app/ViewControllers/Reports/ReportWindowController.h"
#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "app/Views/Reports/ReportHighlightsView.h"
#include "platform/JsonCoding.h"
#include "support/ScopedUmask.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "utils/FileWriteError.h"
#include "utils/UserDefaults.h"

namespace {

using orv::ReportExporter;
using orv::ReportWindowController;
using Format = ReportExporter::Format;

// Flattens each signal into one string, name then cadence then demo, so a test can compare a whole
// list at once: an opened monthly report becomes "Report.opened monthly false". A parameter that
// is absent leaves an empty piece between the spaces, and the optional number is dropped.
class RecordingSink : public orv::UsageSignalSink {
public:
    void configure(const QString&, const QString&) override {}
    void send(const QString& name, const QMap<QString, QString>& parameters, std::optional<double>) override {
        sent.append(name + u' ' + parameters.value(QStringLiteral("cadence")) + u' ' +
                    parameters.value(QStringLiteral("demo")));
    }
    QStringList sent;
};

// A report long enough for several pages: sections of text, lists and a table.
QString longReport() {
    QString markdown =
        QStringLiteral("# Fixture App: February 2024\n\nDownloads held steady through the month.\n\n");
    // The phrase "Page views rose" stands once in each section, so the PDF test can expect it
    // exactly 14 times; a line repeated or lost at a page break would change that count.
    for (int section = 1; section <= 14; ++section) {
        markdown += QStringLiteral("## Section %1\n\n").arg(section);
        markdown += QStringLiteral(
            "Page views rose while conversion stayed flat; the week after the update "
            "brought the most first-time downloads of the year so far.\n\n");
        markdown += QStringLiteral("- Impressions: 12,400\n- Page views: 3,100\n\n");
        markdown += QStringLiteral(
            "| Metric | This month | Last month |\n|---|---:|---:|\n| Downloads | 1,234 | "
            "1,180 |\n| Proceeds | $420.50 | $398.10 |\n\n");
    }
    // A unique closing line lets the PDF test tell that the end of the text was printed too.
    return markdown + QStringLiteral("The last line of the report.\n");
}

// The long report with an "At a Glance" block right after its title.
QString reportWithHighlights() {
    orv::ReportHighlights highlights;
    highlights.currency = QStringLiteral("USD");
    highlights.priorLabel = QStringLiteral("January 2024");
    highlights.cadence = orv::ReportCadence::monthly;
    orv::ReportHighlights::Item downloads;
    downloads.value = 1234;
    downloads.prior = 1100;
    highlights.items = {downloads};
    QString markdown = longReport();
    // indexOf finds the newline that ends the title, and one past it is the start of the next
    // line, so the fenced block lands between the title and the first paragraph. With no newline,
    // -1 + 1 would put it at the very front.
    markdown.insert(markdown.indexOf(u'\n') + 1,
                    QStringLiteral("\n```orvenna-highlights\n") +
                        QString::fromUtf8(orv::json::writeDocument(highlights.toJson(), false)) +
                        QStringLiteral("\n```\n"));
    return markdown;
}

// The first picture or reserved space of a document: true when it is drawn as a picture.
std::optional<bool> firstObjectIsPicture(QTextDocument& document) {
    // There are three outcomes: true for an image, false for another inline object, and nullopt
    // when the text holds neither. A caller that compares with false therefore also fails on a
    // document with no object at all. The image test must come first, because an image also has an
    // object type and would otherwise count as reserved space.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) return true;
            if (format.objectType() != QTextFormat::NoObject) return false;
        }
    return std::nullopt;
}

// Returns what the program printed, or an empty string when it can't be started, takes longer than
// 30 seconds or exits with a non-zero code. A program that prints nothing on success looks the
// same, so a caller expecting a file has to check the file.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each test gets its own directories, stores and analytics, but the window controller is reached
// through static calls and its environment outlives a test. The constructor therefore installs
// pointers to the fixture's members and the destructor takes them away again.
class ReportWindowTest : public ::testing::Test {
protected:
    ReportWindowTest() {
        reports.setWriter(true, nullptr);
        // The data store and the report store are given the same directory, so both work on one
        // set of files.
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
        orv::Analytics::Environment environment;
        environment.sink = &sink;
        environment.defaults = &defaults;
        analytics = std::make_unique<orv::Analytics>(*store, center, environment);
        analytics->configure();
        ReportWindowController::Environment windows;
        windows.reports = &reports;
        windows.analytics = analytics.get();
        windows.defaults = &defaults;
        // Alerts are recorded instead of shown, the message and its explanation joined by one
        // space, so no test has to dismiss a box.
        windows.alert = [this](const QString& message, const QString& informative) {
            alerts << message + u' ' + informative;
        };
        ReportWindowController::setEnvironment(windows);
        app.id = QStringLiteral("1234");
        // The slash is deliberate input: the window title keeps "Fixture/App", while the suggested
        // document name has to become "Fixture-App" because a file name can't contain a slash.
        app.name = QStringLiteral("Fixture/App");
        insight.rawKind = QStringLiteral("monthlyReport");
        insight.day = QStringLiteral("2024-02-29");
    }
    ~ReportWindowTest() override {
        // A test may end with its window still open. The window is deleted here, before the
        // members are destroyed, because the environment it was built with points at the report
        // store, defaults and analytics. If the test closed it, the lookup gives null and nothing
        // is deleted.
        if (ReportWindowController* open = ReportWindowController::controller({app.id, insight.id()}))
            delete open->window();
        ReportWindowController::setEnvironment({});
    }

    // Shows the fixture's report and looks its controller up by app and insight id. The result is
    // null when no window came up, and it is the existing controller when the report was already
    // open.
    ReportWindowController* open() {
        ReportWindowController::show(insight, app);
        return ReportWindowController::controller({app.id, insight.id()});
    }

    // Members are built in this order and destroyed in reverse. The directory comes first because
    // the defaults and the report store take their paths from it, and the sink stands before the
    // analytics that hold a pointer to it.
    orvtest::TempDir data;
    orvtest::TempDir out;
    orv::NotificationCenter center;
    qsw::UserDefaults defaults{data.file("defaults.json")};
    orv::ReportStore reports{orv::DataPaths(data.path())};
    std::unique_ptr<orv::DataStore> store;
    RecordingSink sink;
    std::unique_ptr<orv::Analytics> analytics;
    QStringList alerts;
    orv::TrackedApp app;
    orv::Insight insight;
};

TEST_F(ReportWindowTest, OneWindowPerReportAndAnAlertForOneThatIsGone) {
    // Nothing has been written yet, so this is a report whose file is missing: an alert is
    // expected and no window.
    ReportWindowController::show(insight, app);
    EXPECT_EQ(ReportWindowController::openCount(), 0);
    EXPECT_EQ(
        alerts,
        QStringList{QStringLiteral(
            "That report is no longer available. Its file couldn’t be found. It may have been removed.")});

    ASSERT_TRUE(reports.write(longReport(), insight.id(), app.id));
    ReportWindowController* window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->window()->windowTitle(),
              QStringLiteral("Fixture/App — Monthly Report — February 2024"));
    EXPECT_EQ(window->titles().documentName, QStringLiteral("Fixture-App Monthly Report 2024-02-29"));
    EXPECT_TRUE(window->textView()->toPlainText().contains(QStringLiteral("Downloads held steady")));
    EXPECT_TRUE(window->textView()->isReadOnly());
    EXPECT_EQ(window->saveAction()->toolTip(),
              QStringLiteral("Save this report as PDF, Markdown, or plain text"));

    // A second opening brings the same window forward; the file is read once, when it was built.
    ASSERT_TRUE(reports.write(QStringLiteral("# Changed\n"), insight.id(), app.id));
    // The file now says "# Changed", so finding the old text below proves that the window didn't
    // read it again.
    EXPECT_EQ(open(), window);
    EXPECT_EQ(ReportWindowController::openCount(), 1);
    EXPECT_TRUE(window->markdown().contains(QStringLiteral("Downloads held steady")));
    // Three signals for three calls to show: the one that ended in an alert, the one that built
    // the window and the one that brought it forward.
    EXPECT_EQ(sink.sent, QStringList(3, QStringLiteral("Report.opened monthly false")));

    // Too narrow a window keeps 320 pixels of text.
    window->window()->show();
    // The window's own minimum is lowered first; otherwise Qt could hold the resize above 200
    // pixels and the text would never be squeezed below its 320.
    window->window()->setMinimumSize(100, 100);
    window->window()->resize(200, 400);
    orvtest::drainEvents();
    EXPECT_GE(window->textView()->textWidth(), ReportWindowController::minimumTextWidth);

    // Escape closes it, as the other windows of its kind.
    window->window()->activateWindow();
    // Qt delivers shortcuts in the active window, so the key is sent after activation has been
    // confirmed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    QTest::keyClick(window->window(), Qt::Key_Escape);
    orvtest::drainEvents();
    EXPECT_EQ(ReportWindowController::openCount(), 0);
}

// The report window is 1060 by 860, taller than this screen: it opens cut to the screen's available
// area, its frame included, and a frame saved running over the screen's top comes back inside it.
TEST_F(ReportWindowTest, TheWindowOpensWithItsFrameInsideTheScreen) {
    ASSERT_TRUE(reports.write(longReport(), insight.id(), app.id));
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };
    // Opens the report and waits until the window is on screen, since the frame's size isn't known
    // before that. EXPECT is used because ASSERT returns without a value and can't stand in a
    // lambda that returns one.
    const auto shownFrame = [&] {
        ReportWindowController* window = open();
        window->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        orvtest::drainEvents();
        return window;
    };
    ReportWindowController* window = shownFrame();
    const QRect area = window->window()->screen()->availableGeometry();
    // This is a precondition of the test: on a screen at least as tall as the window's normal
    // height nothing would have to be cut, and the checks below would prove nothing.
    ASSERT_LT(area.height(), ReportWindowController::height);
    EXPECT_TRUE(area.contains(window->window()->frameGeometry())) << text(window->window()->frameGeometry());

    // setGeometry places the area inside the frame, so the title bar lies even higher than -10.
    // The height exceeds the available area by 200, while the width of 700 is left to come back
    // unchanged.
    window->window()->setGeometry(QRect(40, -10, 700, area.height() + 200));
    window->window()->close();
    orvtest::drainEvents();
    // The window has to be gone; otherwise the next opening would bring the same one forward and
    // the saved frame wouldn't be put to use.
    ASSERT_EQ(ReportWindowController::openCount(), 0);
    window = shownFrame();
    EXPECT_TRUE(area.contains(window->window()->frameGeometry())) << text(window->window()->frameGeometry());
    // A width of 700 shows that the saved frame was restored and then fitted, not replaced by the
    // normal size of 1060.
    EXPECT_EQ(window->window()->width(), 700);
}

// The app's icon arrives after the window opened (the first run, an icon still being fetched): the
// "At a Glance" banner is drawn again with it, and an icon of another app changes nothing.
TEST_F(ReportWindowTest, TheBannerTakesTheAppsIconWhenItArrives) {
    // The icon starts out null and is captured by reference, so assigning it later changes what
    // appIcon returns without a new environment.
    QImage icon;
    std::function<void(const QString&)> iconChanged;
    ReportWindowController::Environment windows;
    windows.reports = &reports;
    windows.analytics = analytics.get();
    windows.defaults = &defaults;
    windows.appIcon = [&](const orv::TrackedApp&) { return icon; };
    windows.watchIcons = [&](QObject*, std::function<void(const QString&)> changed) {
        iconChanged = changed;
    };
    ReportWindowController::setEnvironment(windows);
    ASSERT_TRUE(reports.write(reportWithHighlights(), insight.id(), app.id));
    ReportWindowController* window = open();
    ASSERT_TRUE(window);
    // The window must have handed over its callback by now; the test calls it below in place of a
    // real icon fetch.
    ASSERT_TRUE(iconChanged);
    window->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    orvtest::drainEvents();
    // The banner is the document's first picture.
    const auto banner = [&] {
        // Takes the name of the first image in the text and asks the document for the picture
        // stored under it. The result is a null image when the text has none, which the check on
        // the placeholder catches.
        QTextDocument& document = *window->textView()->document();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
                    return document
                        .resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                        .value<QImage>();
        return QImage();
    };
    const QImage placeholder = banner();
    ASSERT_FALSE(placeholder.isNull());

    // The new icon is in place before either notification. If the call for another app caused a
    // redraw, the banner would already change there, so an equal picture proves that the id is
    // compared.
    icon = QImage(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(220, 30, 40));
    iconChanged(QStringLiteral("another app"));
    orvtest::drainEvents();
    EXPECT_EQ(banner(), placeholder);
    iconChanged(app.id);
    orvtest::drainEvents();
    EXPECT_NE(banner(), placeholder) << "drawn again with the icon";
}

TEST_F(ReportWindowTest, WithAChatActionTheAtAGlanceBlockIsLiveOverItsSpace) {
    ASSERT_TRUE(reports.write(reportWithHighlights(), insight.id(), app.id));
    int chats = 0;
    int laterChats = 0;
    // The action opens the report again with another action, as the Insights tab does: the block
    // whose button was pressed is replaced while its click is under way.
    const std::function<void()> later = [&] { ++laterChats; };
    // Showing the report again from inside its own chat action replaces the action while the
    // button's click is still being handled. The separate counters tell which of the two actions a
    // press reached.
    ReportWindowController::show(insight, app, [&] {
        ++chats;
        ReportWindowController::show(insight, app, later);
    });
    ReportWindowController* window = ReportWindowController::controller({app.id, insight.id()});
    ASSERT_TRUE(window);
    window->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    orvtest::drainEvents();
    orv::MarkdownPageView* text = window->textView();
    // With a chat action the text holds a reserved space, not a picture, and the widget is laid
    // over it.
    EXPECT_EQ(firstObjectIsPicture(*text->document()), false);
    // QPointer turns null when the view is deleted, which is how the test later sees that the old
    // block is gone.
    QPointer<orv::ReportHighlightsView> live = window->highlightsView();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->parentWidget(), text->viewport());
    EXPECT_TRUE(live->isVisible());
    EXPECT_NEAR(live->width(), text->textWidth(), 1);
    // It lies over the space the text keeps for it: below nothing, above the first section.
    const auto textTop = [&](const QString& words) {
        QTextCursor found = text->document()->find(words);
        return text->cursorRect(found).top();
    };
    EXPECT_GT(textTop(QStringLiteral("Section 1")), live->geometry().bottom());
    EXPECT_LT(live->geometry().top(), textTop(QStringLiteral("Downloads held steady")));
    const int top = live->y();
    text->verticalScrollBar()->setValue(120);
    // The block has to move with the text: a block at 50 would be at -70 after scrolling down by
    // 120.
    EXPECT_EQ(live->y(), top - 120);
    text->verticalScrollBar()->setValue(0);

    // The button works by mouse and from the keyboard.
    ASSERT_TRUE(live->chatButton());
    EXPECT_EQ(live->chatButton()->text(), QStringLiteral("Chat About This"));
    text->setFocus();
    // Tab from the text must reach the button, so that the block can be used without a mouse.
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), live->chatButton());
    QTest::keyClick(live->chatButton(), Qt::Key_Space);
    EXPECT_EQ(chats, 1);
    orvtest::drainEvents();
    // Objects given to deleteLater are not necessarily destroyed by ordinary event processing at
    // this level, so the deferred deletions are sent explicitly before the old block is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(live);
    live = window->highlightsView();
    ASSERT_TRUE(live);
    // The replacement block must carry the second action: laterChats rises to 1 while chats stays
    // at 1.
    QTest::mouseClick(live->chatButton(), Qt::LeftButton);
    EXPECT_EQ(laterChats, 1);
    EXPECT_EQ(chats, 1);

    // A narrower window lays the block out at the new width.
    window->window()->resize(760, 700);
    orvtest::drainEvents();
    // The view is fetched again because a new layout may have replaced it.
    live = window->highlightsView();
    ASSERT_TRUE(live);
    EXPECT_NEAR(live->width(), text->textWidth(), 1);

    // Opened again without a chat action, the block is a picture in the text.
    ReportWindowController::show(insight, app);
    orvtest::drainEvents();
    EXPECT_FALSE(window->highlightsView());
    EXPECT_EQ(firstObjectIsPicture(*text->document()), true);
    EXPECT_EQ(ReportWindowController::openCount(), 1);
}

// A saved report is the user's document in every format: the mode the umask leaves of 0666.
TEST_F(ReportWindowTest, SavedReportsTakeTheModeTheUmaskGives) {
    ASSERT_TRUE(reports.write(longReport(), insight.id(), app.id));
    ReportWindowController* window = open();
    ASSERT_TRUE(window);
    const std::shared_ptr<QTextDocument> pdfText = window->pdfText();
    // The modes follow from 0666 without the mask's bits: 0666 & ~022 is 0644, and 0666 & ~077 is
    // 0600.
    for (const auto& [mask, mode] : {std::pair{022, 0644}, std::pair{077, 0600}})
        for (Format format : {Format::pdf, Format::markdown, Format::plainText}) {
            // The umask belongs to the whole process and counts at the moment a file is created,
            // so it is set before the write and held for one round of the loop.
            const orvtest::ScopedUmask scoped{mode_t(mask)};
            // The mask is printed in octal and padded to three digits, as in "report-022.pdf".
            // Separate names make each write create a new file instead of meeting one that already
            // has a mode.
            const QString path = out.file(QStringLiteral("report-%1.").arg(mask, 3, 8, QChar('0')) +
                                          ReportExporter::extension(format));
            ReportExporter::write(format, path, window->markdown(), *pdfText, window->plainText());
            EXPECT_EQ(orvtest::modeOf(qPrintable(path)), mode)
                << "umask " << std::oct << mask << " " << qPrintable(path);
        }
}

TEST_F(ReportWindowTest, SavesAsPDFMarkdownAndPlainText) {
    ASSERT_TRUE(reports.write(longReport(), insight.id(), app.id));
    ReportWindowController* window = open();
    ASSERT_TRUE(window);
    const std::shared_ptr<QTextDocument> pdfText = window->pdfText();
    const QString plain = window->plainText();
    for (Format format : {Format::pdf, Format::markdown, Format::plainText})
        ReportExporter::write(format, out.file("report." + ReportExporter::extension(format)),
                              window->markdown(), *pdfText, plain);

    // Markdown is saved byte for byte as it was written, while the plain text keeps the words of
    // the headings and loses their "## " marks.
    EXPECT_EQ(orvtest::readFile(out.file("report.md")), longReport().toUtf8());
    EXPECT_EQ(orvtest::readFile(out.file("report.txt")), plain.toUtf8());
    EXPECT_TRUE(plain.contains(QStringLiteral("Section 14")));
    EXPECT_FALSE(plain.contains(QStringLiteral("## ")));

    const QString pdf = out.file("report.pdf");
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo could not read the PDF";
    // Without a match the captured text is empty and converts to 0, so output in an unexpected
    // form fails the page check instead of passing.
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    EXPECT_GE(pages, 2);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << qPrintable(info);
    const double pageWidth = size.captured(1).toDouble();
    const double pageHeight = size.captured(2).toDouble();
    const orv::ReportExporter::PrintLayout layout = ReportExporter::printInfo();
    EXPECT_NEAR(pageWidth, layout.pageSize.size(QPageSize::Point).width(), 1);

    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Fixture App: February 2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("The last line of the report.")));
    // Every word lies inside the 54-point margins, and no line is printed twice at a page's end.
    EXPECT_EQ(text.count(QStringLiteral("Page views rose")), 14);
    // With -bbox, pdftotext lists each word with its box in points, measured from the page's top
    // left corner, the same unit as the margins.
    const QString boxes =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re"));
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++words;
        // One point of tolerance allows for rounding. On a page 612 points wide, words may run
        // from 53 to 559.
        EXPECT_GE(m.captured(1).toDouble(), 54 - 1);
        EXPECT_LE(m.captured(3).toDouble(), pageWidth - 54 + 1);
        EXPECT_GE(m.captured(2).toDouble(), 54 - 1);
        EXPECT_LE(m.captured(4).toDouble(), pageHeight - 54 + 1);
    }
    // If the pattern matched nothing, the loop would check no word and pass, so a minimum number
    // of words is required.
    EXPECT_GT(words, 100);

    // Light colours, also when the application is dark: dark text on a white page.
    const QString picture = out.file("page");
    // The result of run is ignored because pdftoppm writes its picture to a file; a failure shows
    // as a null image below. With -singlefile the name is "page.png", without a page number.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                     QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, picture});
    const QImage page(picture + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // At 40 dots per inch the 54-point margin is 30 pixels wide, so pixel (3, 3) is bare paper.
    EXPECT_EQ(page.pixelColor(3, 3), QColor(Qt::white));
    int darkest = 255;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) darkest = std::min(darkest, qGray(page.pixel(x, y)));
    // At this low resolution thin strokes blend with the white around them, so the darkest pixel
    // needs to be below 90 rather than fully black.
    EXPECT_LT(darkest, 90);
}

TEST_F(ReportWindowTest, TheDialogKeepsTheNameInStepWithTheFormat) {
    ASSERT_TRUE(reports.write(longReport(), insight.id(), app.id));
    ReportWindowController* window = open();
    ASSERT_TRUE(window);
    QFileDialog* dialog = window->saveDocument();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(out.path());
    // These are the object names inside Qt's own dialog; the pointers are checked together because
    // a native chooser would have no such children.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(name && formats);
    EXPECT_EQ(name->text(), QStringLiteral("Fixture-App Monthly Report 2024-02-29.pdf"));
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("PDF (*.pdf)"));
    // The desktop's chooser where there is one; this platform has none and gives Qt's own.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));

    // What choosing an item of the pop-up sends.
    const auto choose = [formats](int index) {
        formats->setCurrentIndex(index);
        Q_EMIT formats->activated(index);
        Q_EMIT formats->textActivated(formats->itemText(index));
    };
    // A name the user typed must survive a change of format: only the extension follows, from .pdf
    // to .md to .txt.
    name->setText(QStringLiteral("My notes.pdf"));
    choose(1);
    EXPECT_EQ(name->text(), QStringLiteral("My notes.md"));
    choose(2);
    EXPECT_EQ(name->text(), QStringLiteral("My notes.txt"));

    // accept is protected in QFileDialog but public in QDialog, so the call goes through the base
    // class and still reaches the dialog's own override.
    static_cast<QDialog*>(dialog)->accept();
    orvtest::drainEvents();
    EXPECT_EQ(orvtest::readFile(out.file("My notes.txt")), window->plainText().toUtf8());
}

// The desktop's chooser may hand back a typed name whose extension disagrees with the chosen format:
// the file's content follows its name, so a "notes.md" is never a PDF.
TEST(ReportExporterChosenFile, TheNameDecidesBeforeTheFilter) {
    struct Case {
        const char* path;
        QString filter;
        Format expected;
    };
    const QString pdf = ReportExporter::nameFilter(Format::pdf);
    const QString markdown = ReportExporter::nameFilter(Format::markdown);
    // A known extension wins in either letter case, so "notes.TXT" is plain text under the PDF
    // filter. An unknown one such as ".doc", or none, leaves the choice to the filter, and with an
    // empty filter the last argument decides.
    for (const Case& c :
         {Case{"/tmp/notes.md", pdf, Format::markdown}, Case{"/tmp/notes.TXT", pdf, Format::plainText},
          Case{"/tmp/notes.pdf", markdown, Format::pdf}, Case{"/tmp/notes", markdown, Format::markdown},
          Case{"/tmp/notes.doc", markdown, Format::markdown}, Case{"/tmp/notes", QString(), Format::pdf}})
        EXPECT_EQ(ReportExporter::formatOfChosenFile(QString::fromUtf8(c.path), c.filter, Format::pdf),
                  c.expected)
            << c.path;
}

TEST_F(ReportWindowTest, AFailedSaveLeavesNoFileAndSaysSo) {
    ASSERT_TRUE(reports.write(longReport(), insight.id(), app.id));
    ReportWindowController* window = open();
    ASSERT_TRUE(window);
    const std::shared_ptr<QTextDocument> pdfText = window->pdfText();

    // A folder this user may not write to (root writes anywhere: then a full disk stands in).
    orvtest::SmallFileSystem disk(64);
    QString folder = out.file("locked");
    if (::geteuid() == 0) {
        ORV_REQUIRE_SMALL_FILE_SYSTEM(disk);
        ASSERT_TRUE(disk.fill());
        folder = disk.path();
    } else {
        ASSERT_TRUE(QDir().mkpath(folder));
        // Read and execute without write lets the folder be listed and entered, while no file can
        // be created in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    // The listing is compared with this one rather than with an empty list, since a filled disk
    // may already hold entries. Hidden files are included so that a temporary file left behind
    // under a dotted name is noticed.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (Format format : {Format::pdf, Format::markdown, Format::plainText}) {
        const QString target = folder + QStringLiteral("/report.") + ReportExporter::extension(format);
        EXPECT_THROW(ReportExporter::write(format, target, longReport(), *pdfText, std::nullopt),
                     qsw::FileWriteError);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // Through the dialog, the failure is an alert on the report window.
    QFileDialog* dialog = window->saveDocument();
    // A full path sets both the folder and the name, so the dialog's save goes to the place that
    // can't take the file.
    dialog->selectFile(folder + QStringLiteral("/report.pdf"));
    static_cast<QDialog*>(dialog)->accept();
    orvtest::drainEvents();
    // The search runs among the window's children, so an alert without this window as its parent
    // wouldn't be found.
    QMessageBox* alert = window->window()->findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Couldn’t save the report."));
    // The explanation is checked only for being there, because its cause differs between a locked
    // folder and a full disk.
    EXPECT_FALSE(alert->informativeText().isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    alert->close();
    // Write permission is given back only in the case where it was taken; for root the folder is
    // the small disk, whose mode was left alone.
    if (::geteuid() != 0)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
