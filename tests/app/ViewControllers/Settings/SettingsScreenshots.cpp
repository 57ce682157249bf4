// Pictures of the settings window's tabs (the Agents tab in each box the tools may run in), the insight
// kinds sheet and the account removal question on
// a small data folder (two accounts, one without a key; no AI tool installed), in light and dark at
// the screen's scale (run under xvfb-run once as it is and once with QT_SCALE_FACTOR=2), saved into
// ORV_SCREENSHOT_DIR for review by eye. Each picture must be written and not blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "Model/Accounts/ASCKeyAccess.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/Storage/AIUsageStore.h"
#include "app/Common/WindowPictures.h"
#include "app/ViewControllers/Settings/AccountsViewController.h"
#include "app/ViewControllers/Settings/AgentsSettingsViewController.h"
#include "app/ViewControllers/Settings/InsightKindsViewController.h"
#include "app/ViewControllers/Settings/InsightsSettingsViewController.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/SymbolIcons.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::Appearance;

// Shortens the shared helper's name for the loops below. Callers end each name in light or dark,
// so the second pass does not write over the pictures of the first.
void save(QWidget* window, const QString& name) {
    orvtest::saveWindowPicture(window, name);
}

// Adds nothing to the base fixture, which supplies app(), center and root; the class gives the
// suite its own name.
class SettingsScreenshots : public orvtest::DataStoreFixture {};

// The stored data is set up once and both passes read it, so a pass must leave the accounts and
// settings as it found them.
TEST_F(SettingsScreenshots, TabsSheetAndAlertInLightAndDark) {
    orv::ApplicationStyle::install();
    orv::SymbolIcons::installThemeFallback();
    orv::Account acme = orvtest::makeAccount("Acme Apps");
    acme.issuerId = QStringLiteral("69a6de7e-1a2b-47e3-e053-5b8c7c11a4d1");
    acme.keyAccess =
        QList<orv::ASCKeyAccess>{orv::ASCKeyAccess::analyticsReports, orv::ASCKeyAccess::listing};
    orv::Account keyless = orvtest::makeAccount("Side Projects");
    // An account without a key ID gets the warning in the accounts list, so the picture shows a
    // normal row and a warned one.
    keyless.keyId.clear();
    keyless.issuerId = QStringLiteral("57246542-96fe-1a63-e053-0824d011072a");
    app().addAccount(acme);
    app().addAccount(keyless);
    // Two apps belong to this account so that the removal question has a plural count to show.
    app().addApp(orvtest::makeApp("1", acme.id));
    app().addApp(orvtest::makeApp("2", acme.id));
    orv::SyncSettings settings = app().settings();
    // Two hidden kinds give the Insights tab its note about hidden kinds and leave some boxes of
    // the sheet cleared.
    settings.hiddenInsightKinds = {"firstSale", "newTerritory"};
    app().updateSettings(settings);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The writer is set on the class, not on one store object, and before the first record below.
    orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::ui);
    // The three records lie within the last two days and cover two backends, so the Agents tab has
    // recent usage to show although no tool is installed.
    app().aiUsage().record(orv::AIUsage(1843210, 1502113), orv::AIBackend::claude, now.addDays(-2));
    app().aiUsage().record(orv::AIUsage(52345, 40120), orv::AIBackend::claude, now);
    app().aiUsage().record(orv::AIUsage(12345, 0), orv::AIBackend::codex, now.addDays(-1));
    // Declared before the context that is built from it, so it is destroyed after the context.
    qsw::UserDefaults defaults(root.file("defaults.json"));
    orv::SettingsContext context{app(), center, defaults};
    context.mcpServerPath = [] { return QStringLiteral("/usr/lib/orvenna/orvenna-mcp"); };
    // Fixed answers keep the pictures independent of the AI tools found on the machine that runs
    // the test.
    context.installedAIBackends = [] { return QList<orv::AIBackend>{}; };
    context.aiInstallLookUp = [](orv::AIBackend) { return false; };
    // The three account actions do nothing, so no further dialog can get into a picture.
    context.addAccount = [](QWidget*) {};
    context.chooseApps = [](QWidget*, const orv::Account&) {};
    context.editAccount = [](QWidget*, const orv::Account&) {};

    for (const auto& [appearance, name] :
         {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        // The palette is set before the window is built, so its widgets start in the right colours
        // instead of being switched later.
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        const QString look = QString::fromLatin1(name);
        orv::SettingsWindowController window(context);
        for (int index = 0; index < window.tabCount(); ++index) {
            window.selectTab(index);
            // The tab is found by its type, not its position, so reordering the tabs does not
            // break this. The selected row also enables the account's buttons in the picture.
            if (auto* accounts = qobject_cast<orv::AccountsViewController*>(window.tab(index)))
                accounts->select(acme.id);
            // Runs the event loop for 200 ms, which gives layout, painting and answers from
            // workers time to reach the window before it is saved.
            QTest::qWait(200);
            // The General tab in the light pass, for example, is saved as settings-general-light.
            save(&window, QStringLiteral("settings-%1-%2").arg(window.tabTitle(index).toLower(), look));
        }

        // The Agents tab in each box the tools may run in (the last without one: a warning).
        using Status = orv::AIToolSandbox::Status;
        using Kind = orv::AIToolSandbox::Kind;
        // Status is filled by position, so these values must follow the order of its fields.
        // Trailing fields left out, as in the first entry, take their defaults.
        const std::pair<const char*, Status> boxes[] = {
            {"bubblewrap", {Kind::bubblewrap, {}, 11, true, {}}},
            {"landlock",
             {Kind::landlock,
              "bwrap: setting up uid map: Permission denied",
              2,
              false,
              {},
              true,
              "set kernel.unprivileged_userns_clone to 1"}},
            {"none", {Kind::none, "bubblewrap is not installed (/usr/bin/bwrap)", 0, false, {}, false, {}}},
        };
        for (const auto& [box, status] : boxes) {
            // The init capture copies the status into the function, so the stored function does
            // not refer to the loop's own variable.
            context.aiToolBox = [status = status] { return status; };
            // A new window is built for each box, after the function is set, because the window
            // receives the context when it is constructed.
            orv::SettingsWindowController boxed(context);
            for (int index = 0; index < boxed.tabCount(); ++index)
                if (auto* agents = qobject_cast<orv::AgentsSettingsViewController*>(boxed.tab(index))) {
                    boxed.selectTab(index);
                    // The box's sentence is asked on a worker: the picture waits for it, in the note or
                    // in the warning that stands for it without a box.
                    const QString text = orv::AIToolSandbox::statusText(status);
                    // Polls until either place shows the expected sentence. Without this wait the
                    // picture could show the tab before the worker's answer arrived.
                    ASSERT_TRUE(orvtest::waitUntil([&] {
                        if (const auto* warning = agents->findChild<orv::SetupNote*>("AIToolsUnboxed");
                            warning && warning->text() == text)
                            return true;
                        for (const QLabel* label : agents->findChildren<QLabel*>())
                            if (label->accessibleName() == "AI tools' box" && label->text() == text)
                                return true;
                        return false;
                    })) << box;
                    save(&boxed, QStringLiteral("settings-agents-box-%1-%2").arg(QLatin1String(box), look));
                }
        }
        // Cleared so that the dark pass builds its main window from the same context as the light
        // pass did.
        context.aiToolBox = {};

        for (int index = 0; index < window.tabCount(); ++index)
            if (auto* insights = qobject_cast<orv::InsightsSettingsViewController*>(window.tab(index))) {
                window.selectTab(index);
                insights->chooseKinds();
                // Stops the test here if no sheet opened, since the next lines use the pointer.
                ASSERT_TRUE(insights->kindsSheet());
                save(insights->kindsSheet(), QStringLiteral("settings-insight-kinds-") + look);
                insights->kindsSheet()->close();
            }
        for (int index = 0; index < window.tabCount(); ++index)
            if (auto* accounts = qobject_cast<orv::AccountsViewController*>(window.tab(index))) {
                window.selectTab(index);
                accounts->select(acme.id);
                accounts->removeAccount();
                QMessageBox* shown = nullptr;
                // The wait starts after removeAccount has returned, so the question has to be open
                // without blocking the caller. It is then looked for among the application's
                // top-level windows.
                ASSERT_TRUE(orvtest::waitUntil([&] {
                    // The visibility check passes over a message box that is closed but not yet
                    // deleted, such as one from the light pass.
                    for (QWidget* widget : QApplication::topLevelWidgets())
                        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                            shown = box;
                    return shown != nullptr;
                }));
                save(shown, QStringLiteral("settings-remove-account-") + look);
                // Dismisses the question without pressing Remove: the dark pass selects the same
                // account again and needs it stored.
                shown->reject();
            }
        // Lets closed dialogs finish their pending events before the window is destroyed at the
        // end of the pass.
        orvtest::drainEvents();
    }
}

}  // namespace
