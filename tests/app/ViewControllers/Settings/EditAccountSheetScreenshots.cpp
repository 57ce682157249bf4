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

#include "app/Common/WindowPictures.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/ViewControllers/Settings/EditAccountSheet.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"

namespace {

using orv::Appearance;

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
            orvtest::saveWindowPicture(sheet, QStringLiteral("settings-edit-account-%1-%2").arg(name, look));
            delete sheet;
        }
        orvtest::drainEvents();
    }
}

}  // namespace
