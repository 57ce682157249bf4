/*
 * Checks the upload of screenshots from a folder, from single rules and label texts up to the
 * sheet inside the Listing tab. The text tests work on plan rows built by hand; the sheet tests
 * show widgets over a ScreenshotUploadModel whose reading, scanning and sending are the fakes in
 * Fixture. Scans and sends wait on atomic flags off the main thread, so a test can hold the model
 * in one phase, look at the sheet and then let it go on. Models and views catch up on later turns
 * of the event loop, which is why checks follow a wait. A Fixture must outlive its models.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <atomic>

#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "app/Services/Screenshots/ScreenshotPreviewLoader.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Screenshots/ScreenshotPreviewController.h"
#include "app/Views/Common/SetupSheet.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "app/Views/Listing/ListingUploadBox.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Screenshots/ScreenshotPreviewDialog.h"
#include "app/Views/Screenshots/ScreenshotReviewList.h"
#include "app/Views/Screenshots/ScreenshotThumbnailCell.h"
#include "app/Views/Screenshots/ScreenshotUploadView.h"
#include "app/Views/Screenshots/ThumbnailSelection.h"
#include "support/ListingBuilders.h"
#include "support/ListingWorld.h"
#include "support/TestSupport.h"
#include "utils/WorkerSynchronizer.h"

using namespace orv;
using namespace orvtest;

namespace {

using Row = ScreenshotUploadPlan::Row;
using Unplaced = ScreenshotUploadPlan::Unplaced;

// A scanned file as the plan sees it. The default size, 1290×2796, is counted as APP_IPHONE_67 in
// these tests; the path under /tmp is only a string, and no such file is made.
ScreenshotFile file(const QString& path, const QString& checksum = {}, qint64 width = 1290,
                    qint64 height = 2796) {
    ScreenshotFile f;
    f.relativePath = path;
    f.pixelWidth = width;
    f.pixelHeight = height;
    f.checksum = checksum;
    f.uploadPath = "/tmp/" + path;
    return f;
}

// A screenshot that is already delivered to App Store Connect. Its checksum is what the plan
// compares with the files in the folder.
ListingScreenshot current(const QString& checksum) {
    ListingScreenshot shot;
    shot.id = "id-" + checksum;
    shot.checksum = checksum;
    shot.deliveryState = "COMPLETE";
    return shot;
}

}  // namespace

// The click rule: Ctrl toggles and wins over Shift; Shift ranges from the anchor, or acts as a plain
// click without a shown anchor; only a plain click counted twice or more asks for a preview.
TEST(ThumbnailSelection, ClickRule) {
    const QStringList shown{"a", "b", "c", "d", "e"};
    // One click and what must hold after it: whether a preview is asked for, the selected ids and
    // the anchor.
    struct Click {
        QString id;
        Qt::KeyboardModifiers modifiers;
        int count;
        bool preview;
        QSet<QString> ids;
        std::optional<QString> anchor;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // The rows are one sequence, each starting from the state the row before it left. Shift moves
    // the range but not the anchor: from "c", a Shift click on "e" selects c to e and one on "a"
    // selects a to c. Ctrl moves the anchor even when it takes the image out of the selection, as
    // with the second click on "b".
    const QList<Click> clicks{
        {"c", shift, 1, false, {"c"}, "c"},  // Shift without an anchor: a plain click
        {"e", shift, 1, false, {"c", "d", "e"}, "c"},
        {"a", shift, 2, false, {"a", "b", "c"}, "c"},    // Shift never previews
        {"c", shift, 1, false, {"c"}, "c"},              // on the anchor itself
        {"b", ctrl | shift, 1, false, {"b", "c"}, "b"},  // Ctrl wins
        {"b", ctrl, 2, false, {"c"}, "b"},
        {"c", ctrl, 1, false, {}, "c"},  // the only one: nothing left
        {"d", none, 1, false, {"d"}, "d"},
        {"d", none, 2, true, {"d"}, "d"},
        {"d", none, 3, true, {"d"}, "d"},
    };
    ThumbnailSelection selection;
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.id.toStdString() + " " + std::to_string(click.modifiers.toInt()));
        EXPECT_EQ(selection.click(click.id, shown, click.modifiers, click.count), click.preview);
        EXPECT_EQ(selection.ids, click.ids);
        EXPECT_EQ(selection.anchor, click.anchor);
    }
    // An anchor no longer shown: Shift acts as a plain click.
    selection.prune({"x", "y"});
    // Pruning to the images "x" and "y" empties the selection but leaves the anchor on "d", so the
    // anchor may name an image that is not shown and has to be looked up before a range is made
    // from it.
    EXPECT_TRUE(selection.ids.isEmpty());
    EXPECT_EQ(selection.anchor, "d");
    selection.click("y", {"x", "y"}, shift, 1);
    EXPECT_EQ(selection.ids, QSet<QString>{"y"});
    EXPECT_EQ(selection.anchor, "y");
}

TEST(ScreenshotReviewList, PlanStatusTexts) {
    // Five files and nothing on the version yet, so all of them are new. The other rows are copies
    // of this one with only the differing parts replaced.
    Row fresh;
    fresh.locale = "en-US";
    fresh.files = {file("1.png", "a"), file("2.png", "b"), file("3.png", "c"), file("4.png", "d"),
                   file("5.png", "e")};
    // The files a, b, x, y against A, b, c, d on the version. Checksums are compared without
    // regard to case, so "a" matches "A" and only x and y are new: "Will replace 4 (2 new)". An
    // exact comparison would count three.
    Row replace = fresh;
    replace.files = {file("1.png", "a"), file("2.png", "b"), file("3.png", "x"), file("4.png", "y")};
    replace.current = {current("A"), current("b"), current("c"), current("d")};
    // The same four checksums in reverse order: there is nothing to send, only an order to change,
    // so no new ones are mentioned.
    Row reorder = fresh;
    reorder.files = {file("1.png", "d"), file("2.png", "c"), file("3.png", "b"), file("4.png", "a")};
    reorder.current = {current("a"), current("b"), current("c"), current("d")};
    // Keeps the reversed files but is marked as up to date, which shows that the marked status
    // decides and the files are not compared again for the text.
    Row same = reorder;
    same.status = Row::Simple::upToDate;
    Row missing = fresh;
    missing.status = Row::Simple::notOnVersion;
    Row tooMany = fresh;
    tooMany.status = Row::Simple::tooMany;
    Row twice = fresh;
    twice.status = Row::DuplicatePositions{{3}};
    Row repeated = fresh;
    repeated.status = Row::DuplicatePositions{{3, 5}};
    using Status = ScreenshotReviewList::Status;
    // The middle value tells whether the version's screenshots have been read. Until then a row
    // that depends on the comparison says "Checking…", even one marked as up to date, while a
    // language missing from the version is reported without waiting for the read. The last value
    // of a status marks it as a problem.
    const QList<std::tuple<Row, bool, Status>> cases{
        {fresh, true, {"5 new", false}},
        {replace, true, {"Will replace 4 (2 new)", false}},
        {reorder, true, {"Will reorder 4", false}},
        {same, true, {"Up to date", false}},
        {fresh, false, {"Checking…", false}},
        {same, false, {"Checking…", false}},
        {missing, false, {"Not on this version", true}},
        {tooMany, true, {"More than 10 images", true}},
        {twice, true, {"Two images numbered 3", true}},
        {repeated, true, {"Repeated numbers: 3, 5", true}},
    };
    for (const auto& [row, read, status] : cases)
        EXPECT_EQ(ScreenshotReviewList::planStatusText(row, read), status) << status.text.toStdString();
    // No upload state is given here, so the help comes from the plan alone, and only a row with a
    // problem that can be explained has one.
    EXPECT_EQ(ScreenshotReviewList::rowHelpText(missing, std::nullopt),
              "Add this language with New Language… first.");
    EXPECT_EQ(ScreenshotReviewList::rowHelpText(fresh, std::nullopt), "");
}

TEST(ScreenshotReviewList, RowStateTexts) {
    using RowState = ScreenshotUploadModel::RowState;
    using Status = ScreenshotReviewList::Status;
    ScreenshotSyncOutcome clean;
    clean.sent = 2;
    // Carries both an error and a rejected image, to see which of the two the status and the help
    // name.
    ScreenshotSyncOutcome failed = ScreenshotSyncOutcome::failed("HTTP status 503");
    failed.rejected = {{"01.png", "Too dark."}};
    // Rejected and stopped at once: the status counts the rejected images, since that says more
    // than that the run stopped partway.
    ScreenshotSyncOutcome rejected = clean;
    rejected.rejected = {{"01.png", "Too dark."}, {"02.png", "Apple couldn’t process it."}};
    rejected.stopped = true;
    ScreenshotSyncOutcome stopped = clean;
    stopped.stopped = true;
    ScreenshotSyncOutcome processing = clean;
    processing.stillProcessing = 1;
    // The first number of `sending` is how many are done, so the text names the next one: 0 of 4
    // reads "Sending 1 of 4…". With all 4 done it stays at 4 and does not go on to 5. Among the
    // finished ones an error outranks rejections, those outrank a stop, and images still being
    // processed are not a problem.
    const QList<std::pair<RowState, Status>> cases{
        {RowState::sending(0, 4), {"Sending 1 of 4…", false}},
        {RowState::sending(4, 4), {"Sending 4 of 4…", false}},
        {RowState::waiting(), {"Waiting", false}},
        {RowState::preparing(), {"Getting ready…", false}},
        {RowState::processing(), {"Apple is processing…", false}},
        {RowState::skipped(), {"Not sent", true}},
        {RowState::finished(failed), {"Didn’t finish", true}},
        {RowState::finished(rejected), {"2 rejected by Apple", true}},
        {RowState::finished(stopped), {"Stopped partway", true}},
        {RowState::finished(processing), {"Apple is still processing", false}},
        {RowState::finished(clean), {"Done", false}},
    };
    for (const auto& [state, status] : cases)
        EXPECT_EQ(ScreenshotReviewList::rowStateText(state), status) << status.text.toStdString();
    Row row;
    row.locale = "de-DE";
    row.status = Row::Simple::notOnVersion;
    // The help of a failed row has the error on its first line and then one line for each rejected
    // image. It takes the place of the plan's advice about the missing language.
    EXPECT_EQ(ScreenshotReviewList::rowHelpText(row, RowState::finished(failed)),
              "HTTP status 503\n01.png: Too dark.");
    // A row that finished without trouble has no help, even though the plan still marks its
    // language as missing. A row that is only waiting, below, falls back on the plan's help.
    EXPECT_EQ(ScreenshotReviewList::rowHelpText(row, RowState::finished(clean)), "");
    EXPECT_EQ(ScreenshotReviewList::rowHelpText(row, RowState::waiting()),
              "Add this language with New Language… first.");
}

TEST(ScreenshotReviewList, ReasonAndCountTexts) {
    // A reason is either one of the simple ones or carries the values its text needs: the unknown
    // code, or the pixel size that fits no slot. The platform decides how that last text ends,
    // "iPhone & iPad" here and "Mac" below.
    const QList<std::pair<Unplaced::Reason, QString>> reasons{
        {Unplaced::UnknownLanguage{"xx"}, "“xx” isn’t an App Store language"},
        {Unplaced::NoSlot{1000, 1000}, "1000×1000 isn’t a screenshot size for iPhone & iPad"},
        {Unplaced::Simple::unreadable, "Couldn’t be read"},
        {Unplaced::Simple::unsupportedFormat, "Save it as PNG or JPEG"},
        {Unplaced::Simple::noLanguage, "No language in its name or folder"},
    };
    for (const auto& [reason, text] : reasons)
        EXPECT_EQ(ScreenshotReviewList::unplacedReasonText(reason, "IOS"), text);
    EXPECT_EQ(ScreenshotReviewList::unplacedReasonText(Unplaced::NoSlot{800, 1280}, "MAC_OS"),
              "800×1280 isn’t a screenshot size for Mac");

    // A language code that fits two locales, with one image and no choice made yet. Once chosen,
    // the menu's title names both, since a code may be sent to more than one locale.
    ScreenshotUploadPlan::AmbiguousCode code{"en", {"en-GB", "en-US"}, 1, std::nullopt};
    EXPECT_EQ(ScreenshotReviewList::ambiguousLabel(code), "“en” (1 image)");
    EXPECT_EQ(ScreenshotReviewList::ambiguousMenuTitle(code), "Choose…");
    code.fileCount = 3;
    code.chosen = QStringList{"en-GB", "en-US"};
    EXPECT_EQ(ScreenshotReviewList::ambiguousLabel(code), "“en” (3 images)");
    EXPECT_EQ(ScreenshotReviewList::ambiguousMenuTitle(code),
              "English (United Kingdom), English (United States)");
    EXPECT_EQ(ScreenshotReviewList::unplacedTitle(1), "1 file won’t be uploaded");
    EXPECT_EQ(ScreenshotReviewList::unplacedTitle(2), "2 files won’t be uploaded");
    EXPECT_EQ(ScreenshotReviewList::languageDisplayName("de-DE"), "German (Germany)");
    // A code without a known name is shown as it is, so a row never has an empty title.
    EXPECT_EQ(ScreenshotReviewList::languageDisplayName("qq-ZZ-x"), "qq-ZZ-x");

    // Width follows the image's shape at a height of 96: 1242 / 2688 × 96 is 44.357. An image
    // without a height would mean dividing by zero, so it gets a fixed width of 44.16, which is
    // 0.46 of the same height.
    EXPECT_NEAR(ScreenshotThumbnailCell::cellWidth(file("a.png", {}, 1242, 2688)), 44.357, 0.001);
    EXPECT_DOUBLE_EQ(ScreenshotThumbnailCell::cellWidth(file("a.png", {}, 1242, 0)), 44.16);
    EXPECT_EQ(ScreenshotThumbnailCell::helpText(file("de/01.png"), true),
              "01.png\nAlready in App Store Connect");
}

namespace {

// The cell painted into an image at `ratio`.
QImage paintedCell(ScreenshotThumbnailCell& cell, qreal ratio) {
    // The image has the cell's size in device pixels. Setting its ratio lets the cell paint in its
    // own units, as it would on a screen with that scale.
    QImage image(cell.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the cell does not paint its corners, so the image
    // gets a known color first.
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, which would otherwise cover the white
    // that the corner check looks for.
    cell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

// A cell paints the same whether its picture was prepared on a worker or made when painted, and its
// cached border follows the selection.
TEST(ScreenshotThumbnailCell, PreparedAndCachedPicturesPaintTheSame) {
    QImage thumbnail(161, 349, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(QColor(40, 160, 220));
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when the cells take it.
    QPainter(&thumbnail).fillRect(20, 40, 120, 200, Qt::white);
    ScreenshotThumbnailCell prepared(file("en-US/01.png"), thumbnail, true);
    ScreenshotThumbnailCell painted(file("en-US/01.png"), thumbnail, true);
    for (const qreal ratio : {1.0, 2.0}) {
        // Pictures are kept for each ratio: the one made for 1.0 does not count for 2.0, so the
        // second turn starts without one again.
        EXPECT_FALSE(prepared.hasPicture(ratio));
        ScreenshotThumbnailCell::preparePictures({&prepared, &painted}, ratio);
        EXPECT_TRUE(prepared.hasPicture(ratio));
    }
    // Never prepared, so it has to make its picture while it paints; it is what the prepared cell
    // is compared with.
    ScreenshotThumbnailCell unprepared(file("en-US/01.png"), thumbnail, true);
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = paintedCell(prepared, ratio);
        EXPECT_EQ(image, paintedCell(unprepared, ratio)) << ratio;
        // The corners are cut and the picture fills the cell.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << ratio;
        // The white block starts at row 40 of 349, which is about 11 when scaled to a height of
        // 96, so row 10 in the middle still shows the blue above it. Space left at the top of the
        // cell would show white here.
        EXPECT_EQ(image.pixelColor(image.width() / 2, 10 * int(ratio)), QColor(40, 160, 220)) << ratio;

        prepared.setSelected(true);
        const QImage selected = paintedCell(prepared, ratio);
        EXPECT_NE(selected, image) << ratio;
        unprepared.setSelected(true);
        EXPECT_EQ(selected, paintedCell(unprepared, ratio)) << ratio;
        // Once deselected, the cell has to paint its first picture again. A cached border that
        // ignored the selection would fail either here or in the comparison above.
        prepared.setSelected(false);
        unprepared.setSelected(false);
        EXPECT_EQ(paintedCell(prepared, ratio), image) << ratio;
    }
    // Without a thumbnail the placeholder is drawn and nothing needs preparing.
    ScreenshotThumbnailCell empty(file("en-US/01.png"), QImage(), false);
    // A cell without a thumbnail counts as having its picture, so it is not waited for or
    // prepared.
    EXPECT_TRUE(empty.hasPicture(2));
    EXPECT_NE(paintedCell(empty, 2), paintedCell(unprepared, 2));
}

// Neither the preview's decoder nor a cell leaves its image work behind: once either is gone, none of
// the decodes or pictures it started still runs, one not begun by then never starting. (Work left to
// the pool met the application's teardown at a test program's exit.)
TEST(ScreenshotImageWork, EndsWithItsOwner) {
    qsw::WorkerSynchronizer workers;
    TempDir folder;
    // Random pixels hardly compress, so this makes a large file that takes time to decode. That
    // keeps work in progress when the loader is deleted right after it was started.
    QImage noise(2000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, QRandomGenerator::global()->generate());
    ASSERT_TRUE(noise.save(folder.file("noise.png"), "PNG", 100));

    // On the heap so that the test chooses the moment it is deleted; the cell below is made the
    // same way.
    auto* loader = new ScreenshotPreviewLoader;
    loader->load(0, folder.file("noise.png"));
    loader->load(1, folder.file("noise.png"));
    delete loader;
    // Checked straight after the delete with no waiting, so it holds only if the destructor itself
    // has seen its work off.
    EXPECT_EQ(workers.outstanding(), 0) << "a decode outlived its loader";

    auto* cell = new ScreenshotThumbnailCell(file("en-US/01.png"), noise, false);
    ScreenshotThumbnailCell::preparePictures({cell}, 1.0);
    // A second ratio asks for a second picture, so more than one piece of work belongs to the cell
    // when it goes.
    ScreenshotThumbnailCell::preparePictures({cell}, 3.0);
    delete cell;
    EXPECT_EQ(workers.outstanding(), 0) << "a picture outlived its cell";
}

namespace {

// A model over fakes: the read answers `current` (or throws when `readFails`), the scan returns
// `scanned` after `scanGate` opens, rows sync through `rowSync`.
struct Fixture {
    VersionScreenshots current;
    // Copied each time a read starts, like `current`, so a test can change it and the next read
    // sees the new value.
    bool readFails = false;
    ScreenshotUploadModel::ScanResult scanned;
    // Open unless a test closes it. It is atomic because the scan waits on it away from the main
    // thread while the test sets it.
    std::shared_ptr<std::atomic<bool>> scanGate = std::make_shared<std::atomic<bool>>(true);
    ScreenshotUploadModel::RowSync rowSync;
    QTemporaryDir work;

    // Each call makes a new model over the same fakes. The lambdas hold `this`, so the fixture has
    // to outlive the models it made, and `scanned` and `rowSync` have to be set before the load
    // and the upload that use them.
    std::shared_ptr<ScreenshotUploadModel> model() {
        ScreenshotUploadModel::Environment environment;
        environment.readCurrent = [this](const TrackedApp&, const QString&) {
            // The answer is copied here and the returned function works on the copies, so the read
            // never touches the fixture's members while the test changes them.
            const VersionScreenshots answer = current;
            const bool fails = readFails;
            return std::function<VersionScreenshots(const qsw::CancelToken&)>(
                [answer, fails](const qsw::CancelToken&) -> VersionScreenshots {
                    if (fails) throw std::runtime_error("HTTP status 401");
                    return answer;
                });
        };
        // The same sentence for every exception. The sheet must show this text and not the "HTTP
        // status 401" that was thrown.
        environment.errorMessage = [](const std::exception_ptr&, const QString&) {
            return QStringLiteral("The key was refused.");
        };
        environment.scan = [this](const QStringList&, const QString&) {
            while (!scanGate->load()) QThread::msleep(2);
            return scanned;
        };
        environment.makeSync = [this](const TrackedApp&) { return rowSync; };
        TrackedApp app;
        app.id = "123";
        app.name = "Tally";
        ScreenshotUploadModel::Version version{
            "IOS", "v21", QStringLiteral("2.1"), "en-US", {"en-US", "de-DE"}};
        return std::make_shared<ScreenshotUploadModel>(app, version, work.path() + "/w", environment);
    }
};

// A version with English and German and no screenshots yet, so each scanned file in these
// languages is new.
VersionScreenshots twoLocales() {
    VersionScreenshots v;
    v.localizationIDs = {{"en-US", "loc-en"}, {"de-DE", "loc-de"}};
    return v;
}

// One German and two English images of the same size. The checksums differ, so none counts as a
// copy of another.
ScreenshotUploadModel::ScanResult threeImages() {
    ScreenshotUploadModel::ScanResult result;
    result.files = {file("de/01.png", "d1"), file("en-US/01.png", "e1"), file("en-US/02.png", "e2")};
    return result;
}

}  // namespace

// The footer by phase: only "Cancel" while choosing and scanning; "Choose Another Folder…", "Cancel"
// and "Upload" (disabled until the read is done) while reviewing; progress, "Stop" and "Close" while
// uploading; "Done" once App Store Connect changed. Drops are refused while images are read.
TEST(ScreenshotUploadView, FooterAndDropsFollowThePhase) {
    Fixture fixture;
    fixture.current = twoLocales();
    fixture.scanned = threeImages();
    // Closed before the folder is loaded, so the scan can't be over before the test has looked at
    // the scanning phase.
    fixture.scanGate->store(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Reports that it is sending and then waits, which keeps the model uploading until `release`
    // is set. The flag is shared and captured by value, so it lives as long as a row may still
    // look at it.
    fixture.rowSync =
        [release](const ScreenshotUploadPlan::Row& row, const QString&, const std::function<bool()>&,
                  const std::function<void(const ScreenshotSyncStage&)>& onStage, const qsw::CancelToken&) {
            onStage({ScreenshotSyncStage::Kind::sending, 0, int(row.files.size())});
            while (!release->load()) QThread::msleep(2);
            ScreenshotSyncOutcome outcome;
            outcome.sent = int(row.files.size());
            // Says that App Store Connect was changed, which is what turns the footer's "Cancel"
            // into "Done" after the run.
            outcome.didChange = true;
            return outcome;
        };
    const auto model = fixture.model();
    ScreenshotUploadView view(model, QImage());
    // Takes the place of the desktop's folder dialog and answers at once with one folder, so the
    // test goes through the real button without a dialog that would wait for a person.
    view.chooseFolderPanel = [](QObject*, std::function<void(QStringList)> done) { done({"/tmp/shots"}); };
    view.resize(900, 640);
    view.show();
    EXPECT_EQ(view.header()->titleLabel()->text(), "Upload Screenshots");
    // The test doesn't ask for this read: showing the sheet starts it. "Upload" needs it, so it is
    // waited for before the phases are gone through.
    EXPECT_TRUE(waitUntil(
        [&] { return model->currentRead().kind == ScreenshotUploadModel::CurrentRead::Kind::read; }));
    // Lists the footer buttons shown at the moment. Events are processed first because the view
    // follows the model on a later turn, and isVisibleTo the view asks only whether a button was
    // hidden within the sheet.
    const auto footer = [&] {
        QApplication::processEvents();
        QStringList shown;
        for (QPushButton* b : {view.chooseAnotherButton(), view.cancelButton(), view.uploadButton(),
                               view.stopButton(), view.closeButton()})
            if (b->isVisibleTo(&view)) shown.append(b->text());
        return shown;
    };
    EXPECT_EQ(footer(), QStringList{"Cancel"});
    EXPECT_TRUE(view.chooseFolderButton()->isVisibleTo(&view));

    view.chooseFolderButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == ScreenshotUploadModel::Phase::scanning; }));
    EXPECT_EQ(footer(), QStringList{"Cancel"});
    EXPECT_FALSE(view.acceptDrop({QUrl::fromLocalFile("/tmp/other")}));

    fixture.scanGate->store(true);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == ScreenshotUploadModel::Phase::reviewing; }));
    EXPECT_EQ(footer(), (QStringList{"Choose Another Folder…", "Cancel", "Upload"}));
    EXPECT_TRUE(view.uploadButton()->isEnabled());
    EXPECT_TRUE(view.uploadButton()->isDefault());
    EXPECT_FALSE(view.footerText()->text().isEmpty());

    model->upload();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == ScreenshotUploadModel::Phase::uploading; }));
    EXPECT_EQ(footer(), (QStringList{"Stop", "Close"}));
    EXPECT_TRUE(view.progressBar()->isVisibleTo(&view));
    // A bar whose range is 0 to 0 shows only that something is going on, so a maximum of at least
    // 1 proves that it counts real steps.
    EXPECT_GE(view.progressBar()->maximum(), 1);
    EXPECT_FALSE(view.acceptDrop({QUrl::fromLocalFile("/tmp/other")}));
    // With a single display size the picker may be left out; where it is shown it must not change
    // the rows being sent.
    if (view.displaySizePicker()->isVisibleTo(&view)) {
        EXPECT_FALSE(view.displaySizePicker()->isEnabled());
    }

    release->store(true);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == ScreenshotUploadModel::Phase::reviewing; }));
    // The phase changes first and the footer follows, so this waits for the button instead of
    // checking it once.
    EXPECT_TRUE(waitUntil([&] { return footer().contains("Done"); }));
}

namespace {

// Reviewing three images of one display type with the read done.
std::shared_ptr<ScreenshotUploadModel> reviewing(Fixture& fixture) {
    // The fakes are filled before the model is made and loaded, so callers may set only what
    // differs, such as `rowSync`, before they call this.
    fixture.current = twoLocales();
    fixture.scanned = threeImages();
    auto model = fixture.model();
    EXPECT_TRUE(loadForReview(*model, "/tmp/shots"));
    return model;
}

}  // namespace

// The sheet is 900 wide and as tall as the window allows up to 640; a second sheet over the same
// window is refused while the first is open.
// The folder chooser opens in the pictures folder the desktop names, else ~/Pictures, and in the
// home folder where that is missing (a missing folder would open it in the working folder).
TEST(ScreenshotUploadView, FolderChooserStartsInAFolderThatIsThere) {
    orvtest::TempDir home;
    // Both variables point into the temporary folder, so the result does not depend on the
    // pictures folder of whoever runs the test. They are put back when the test ends.
    const orvtest::ScopedEnv homeVariable("HOME", home.path().toLocal8Bit());
    const orvtest::ScopedEnv config("XDG_CONFIG_HOME", home.file("config").toLocal8Bit());
    EXPECT_EQ(ScreenshotUploadView::folderChooserStart(), home.path()) << "no pictures folder";
    ASSERT_TRUE(QDir(home.path()).mkpath("Pictures"));
    EXPECT_EQ(ScreenshotUploadView::folderChooserStart(), home.file("Pictures"));
    // The desktop's own setting, with $HOME still to be replaced by the home folder. From here on
    // this named folder counts and "Pictures" doesn't: while "Bilder" is missing, the answer is
    // the home folder even though "Pictures" exists.
    orvtest::writeFile(home.file("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(ScreenshotUploadView::folderChooserStart(), home.path()) << "the named folder is missing";
    ASSERT_TRUE(QDir(home.path()).mkpath("Bilder"));
    EXPECT_EQ(ScreenshotUploadView::folderChooserStart(), home.file("Bilder"));
}

TEST(ScreenshotUploadView, PresentsOneSheetOfTheSheetSize) {
    Fixture fixture;
    QWidget window;
    window.resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool closed = false;
    const auto model = fixture.model();
    QDialog* sheet = ScreenshotUploadView::present(model, QImage(), &window);
    ASSERT_TRUE(sheet);
    QObject::connect(model.get(), &ScreenshotUploadModel::closed, sheet, [&] { closed = true; });
    // The expected size comes from the same function the sheet uses for its limits; the width is
    // checked as a number too, since a window of 1200 leaves room for all 900.
    EXPECT_EQ(sheet->size(), SetupSheet::sheetSize(&window, 900, 640));
    EXPECT_EQ(sheet->width(), 900);
    // The refused call returns null and leaves the first sheet open, although it came with a model
    // of its own.
    EXPECT_FALSE(ScreenshotUploadView::present(fixture.model(), QImage(), &window));
    // Escape closes through the model.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

// Selection in the sheet: the preview steps through every shown file with one selected and through
// the selected ones with two; choosing another display size keeps the anchor and drops what is no
// longer shown; a click on empty background clears.
TEST(ScreenshotUploadView, SelectionAndPreviewItems) {
    Fixture fixture;
    fixture.current = twoLocales();
    fixture.scanned = threeImages();
    // An image of another size, which gives the plan a second display type and so something to
    // switch to.
    fixture.scanned.files.append(file("en-US/ipad.png", "i1", 2048, 2732));
    auto model = fixture.model();
    // No view exists yet to start the read, so the test starts it itself.
    model->readCurrentScreenshots();
    model->load({"/tmp/shots"});
    ASSERT_TRUE(waitUntil([&] { return model->phase() == ScreenshotUploadModel::Phase::reviewing; }));
    ScreenshotUploadView view(model, QImage());
    view.resize(900, 640);
    view.show();
    const QStringList types = model->plan().displayTypes();
    ASSERT_EQ(types.size(), 2);
    ASSERT_EQ(types.first(), "APP_IPHONE_67");
    model->setSelectedDisplayType(types.first());
    QApplication::processEvents();
    const QList<ScreenshotFile> shown = view.visibleFiles();
    // Three of the four files: the one for the other display size is not shown.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_FALSE(view.quickLookButton()->isVisibleTo(&view));
    // One selected image opens the preview on all three shown files, so a person can step on from
    // it. The Ctrl click below makes it two, and then the preview keeps to those.
    view.thumbnailClicked(shown[1], Qt::NoModifier, 1);
    EXPECT_TRUE(view.quickLookButton()->isVisibleTo(&view));
    EXPECT_EQ(view.previewItems().size(), 3);
    view.thumbnailClicked(shown[2], Qt::ControlModifier, 1);
    EXPECT_EQ(view.previewItems(), (QStringList{*shown[1].uploadPath, *shown[2].uploadPath}));
    // The sheet opens previews through this hook; the real controller is put in here to check the
    // dialog as well as the list of paths.
    view.openPreview = &orv::ScreenshotPreviewController::open;
    view.previewSelection();
    ASSERT_TRUE(view.previewDialog());
    EXPECT_EQ(view.previewPath(), shown[1].uploadPath);
    view.previewDialog()->close();

    // Switching drops the selected ids on a later turn of the event loop, hence the wait. The
    // anchor stays on the last image clicked, though it is no longer shown.
    model->setSelectedDisplayType(types.last());
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return view.selection().ids.isEmpty();
    }));
    EXPECT_EQ(view.selection().anchor, shown[2].relativePath);
    EXPECT_FALSE(view.quickLookButton()->isVisibleTo(&view));
    view.thumbnailClicked(view.visibleFiles().first(), Qt::NoModifier, 1);
    // Five pixels in from the lower left corner, below the list's single row of images, so the
    // click lands on the background and not on a cell.
    QTest::mouseClick(view.reviewList(), Qt::LeftButton, {}, QPoint(5, view.reviewList()->height() - 5));
    EXPECT_TRUE(view.selection().ids.isEmpty());
}

// The review list's rows: language names, statuses, dimmed rows, the unplaced disclosure.
TEST(ScreenshotUploadView, ReviewListRows) {
    Fixture fixture;
    fixture.current = twoLocales();
    fixture.scanned = threeImages();
    // French is not among the version's languages, so its row can't be sent. The square image
    // further down fits no screenshot size and ends up among the unplaced files.
    fixture.scanned.files.append(file("fr-FR/01.png", "f1"));
    ScreenshotFile square = file("square.png", "s1", 1000, 1000);
    fixture.scanned.files.append(square);
    auto model = fixture.model();
    ASSERT_TRUE(loadForReview(*model, "/tmp/shots"));
    ScreenshotUploadView view(model, QImage());
    view.resize(900, 640);
    view.show();
    // The list renders on the next turns of the event loop; a re-render hides the rows it replaces
    // and deletes them later: count what is shown.
    const auto shownStatuses = [&] {
        QStringList statuses;
        for (QLabel* label : view.reviewList()->findChildren<QLabel*>("screenshotUpload.status"))
            if (label->isVisibleTo(&view)) statuses.append(label->text());
        // Sorted, so the comparison does not depend on the order of the rows: one German image,
        // two English ones and the French row.
        statuses.sort();
        return statuses;
    };
    const QStringList expected{"1 new", "2 new", "Not on this version"};
    // The result is not used: if the wait runs out, the check that follows shows which statuses
    // were there instead.
    waitUntil([&] {
        QApplication::processEvents();
        return shownStatuses() == expected;
    });
    EXPECT_EQ(shownStatuses(), expected);
    // A row is named by its locale and display type together, since the same language can have a
    // row for each display size.
    QWidget* french = view.reviewList()->findChild<QWidget*>("screenshotUpload.row.fr-FR|APP_IPHONE_67");
    ASSERT_TRUE(french);
    // The row is dimmed because it will not be sent, and its language label explains what to do
    // about it.
    EXPECT_DOUBLE_EQ(french->property("rowOpacity").toDouble(), 0.6);
    EXPECT_EQ(french->findChild<QWidget*>("screenshotUpload.language")->toolTip(),
              "Add this language with New Language… first.");
    ASSERT_TRUE(view.reviewList()->unplacedDisclosure());
    EXPECT_EQ(view.reviewList()->unplacedDisclosure()->text(), "1 file won’t be uploaded");
    view.reviewList()->unplacedDisclosure()->click();
    EXPECT_TRUE(view.reviewList()->isUnplacedOpen());
    EXPECT_EQ(view.header()->titleLabel()->text(), "Upload Screenshots");
    EXPECT_EQ(view.displaySizeLabel()->text(), ListingScreenshotSet::deviceName("APP_IPHONE_67"));
    // Every control takes the keyboard focus and has a name.
    QList<QWidget*> controls;
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) controls.append(button);
    for (ScreenshotThumbnailCell* cell : view.reviewList()->cells()) controls.append(cell);
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(&view)) continue;
        const auto* button = qobject_cast<QAbstractButton*>(control);
        // A button without an accessible name is read out by its text, so either will do. A
        // control that isn't a button has no such text and needs the name.
        const QString name =
            control->accessibleName().isEmpty() && button ? button->text() : control->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << control->objectName().toStdString();
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << name.toStdString();
    }
}

// The Listing tab's upload sheet: closing it while rows upload registers the upload (its box shows,
// "Upload…" waits, a second sheet for the app is refused); the run's end reads the listing again
// since it changed screenshots; reopened with "Show Details" and closed, the upload leaves the
// registry without a second read.
TEST(ListingViewController, UploadSheetCloseRules) {
    // These are declared before the window on purpose: the tab belongs to the window and holds
    // pointers to them through the services, and locals are destroyed in reverse, so they are
    // still there when the tab goes.
    NotificationCenter notifications;
    ScreenshotUploads uploads;
    ToastCenter toasts;
    MainWindowServices services;
    services.toasts = &toasts;
    services.notifications = &notifications;
    services.screenshotUploads = &uploads;
    QWidget window;
    window.resize(1200, 900);
    auto* tab = new ListingViewController(services, &window);
    tab->resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    tab->setCurrentApp(app);
    // Without an agent each read of the listing fails with a toast: a toast tells that a read ran.
    ASSERT_TRUE(waitUntil([&] { return toasts.toasts().size() == 1 && !tab->model().isRefreshing(); }));
    // Dismissed so that the next toast can only come from another read; the test counts reads this
    // way from here to its end.
    toasts.dismiss(toasts.toasts().first().id);

    Fixture fixture;
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Holds each row until `release` is set and reports a change at the end, which is what makes
    // the tab read the listing again.
    fixture.rowSync = [release](
                          const ScreenshotUploadPlan::Row& row, const QString&, const std::function<bool()>&,
                          const std::function<void(const ScreenshotSyncStage&)>&, const qsw::CancelToken&) {
        while (!release->load()) QThread::msleep(2);
        ScreenshotSyncOutcome outcome;
        outcome.sent = int(row.files.size());
        outcome.didChange = true;
        return outcome;
    };
    const auto model = reviewing(fixture);
    tab->presentScreenshotUpload(model);
    ASSERT_TRUE(tab->sheet());
    auto* view = tab->sheet()->findChild<ScreenshotUploadView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return view->uploadButton()->isEnabled();
    }));
    // Starting the upload closes the sheet by itself, while the rows go on in the background. The
    // model then has to be in the registry, or nothing would show the upload or let it be stopped.
    view->uploadButton()->click();
    EXPECT_EQ(model->phase(), ScreenshotUploadModel::Phase::uploading);
    ASSERT_TRUE(waitUntil([&] { return !tab->sheet(); }));
    EXPECT_EQ(uploads.upload("123"), model);
    EXPECT_EQ(tab->model().uploadBlockedReason(), "Wait for the current upload to finish.");
    ASSERT_TRUE(waitUntil([&] { return tab->view()->findChild<ListingUploadBox*>() != nullptr; }));
    ListingUploadBox* box = tab->view()->findChild<ListingUploadBox*>();
    EXPECT_EQ(box->headingLabel()->text(), "Uploading screenshots to Version 2.1");
    EXPECT_EQ(box->endButton()->text(), "Stop");
    // Another model for the same app is refused while the first is uploading, so no second sheet
    // comes up.
    tab->presentScreenshotUpload(fixture.model());
    EXPECT_FALSE(tab->sheet());

    release->store(true);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == ScreenshotUploadModel::Phase::reviewing; }));
    // The run reported a change, so one read follows it, seen again by its toast.
    ASSERT_TRUE(waitUntil([&] { return toasts.toasts().size() == 1 && !tab->model().isRefreshing(); }));
    toasts.dismiss(toasts.toasts().first().id);
    // The box is looked up anew on each turn, since the view may replace it as it renders; a
    // pointer kept from before could be out of date.
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        ListingUploadBox* shown = tab->view()->findChild<ListingUploadBox*>();
        return shown && shown->endButton()->text() == "Close";
    }));

    tab->view()->findChild<ListingUploadBox*>()->detailsButton()->click();
    ASSERT_TRUE(tab->sheet());
    view = tab->sheet()->findChild<ScreenshotUploadView*>();
    QApplication::processEvents();
    // The button says "Done" because the finished run changed something and there is nothing left
    // to cancel.
    EXPECT_EQ(view->cancelButton()->text(), "Done");
    view->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !tab->sheet(); }));
    EXPECT_FALSE(uploads.upload("123"));
    // That something does not happen can't be waited for by a condition, so the test gives an
    // unwanted read some time to show its toast.
    QTest::qWait(50);
    EXPECT_TRUE(toasts.toasts().isEmpty());

    // Closed without a change: no read.
    const auto unchanged = reviewing(fixture);
    tab->presentScreenshotUpload(unchanged);
    ASSERT_TRUE(tab->sheet());
    tab->sheet()->findChild<ScreenshotUploadView*>()->cancelAction();
    ASSERT_TRUE(waitUntil([&] { return !tab->sheet(); }));
    QTest::qWait(50);
    EXPECT_TRUE(toasts.toasts().isEmpty());
}

// "Upload…" stays off while the listing is read, with the reason as its tooltip, and opens the sheet
// for the version in preparation once the read is done.
TEST(ListingView, UploadButtonWaitsForTheRead) {
    ListingLocalization en;
    en.locale = "en-US";
    en.name = "Tally";
    en.description = "Count things.";
    ListingLocalization de = en;
    de.locale = "de-DE";
    // One version in preparation with both languages; the upload opened at the end has to carry
    // its id, its number and its locales.
    const ListingSnapshot snapshot =
        ListingBuilder("123", "en-US", QDateTime::currentDateTimeUtc())
            .appInfo(QList{en})
            .version("v21", "2.1", "IOS", QList{en, de}, "PREPARE_FOR_SUBMISSION")
            .snapshot;

    ListingModel::Environment env = readingListing(snapshot);
    // The clock stands at the time of the fetch, so the snapshot has an age of zero for the whole
    // test.
    env.now = [snapshot] { return snapshot.fetchedAt; };
    // Filled when the model starts its read and called by the test to end it without an error, so
    // the time in between lasts as long as the checks need.
    std::function<void()> finishRead;
    env.refreshListing = [&finishRead](const QString&, QObject*, ListingModel::ReadDone done) {
        finishRead = [done] { done(std::nullopt); };
    };
    env.screenshots.readLocalizationIDs = [](const TrackedApp&, const QString&) {
        return [](const qsw::CancelToken&) { return QMap<QString, QString>(); };
    };
    env.screenshots.readSets = [](const TrackedApp&, const QString&) {
        return [](const qsw::CancelToken&) { return QList<ListingScreenshotSet>(); };
    };
    Fixture fixture;
    env.uploadEnvironment = [](const TrackedApp&) {
        ScreenshotUploadModel::Environment environment;
        environment.scan = [](const QStringList&, const QString&) {
            return ScreenshotUploadModel::ScanResult();
        };
        return environment;
    };
    env.newUploadWorkDirectory = [&fixture] { return fixture.work.path() + "/w"; };
    ListingModel m(env);
    std::shared_ptr<ScreenshotUploadModel> opened;
    QObject::connect(&m, &ListingModel::uploadScreenshotsRequested, &m,
                     [&opened](const std::shared_ptr<ScreenshotUploadModel>& upload) { opened = upload; });
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    m.setApp(app);
    ListingView view(m);
    view.resize(1100, 1400);
    view.show();
    m.refresh();
    // The button is asked for again on each turn because it can be null until the listing has been
    // rendered.
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return m.isRefreshing() && view.uploadButton();
    }));
    EXPECT_FALSE(view.uploadButton()->isEnabled());
    EXPECT_EQ(view.uploadButton()->toolTip(), "Orvenna is reading the listing.");
    // Calls the model directly, past the disabled button: the model has to refuse by itself while
    // it reads.
    m.uploadScreenshots();
    EXPECT_FALSE(opened);

    // Calling an empty function would throw, so this first makes sure that the model did start its
    // read.
    ASSERT_TRUE(finishRead);
    finishRead();
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return !m.isRefreshing() && view.uploadButton() && view.uploadButton()->isEnabled();
    }));
    EXPECT_EQ(view.uploadButton()->toolTip(), "Upload screenshots for every language from a folder");
    view.uploadButton()->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->versionID(), "v21");
    EXPECT_EQ(opened->versionString(), "2.1");
    EXPECT_EQ(opened->platform(), "IOS");
    EXPECT_EQ(opened->cachedLocales(), (QStringList{"en-US", "de-DE"}));
    // The sheet's model starts at the first step, with no folder chosen yet.
    EXPECT_EQ(opened->phase(), ScreenshotUploadModel::Phase::choosing);
}

// A failed read shows in the top bar with its text as help; "Upload" stays off until "Try Again"
// reads the version.
TEST(ScreenshotUploadView, FailedReadAndTryAgain) {
    Fixture fixture;
    fixture.current = twoLocales();
    fixture.scanned = threeImages();
    fixture.readFails = true;
    auto model = fixture.model();
    ScreenshotUploadView view(model, QImage());
    view.resize(900, 640);
    view.show();  // reads once, as it opens while choosing
    model->load({"/tmp/shots"});
    // The scan and the read run side by side and may end in either order, so both are waited for.
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return model->phase() == ScreenshotUploadModel::Phase::reviewing &&
               model->currentRead().kind == ScreenshotUploadModel::CurrentRead::Kind::failed;
    }));
    QApplication::processEvents();
    auto* failed = view.findChild<QLabel*>("screenshotUpload.readFailed");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->isVisibleTo(&view));
    EXPECT_EQ(failed->text(), "Couldn’t check App Store Connect.");
    EXPECT_EQ(failed->toolTip(), "The key was refused.");
    // The files are ready, but without the read it isn't known what is on the version already, so
    // nothing may be sent.
    EXPECT_FALSE(view.uploadButton()->isEnabled());
    // Set before the click, because the new read copies the value as it starts.
    fixture.readFails = false;
    view.tryAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return view.uploadButton()->isEnabled();
    }));
    // The pointer from before is still good: the label is hidden after the second read and not
    // deleted.
    EXPECT_FALSE(failed->isVisibleTo(&view));
}
