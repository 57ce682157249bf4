// Pictures of the account sheet of the settings window: an account with one key (one "API key:" row)
// and one whose main key reads only analytics (two rows, the listing notice and a refusal shown), in
// light and dark at the screen's scale, saved into ORV_SCREENSHOT_DIR for review by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/ViewControllers/Settings/EditAccountSheet.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"

namespace {

using orv::Appearance;

void saveSheetPicture(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    window->show();
    window->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(150);
    const QImage image = window->grab().toImage();
    EXPECT_GT(image.width(), 200);
    // Nothing is cut off: the sheet is at least as large as its layout asks.
    EXPECT_GE(window->height(), window->minimumSizeHint().height());
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QString suffix = ratio > 1 ? QStringLiteral("-%1x").arg(ratio) : QString();
    const QString path = QStringLiteral("%1/%2%3.png").arg(folder, name, suffix);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

class EditAccountSheetScreenshots : public orvtest::DataStoreFixture {};

TEST_F(EditAccountSheetScreenshots, OneAndTwoKeyRowsInLightAndDark) {
    orv::ApplicationStyle::install();
    orv::SymbolIcons::installThemeFallback();
    const orv::KeychainStore keys =
        orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    orv::AccountSetupContext context(app(), keys);
    orv::Account admin = orvtest::makeAccount("Acme Apps");
    admin.issuerId = QStringLiteral("69a6de7e-1a2b-47e3-e053-5b8c7c11a4d1");
    admin.keyId = QStringLiteral("ADMIN12345");
    admin.vendorNumber = QStringLiteral("85012345");
    orv::Account sales = orvtest::makeAccount("Side Projects");
    sales.issuerId = QStringLiteral("57246542-96fe-1a63-e053-0824d011072a");
    sales.keyId = QStringLiteral("SALES12345");
    sales.keyAccess = QList<orv::ASCKeyAccess>{orv::ASCKeyAccess::analyticsReports};

    for (const auto& [appearance, look] :
         {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        for (const auto& [account, name] : {std::pair{admin, "one-key"}, std::pair{sales, "two-keys"}}) {
            auto* sheet = new orv::EditAccountSheet(context, account);
            if (account.keyAccess) {
                // A field check's message, shown without any request.
                sheet->issuerField()->clear();
                sheet->saveButton()->click();
            }
            sheet->adjustSize();
            saveSheetPicture(sheet, QStringLiteral("settings-edit-account-%1-%2").arg(name, look));
            delete sheet;
        }
        orvtest::drainEvents();
    }
}

}  // namespace
