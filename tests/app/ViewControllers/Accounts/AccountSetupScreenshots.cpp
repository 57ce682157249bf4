// Pictures of the account setup for review by eye, in light and dark at the screen's scale (run
// under xvfb-run, once as it is and once with QT_SCALE_FACTOR=2): the add-account sheet's two pages
// (both ways of arranging keys, one with a refused key), the app picker, the report activation
// sheet's first page and terminal steps, the sales import sheet, onboarding's connect page empty
// and connected, its AI page with the OpenRouter key prompt and the model chooser, and the chooser on
// its own before and after a live switch to dark. The sheets talk to a local App Store Connect stand-in.
// Nothing is compared pixel by pixel; each picture must be written and not blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "Services/AI/AIModelDiscovery.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Common/WindowPictures.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"
#include "app/ViewControllers/Accounts/AddAccountView.h"
#include "app/ViewControllers/Accounts/AppPickerViewController.h"
#include "app/ViewControllers/Accounts/ReportActivationView.h"
#include "app/ViewControllers/Accounts/SalesImportOfferSheetController.h"
#include "app/ViewControllers/Onboarding/OnboardingWindow.h"
#include "app/Views/Accounts/SetupChoiceCard.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "platform/KeychainMemoryBackend.h"
#include "utils/UserDefaults.h"

namespace orvtest {
namespace {

class SetupScreenshots : public ::testing::Test {
protected:
    SetupScreenshots() {
        folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        orv::ApplicationStyle::install();
        orv::SymbolIcons::installThemeFallback();
        account.id = QUuid::createUuid();
        account.name = "Acme App Co";
        account.issuerId = testIssuer;
        account.keyId = "SALESKEY01";
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
        store->addAccount(account);
        for (const auto& [id, name] :
             {std::pair{"1000001", "Levenry Recipes"}, std::pair{"1000002", "Sourdough Timer"}}) {
            orv::TrackedApp app;
            app.id = id;
            app.accountID = account.id;
            app.name = name;
            app.currency = "USD";
            store->addApp(app);
        }
        keys.set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(account.id));
        asc.apps({{"1000001", "Levenry Recipes"},
                  {"1000002", "Sourdough Timer"},
                  {"1000003", "Crumb Score"},
                  {"1000004", "Proofing Lab: a very long app name that needs its room"}});
        asc.requests("1000001", {});
        asc.requests("1000002", {{"o", "ONGOING", false}, {"s", "ONE_TIME_SNAPSHOT", false}});
    }
    void use(orv::Appearance appearance) {
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        name = appearance == orv::Appearance::dark ? "-dark" : "";
    }
    void save(QWidget& widget, const QString& what) {
        // Slides and spinners settle; the layout of wrapped texts takes a second pass.
        saveWindowPicture(&widget, what + name, 300, 400);
        widget.hide();
    }
    orv::AccountSetupContext context() {
        orv::AccountSetupContext c(*store, keys);
        c.openURL = [](const QUrl&) {};
        c.copyText = [](const QString&) {};
        c.appsAdded = [](const QStringList&) {};
        return c;
    }

    ScriptedASC asc;
    TempDir data;
    TempDir files;
    orv::NotificationCenter center;
    std::unique_ptr<orv::DataStore> store;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    orv::Account account;
    QString folder;
    QString name;
};

TEST_F(SetupScreenshots, Sheets) {
    ASSERT_FALSE(folder.isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const orv::Appearance appearance : {orv::Appearance::light, orv::Appearance::dark}) {
        use(appearance);
        {
            orv::AddAccountView sheet(context().addAccountOperations(), {});
            sheet.setFixedSize(560, 640);
            save(sheet, "add-account-choose");
            sheet.showPage(orv::AddAccountView::Page::setup, false);
            sheet.model().loadKey(makeECKeyPEM(), "AuthKey_ABCD123456.p8", false);
            sheet.model().setIssuer(testIssuer);
            sheet.model().setName("Acme App Co");
            sheet.model().setProblem(
                QString("This key reads analytics but not your App Store listing, so it isn’t "
                        "an Admin key. Choose an Admin key, or go back and choose two limited "
                        "keys."),
                false);
            save(sheet, "add-account-admin");
            sheet.model().setMethod(orv::AddAccountModel::Method::limitedKeys);
            sheet.showPage(orv::AddAccountView::Page::setup, false);
            sheet.model().loadKey(makeECKeyPEM(), "marketing.p8", true);
            save(sheet, "add-account-limited");
        }
        {
            orv::AppPickerViewController picker(context(), account, std::nullopt);
            ASSERT_TRUE(waitUntil([&] { return !picker.isLoading(); }, 20000));
            save(picker, "app-picker");
        }
        {
            auto ops = context().reportActivationOperations(account);
            auto* model = new orv::ReportActivationModel(account, {"1000001", "1000002"}, ops);
            orv::ReportActivationView sheet(model, {});
            sheet.setFixedSize(560, 640);
            model->load();
            ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }, 20000));
            save(sheet, "report-activation");
            sheet.setMethod(orv::ReportActivationView::Method::terminal);
            sheet.go(orv::ReportActivationView::Page::steps, false);
            save(sheet, "report-activation-terminal");
        }
        {
            orv::SalesImportOfferSheetController sheet(context(), account.id);
            save(sheet, "sales-import");
        }
    }
}

// The onboarding window stays light by design; its connect page, empty and connected.
TEST_F(SetupScreenshots, ConnectPage) {
    ASSERT_FALSE(folder.isEmpty());
    qsw::UserDefaults defaults(files.file("defaults.json"));
    for (const int apps : {0, 2}) {
        orv::OnboardingViewController::Operations ops;
        ops.accountCount = [apps] { return apps > 0 ? 1 : 0; };
        ops.trackedAppCount = [apps] { return apps; };
        orv::OnboardingWindow window(ops, defaults);
        window.controller().show(orv::OnboardingViewController::Page::connect, false);
        save(window, apps ? "onboarding-connect-connected" : "onboarding-connect");
    }
    // With the desktop dark, the add-account sheet over onboarding is as light as its window.
    use(orv::Appearance::dark);
    orv::OnboardingWindow window({}, defaults);
    window.controller().show(orv::OnboardingViewController::Page::connect, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sheet = new orv::AddAccountView(context().addAccountOperations(), {});
    sheet->present(&window.controller(), 640);
    save(*sheet, "onboarding-add-account");
    delete sheet;
    // And the app picker after it, its bundle identifiers in the light window's colours.
    const QList<orv::ASCApp> apps{{"1000001", "Levenry Recipes", QStringLiteral("com.acme.levenry")},
                                  {"1000003", "Crumb Score", QStringLiteral("com.acme.crumb")},
                                  {"1000005", "Crumb Score", QStringLiteral("com.acme.crumb.lite")}};
    auto* picker = orv::AppPickerViewController::present(context(), account, apps, &window.controller());
    save(*picker, "onboarding-app-picker");
    delete picker;
    use(orv::Appearance::light);
}

// The AI page with OpenRouter chosen and no key yet (the prompt in the card), then its model chooser
// with a search typed. The onboarding window stays light, also when the desktop turns dark while it
// is open; the chooser elsewhere (the settings) follows the appearance, switched while it is shown.
TEST_F(SetupScreenshots, AIPageAndModelChooser) {
    ASSERT_FALSE(folder.isEmpty());
    qsw::UserDefaults defaults(files.file("defaults.json"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<orv::AIModelChoice> models;
    for (const auto& [id, name] :
         {std::pair{"openrouter/auto", "Auto Router"},
          std::pair{"anthropic/claude-sonnet-4.5", "Anthropic: Claude Sonnet 4.5"},
          std::pair{"openai/gpt-5", "OpenAI: GPT-5"},
          std::pair{"google/gemini-2.5-pro", "Google: Gemini 2.5 Pro"},
          std::pair{"meta-llama/llama-3.1-405b-instruct:free", "Meta: Llama 3.1 405B Instruct (free)"},
          std::pair{"mistralai/mistral-large-2411", "Mistral Large 2411"},
          std::pair{"qwen/qwen3-235b-a22b-thinking-2507", "Qwen: Qwen3 235B A22B Thinking 2507"},
          std::pair{"x-ai/grok-4", "xAI: Grok 4"}}) {
        orv::AIModelChoice choice;
        choice.id = QString::fromLatin1(id);
        choice.displayName = QString::fromLatin1(name) + QStringLiteral("  \u2014  ") + choice.id;
        models.append(choice);
    }
    orv::AIModelDiscovery::saveCatalog(orv::AIModelCatalog{models, "openrouter/auto", now},
                                       orv::AIBackend::openRouter, defaults);
    defaults.setValue("openRouterRecentModelIDs", QJsonArray{"openai/gpt-5", "x-ai/grok-4"});

    use(orv::Appearance::light);
    orv::SyncSettings settings;
    settings.aiBackend = "openrouter";
    settings.aiModels["openrouter"] = "anthropic/claude-sonnet-4.5";
    orv::OnboardingViewController::Operations ops;
    ops.now = [now] { return now; };
    ops.installedAIBackends = [] {
        return QList<orv::AIBackend>{orv::AIBackend::codex, orv::AIBackend::openRouter};
    };
    ops.resolveAIExecutable = [](orv::AIBackend backend) -> std::optional<QString> {
        return "/usr/bin/" + backend.cliName();
    };
    ops.aiSignInStatus = [](orv::AIBackend backend) -> std::optional<orv::AISignIn::Status> {
        return orv::AISignIn::Status{backend != orv::AIBackend::openRouter, std::nullopt};
    };
    ops.hasOpenRouterKey = [] { return false; };
    ops.settings = [settings] { return settings; };
    ops.defaults = &defaults;
    orv::OnboardingWindow window(ops, defaults);
    window.controller().show(orv::OnboardingViewController::Page::ai, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitUntil([&] { return window.controller().aiSignInPrompt() != nullptr; }));
    save(window, "onboarding-ai-openrouter");
    // The desktop turns dark while the window is open: it stays light.
    use(orv::Appearance::dark);
    save(window, "onboarding-ai-openrouter");
    use(orv::Appearance::light);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.controller().showOpenRouterModelChooser();
    orv::OpenRouterModelChooserViewController* chooser = window.controller().modelChooser();
    ASSERT_TRUE(chooser);
    save(*chooser, "onboarding-ai-chooser");

    // On its own, as the settings show it: light, then switched to dark while open; a search.
    auto* alone = new orv::OpenRouterModelChooserViewController(models, "anthropic/claude-sonnet-4.5",
                                                                {"openai/gpt-5", "x-ai/grok-4"});
    alone->popUp(nullptr);
    save(*alone, "openrouter-chooser");
    alone->show();
    use(orv::Appearance::dark);
    save(*alone, "openrouter-chooser");
    alone->show();
    alone->searchField()->setText("  Ge");
    QTest::keyClick(alone->searchField(), Qt::Key_Down);  // the list takes the focus
    save(*alone, "openrouter-chooser-search");
    use(orv::Appearance::light);
    delete alone;
}

}  // namespace
}  // namespace orvtest
