// A screenshot upload from folder to App Store Connect with the real programs: on a fixture data
// folder the agent reads the app's listing (version 2.1 in English and German) from
// `orv-asc-standin`; the Listing tab's "Upload…" opens the sheet, a chosen folder is read and placed,
// and the upload runs against the stand-in's screenshot sets while the second German image's part
// is refused with 503 for good. The page's box follows the run once the sheet is closed, "Show
// Details" opens it again with the German row unfinished, and the stand-in holds the first German
// image alone with no reservation left open. The keyring is a gnome-keyring in a private D-Bus
// session, which the outer test starts around a second run of itself.
//
// With ORV_SCREENSHOT_DIR set (run under xvfb-run, once with QT_SCALE_FACTOR=2), the sheet after the
// failed row is also written there in light and dark for review by eye.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "app/ViewControllers/Listing/ListingRoad.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "app/Views/Listing/ListingThumbnail.h"
#include "app/Views/Listing/ListingUploadBox.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Screenshots/ScreenshotReviewList.h"
#include "app/Views/Screenshots/ScreenshotUploadView.h"
#include "support/KeyringSession.h"

namespace orvtest {
namespace {

constexpr const char* sessionFlag = "ORV_SCREENSHOT_UPLOAD_KEYRING_SESSION";

// The fixture app's listing: version 2.1 in preparation, in English and German.
QJsonObject versionTwoPointOne(const orv::TrackedApp& app) {
    const QJsonObject texts{{"description", "Count things."}};
    return preparedListing(app, "v21", "2.1", {{"vl-en", "en-US", texts}, {"vl-de", "de-DE", texts}});
}

// A screenshot-sized PNG of its own colour (with a see-through corner when `alpha`).
void writePNG(const QString& path, int hue, bool alpha = false, QSize size = {1290, 2796}) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 80, 230));
    QPainter painter(&image);
    painter.fillRect(QRect(120, 400, size.width() - 240, size.height() / 3), Qt::white);
    if (alpha) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, 200, 200), Qt::transparent);
    }
    painter.end();
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

QString md5Of(const QString& path) {
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Md5).toHex();
}

// The texts of the labels and buttons shown inside `root`.
QStringList shownTexts(QWidget* root) {
    QApplication::processEvents();
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty()) texts.append(label->text());
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root) && !button->text().isEmpty()) texts.append(button->text());
    return texts;
}

// A row's language name and status as shown.
using Shown = std::pair<QString, QString>;
Shown rowTexts(orv::ScreenshotUploadView& view, const QString& rowID) {
    QApplication::processEvents();
    Shown texts;
    for (QWidget* row : view.reviewList()->findChildren<QWidget*>("screenshotUpload.row." + rowID)) {
        if (!row->isVisibleTo(&view)) continue;
        if (auto* name = row->findChild<QLabel*>("screenshotUpload.languageName")) texts.first = name->text();
        if (auto* status = row->findChild<QLabel*>("screenshotUpload.status")) texts.second = status->text();
    }
    return texts;
}

// What the stand-in holds: its sets and the reservations not committed.
QJsonObject standInState(const QString& baseURL) {
    httplib::Client client(QUrl(baseURL).host().toStdString(), QUrl(baseURL).port());
    const auto answer = client.Get("/stand-in/screenshots");
    if (!answer || answer->status != 200) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
}

QJsonArray setOf(const QJsonObject& state, const QString& locale) {
    for (const QJsonValue& set : state["sets"].toArray())
        if (set["locale"].toString() == locale) return set["screenshots"].toArray();
    return {};
}

// The sheet as it stands, in light and dark, into ORV_SCREENSHOT_DIR.
void savePictures(QWidget& sheet, const QString& what) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QString suffix = ratio > 1 ? QStringLiteral("-%1x").arg(ratio) : QString();
    const QPalette before = QApplication::palette();
    for (const orv::Appearance appearance : {orv::Appearance::light, orv::Appearance::dark}) {
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        QTest::qWait(300);
        const QImage image = sheet.grab().toImage();
        const QString path =
            QStringLiteral("%1/screenshot-upload-%2%3%4.png")
                .arg(folder, what, appearance == orv::Appearance::dark ? "-dark" : "", suffix);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    QApplication::setPalette(before);
}

}  // namespace

TEST(Screenshots, UploadInner) {
    if (!KeyringSession::inside(sessionFlag)) GTEST_SKIP() << "runs inside a private session";
    if (!qEnvironmentVariable("ORV_SCREENSHOT_DIR").isEmpty()) {
        orv::ApplicationStyle::install();
        orv::SymbolIcons::installThemeFallback();
    }
    // The folder: three English images (the first with alpha), two German, a French one (a language
    // the version lacks), a HEIC file and a square PNG.
    TempDir shots;
    writePNG(shots.file("en-US/01.png"), 10, true);
    writePNG(shots.file("en-US/02.png"), 50);
    writePNG(shots.file("en-US/03.png"), 90);
    writePNG(shots.file("de/01.png"), 130);
    writePNG(shots.file("de/02.png"), 170);
    writePNG(shots.file("fr-FR/01.png"), 210);
    writePNG(shots.file("en-US/square.png"), 250, false, {1000, 1000});
    writeFile(shots.file("en-US/cover.heic"), QByteArray("not really a picture"));

    // The second German image's part is refused four times, every try of the sync. The second image
    // of each language waits at the stand-in until the test lets it go, so that the run's progress can
    // be seen half way.
    Road road(versionTwoPointOne, {"--part-fault", "de-DE/02.png", "503", "4", "--hold-part", "en-US/02.png",
                                   "--hold-part", "de-DE/02.png"});
    ASSERT_TRUE(road.started) << road.agentLog().toStdString();
    const orv::TrackedApp& app = road.app;

    // The agent reads the listing into the app's listing file.
    road.refreshThroughAgent()(app.id, true, {"v21"});
    ASSERT_TRUE(waitUntil([&] { return road.call.state() == QProcess::NotRunning; }, kProcessWait));
    ASSERT_EQ(road.call.exitCode(), 0) << road.call.readAllStandardError().toStdString();

    // The stand-in serves the screenshots' images too, over plain http as an App Store stand-in may.
    const ScopedEnv artwork("ORVENNA_APPSTORE_BASE_URL", road.baseURL.toUtf8());
    // The Listing tab over the data folder (no agent of its own: its reads fail with a toast).
    orv::ScreenshotUploads uploads;
    orv::ToastCenter toasts;
    orv::MainWindowServices services;
    services.store = &*road.store;
    services.notifications = &road.center;
    services.listing = &*road.services;
    services.screenshotUploads = &uploads;
    services.toasts = &toasts;
    QWidget window;
    window.resize(1200, 900);
    auto* tab = new orv::ListingViewController(services, &window);
    tab->resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tab->setCurrentApp(app);
    ASSERT_TRUE(waitUntil(
        [&] {
            QApplication::processEvents();
            return tab->view()->uploadButton() && tab->view()->uploadButton()->isEnabled();
        },
        kProcessWait))
        << (tab->model().uploadBlockedReason() ? tab->model().uploadBlockedReason()->toStdString() : "");
    EXPECT_EQ(tab->view()->uploadButton()->text(), "Upload…");

    // "Upload…", then the folder.
    tab->view()->uploadButton()->click();
    ASSERT_TRUE(tab->sheet());
    auto* sheet = tab->sheet()->findChild<orv::ScreenshotUploadView*>();
    ASSERT_TRUE(sheet);
    const std::shared_ptr<orv::ScreenshotUploadModel> upload = sheet->model().shared_from_this();
    EXPECT_EQ(upload->versionString(), "2.1");
    EXPECT_EQ(upload->cachedLocales(), (QStringList{"de-DE", "en-US"}));
    EXPECT_EQ(sheet->header()->titleLabel()->text(), "Upload Screenshots");
    EXPECT_TRUE(shownTexts(sheet).contains("Version 2.1 for iPhone & iPad"))
        << shownTexts(sheet).join(" | ").toStdString();
    const QString folder = shots.path();
    sheet->chooseFolderPanel = [folder](QObject*, std::function<void(QStringList)> done) { done({folder}); };
    sheet->chooseFolderButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            QApplication::processEvents();
            return upload->phase() == orv::ScreenshotUploadModel::Phase::reviewing &&
                   upload->currentRead().kind == orv::ScreenshotUploadModel::CurrentRead::Kind::read &&
                   sheet->uploadButton()->isEnabled();
        },
        kProcessWait))
        << upload->currentRead().message.toStdString();

    // The review: two languages to fill, French not on the version, two files left out.
    EXPECT_EQ(rowTexts(*sheet, "en-US|APP_IPHONE_67"), (Shown{"English (United States)", "3 new"}));
    EXPECT_EQ(rowTexts(*sheet, "de-DE|APP_IPHONE_67"), (Shown{"German (Germany)", "2 new"}));
    EXPECT_EQ(rowTexts(*sheet, "fr-FR|APP_IPHONE_67"), (Shown{"French (France)", "Not on this version"}));
    ASSERT_TRUE(sheet->reviewList()->unplacedDisclosure());
    EXPECT_EQ(sheet->reviewList()->unplacedDisclosure()->text(), "2 files won’t be uploaded");
    sheet->reviewList()->unplacedDisclosure()->click();
    const QStringList reviewTexts = shownTexts(sheet);
    for (const QString& reason : {QStringLiteral("Save it as PNG or JPEG"),
                                  QStringLiteral("1000×1000 isn’t a screenshot size for iPhone & iPad")})
        EXPECT_TRUE(reviewTexts.contains(reason)) << reason.toStdString() << "\n"
                                                  << reviewTexts.join(" | ").toStdString();
    EXPECT_EQ(sheet->footerText()->text(), "2 languages will be updated (5 new images).");

    // Upload: the sheet goes and the page's box follows the run.
    sheet->uploadButton()->click();
    ASSERT_EQ(upload->phase(), orv::ScreenshotUploadModel::Phase::uploading);
    ASSERT_TRUE(waitUntil([&] { return !tab->sheet(); }));
    EXPECT_EQ(uploads.upload(app.id), upload);
    orv::ListingUploadBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        box = tab->view()->findChild<orv::ListingUploadBox*>();
        return box != nullptr;
    }));
    EXPECT_EQ(box->headingLabel()->text(), "Uploading screenshots to Version 2.1");
    // The first English and the first German image are up, the second ones wait at the stand-in.
    ASSERT_TRUE(waitUntil(
        [&] {
            QApplication::processEvents();
            box = tab->view()->findChild<orv::ListingUploadBox*>();
            return box && box->detailLabel()->text() == "Sent 2 of 5 images…";
        },
        kProcessWait))
        << (box ? box->detailLabel()->text().toStdString() : "");
    httplib::Client control(QUrl(road.baseURL).host().toStdString(), QUrl(road.baseURL).port());
    const auto released = control.Post("/stand-in/release");
    ASSERT_TRUE(released && released->status == 204);

    // The end: one language updated, German unfinished with the part's error.
    ASSERT_TRUE(waitUntil([&] { return upload->phase() == orv::ScreenshotUploadModel::Phase::reviewing; },
                          kProcessWait));
    EXPECT_EQ(upload->summary(),
              (QStringList{"Updated 1 of 2 languages.", "German (Germany): HTTP status 503"}));
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        box = tab->view()->findChild<orv::ListingUploadBox*>();
        return box && box->endButton()->text() == "Close";
    }));
    EXPECT_EQ(box->detailLabel()->text(), "Updated 1 of 2 languages.");

    // "Show Details": the German row did not finish; "Done" closes.
    box->detailsButton()->click();
    ASSERT_TRUE(tab->sheet());
    sheet = tab->sheet()->findChild<orv::ScreenshotUploadView*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rowTexts(*sheet, "de-DE|APP_IPHONE_67").second, "Didn’t finish");
    EXPECT_EQ(sheet->cancelButton()->text(), "Done");
    const QStringList detailTexts = shownTexts(sheet);
    for (const QString& line : upload->summary())
        EXPECT_TRUE(detailTexts.contains(line)) << line.toStdString() << "\n"
                                                << detailTexts.join(" | ").toStdString();
    savePictures(*tab->sheet(), "failed-row");

    // The stand-in: German holds its first image alone, English all three in order, nothing is left
    // reserved.
    const QJsonObject state = standInState(road.baseURL);
    const QJsonArray german = setOf(state, "de-DE");
    ASSERT_EQ(german.size(), 1) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(german[0]["fileName"].toString(), "01.png");
    EXPECT_EQ(german[0]["checksum"].toString(), md5Of(shots.file("de/01.png")));
    EXPECT_EQ(german[0]["state"].toString(), "COMPLETE");
    const QJsonArray english = setOf(state, "en-US");
    ASSERT_EQ(english.size(), 3) << QJsonDocument(state).toJson().toStdString();
    QStringList englishNames;
    for (const QJsonValue& shot : english) {
        englishNames.append(shot["fileName"].toString());
        EXPECT_EQ(shot["state"].toString(), "COMPLETE");
    }
    EXPECT_EQ(englishNames, (QStringList{"01.png", "02.png", "03.png"}));
    // The image with alpha went up flattened, the others as they are.
    EXPECT_NE(english[0]["checksum"].toString(), md5Of(shots.file("en-US/01.png")));
    EXPECT_EQ(english[1]["checksum"].toString(), md5Of(shots.file("en-US/02.png")));
    EXPECT_EQ(state["openReservations"].toArray(), QJsonArray());

    // The page's English screenshots are the new ones, as the server last answered: complete, with
    // their images, not "Processing".
    const auto englishThumbnails = [&] {
        QStringList shown;
        for (const QJsonValue& shot : english) {
            const auto* thumbnail =
                tab->view()->findChild<orv::ListingThumbnail*>("listing.thumbnail." + shot["id"].toString());
            shown << (!thumbnail                                     ? QStringLiteral("missing")
                      : thumbnail->imageKey().isEmpty()              ? QStringLiteral("no image")
                      : thumbnail->accessibleDescription().isEmpty() ? QStringLiteral("image")
                                                                     : thumbnail->accessibleDescription());
        }
        return shown;
    };
    EXPECT_TRUE(waitUntil([&] { return englishThumbnails() == QStringList(3, "image"); }, kProcessWait))
        << englishThumbnails().join(", ").toStdString();

    sheet->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !tab->sheet(); }));
    EXPECT_FALSE(uploads.upload(app.id));
}

TEST(Screenshots, Upload) {
    if (KeyringSession::inside(sessionFlag)) GTEST_SKIP();
    KeyringSession::run(sessionFlag, {QStringLiteral("Screenshots.UploadInner")}, 240000);
}

}  // namespace orvtest
