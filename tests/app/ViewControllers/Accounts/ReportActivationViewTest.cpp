// The report activation sheet over a model against the App Store Connect stand-in: the status text of
// each row, the first page and the footer by phase, the three ways on the steps page, the copied
// state on a manual clock, and the key ID entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Common/ShellTestSupport.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/ViewControllers/Accounts/ReportActivationView.h"
#include "app/Views/Accounts/SetupChoiceCard.h"
#include "app/Views/Common/SetupSheetHeader.h"
#include "platform/KeychainMemoryBackend.h"

using orv::ReportActivationModel;
using orv::ReportActivationNeed;
using orv::ReportActivationView;
using Method = ReportActivationView::Method;

namespace orvtest {
namespace {

// In each pair the first flag stands for daily reports and the second for past data. A row counts
// as requested only when the request covers all that remains: with both remaining and only daily
// reports requested, the text is empty. With nothing remaining, the text depends on the need at
// the start: daily reports give Active, past data alone gives Past data requested, and no need
// gives Already active.
TEST(ReportActivationView, StatusTextOfARow) {
    struct Case {
        ReportActivationNeed need;
        ReportActivationNeed remaining;
        ReportActivationNeed requested;
        QString text;
    };
    const Case cases[] = {
        {{true, true}, {true, true}, {true, true}, "Requested, not confirmed yet"},
        {{true, true}, {true, true}, {true, false}, ""},
        {{true, false}, {true, false}, {true, false}, "Requested, not confirmed yet"},
        {{true, false}, {true, false}, {}, "Needs daily reports only"},
        {{false, true}, {false, true}, {false, true}, "Requested, not confirmed yet"},
        {{true, true}, {false, true}, {}, "Daily reports active, past data still needed"},
        {{false, true}, {false, true}, {}, "Needs past data only"},
        {{true, false}, {}, {}, "Active"},
        {{false, true}, {}, {}, "Past data requested"},
        {{}, {}, {}, "Already active"},
    };
    // The fourth field of a case is the expected text and also names the case when it fails. The
    // one case that expects no text shows up without a name.
    for (const Case& row : cases) {
        ReportActivationModel::Row r;
        r.need = row.need;
        r.remaining = row.remaining;
        r.requested = row.requested;
        EXPECT_EQ(ReportActivationView::statusText(r), row.text) << row.text.toStdString();
    }
}

// App 111 has no report requests and 222 has both kinds, so 111 needs activating and 222 is
// already done. Which of them a sheet covers is up to open(), called by each test, which leaves
// room to script other answers first.
class ActivationSheet : public ::testing::Test {
protected:
    ActivationSheet() {
        account = keyedAccount(keys);
        for (const char* id : {"111", "222"}) {
            orv::TrackedApp app;
            app.id = id;
            app.name = QString("App ") + id;
            tracked.insert(id, app);
        }
        asc.requests("111", {});
        asc.requests("222", {{"o2", "ONGOING", false}, {"s2", "ONE_TIME_SNAPSHOT", false}});
    }
    // The order counts: the operations are completed before the model receives them, and the model
    // is loaded only once its signal is connected and the sheet is there to follow it. On return
    // the first load has finished.
    void open(const QStringList& ids) {
        auto ops = activationOperations(account, keys, tracked);
        ops.copyText = [this](const QString& text) { copied << text; };
        auto* model = new ReportActivationModel(account, ids, ops);
        QObject::connect(model, &ReportActivationModel::closeRequested, [this] { ++closed; });
        ReportActivationView::Environment environment;
        // The sheet keeps time by this clock, so the copied state ends when a test advances it and
        // no real waiting is needed.
        environment.clock = &clock;
        environment.chooseFile = [this](QWidget*) { return nextFile; };
        sheet = std::make_unique<ReportActivationView>(model, environment);
        sheet->resize(560, 640);
        model->load();
        settle();
    }
    // Waits for the model first and then lets pending events run, so that the sheet has caught up
    // before a test reads its texts.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !sheet->model().isBusy(); }, 20000));
        drainEvents();
    }
    static bool shown(QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

    ScriptedASC asc;
    orv::Account account;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    QMap<QString, orv::TrackedApp> tracked;
    ManualTaskClock clock;
    QStringList copied;
    std::optional<QString> nextFile;
    TempDir dir;
    int closed = 0;
    // Declared last and so destroyed first, while the clock and the fields used by its callbacks
    // still exist.
    std::unique_ptr<ReportActivationView> sheet;
};

TEST_F(ActivationSheet, TheFirstPageAndTheWaysToActivate) {
    open({"111", "222"});
    EXPECT_EQ(sheet->header()->title(), "Activate Analytics Reports");
    EXPECT_EQ(sheet->header()->subtitle(), "Acme");
    const QStringList texts = sheet->pageTexts();
    EXPECT_TRUE(texts.first().startsWith("Analytics reports for these apps need to be activated"));
    // This is the row of 222, listed for information beside 111, which still needs activating.
    EXPECT_TRUE(texts.contains("Already active"));
    EXPECT_TRUE(texts.contains("Choose how to activate them:"));
    EXPECT_TRUE(sheet->card(Method::adminKey)->isSelected());
    EXPECT_TRUE(sheet->card(Method::adminKey)->isEnabled());
    EXPECT_EQ(sheet->card(Method::terminal)->title(), "Run an open-source tool in a terminal");
    EXPECT_EQ(sheet->primaryButton()->text(), "Continue");
    EXPECT_TRUE(sheet->primaryButton()->isDefault());
    // Only one button may answer Return, and while something is left to activate it is not Done.
    EXPECT_FALSE(sheet->doneButton()->isDefault());
    EXPECT_TRUE(shown(sheet->checkAgainButton()));
    EXPECT_FALSE(shown(sheet->backButton()));

    // The Admin key's steps: no Check Again there.
    sheet->primaryButton()->click();
    // Asserted because the checks that follow read the same buttons, which have other texts on the
    // first page.
    ASSERT_TRUE(sheet->showsSteps());
    EXPECT_EQ(sheet->primaryButton()->text(), "Choose Admin Key…");
    EXPECT_FALSE(shown(sheet->checkAgainButton()));
    EXPECT_TRUE(shown(sheet->backButton()));

    // The terminal: the command shown is the command copied; "Copied" for two seconds.
    sheet->backButton()->click();
    sheet->card(Method::terminal)->click();
    sheet->primaryButton()->click();
    EXPECT_EQ(sheet->primaryButton()->text(), "Copy Command");
    EXPECT_TRUE(shown(sheet->checkAgainButton()));
    // Either form of the step is accepted, with its number or without.
    EXPECT_TRUE(sheet->pageTexts().contains("3. Open a terminal, paste the command, and press Enter.") ||
                sheet->pageTexts().contains("Open a terminal, paste the command, and press Enter."));
    sheet->primaryButton()->click();
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied.first(), sheet->textBoxText());
    EXPECT_EQ(sheet->primaryButton()->text(), "Copied");
    clock.advance(1000);
    // The first click at 0 set the end at 2000, and this one at 1000 does not move it. Had it
    // started a new two seconds, the button would still read Copied at 2000.
    sheet->primaryButton()->click();  // a second click a second later ...
    clock.advance(1000);
    EXPECT_EQ(sheet->primaryButton()->text(), "Copy Command");  // ... ends with the first's two seconds
    clock.advance(1000);
    // At 3000, where two seconds counted from the second click would end, nothing changes any
    // more.
    EXPECT_EQ(sheet->primaryButton()->text(), "Copy Command");

    // Asking an Admin: the message.
    sheet->backButton()->click();
    sheet->card(Method::askAdmin)->click();
    sheet->primaryButton()->click();
    EXPECT_EQ(sheet->primaryButton()->text(), "Copy Message");
    sheet->primaryButton()->click();
    EXPECT_EQ(copied.last(), sheet->textBoxText());
    // The message asks for App 111 alone, since 222 needs nothing.
    EXPECT_TRUE(
        copied.last().startsWith("Could you activate App Store Connect analytics reports for App 111?"));
    // Back turns "Copied" back at once.
    sheet->backButton()->click();
    // The clock has not been advanced since the message was copied, so leaving the page is what
    // ended the copied state.
    EXPECT_FALSE(sheet->isCopied());
}

// With 222 alone there is nothing to activate, so the sheet has no ways to choose from and Return
// goes to Done, which asks to close.
TEST_F(ActivationSheet, AllSetAtLoadHasOneDone) {
    open({"222"});
    EXPECT_TRUE(
        sheet->pageTexts().contains("All set. Apple usually delivers the first data within 1–2 days."));
    EXPECT_FALSE(shown(sheet->primaryButton()));
    EXPECT_TRUE(sheet->doneButton()->isDefault());
    EXPECT_FALSE(shown(sheet->checkAgainButton()));
    // The cards are not built at all in this state, so asking for one gives null instead of a
    // hidden widget.
    EXPECT_EQ(sheet->card(Method::adminKey), nullptr);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(closed, 1);
}

TEST_F(ActivationSheet, AnAdminKeyWithoutItsIDInTheName) {
    open({"111"});
    sheet->primaryButton()->click();
    // The name carries no key ID, so the sheet has to ask for it before it can activate anything.
    // The path is set before the click that asks for the file.
    nextFile = writeKeyFile(dir, "admin.p8");
    sheet->primaryButton()->click();
    drainEvents();
    ASSERT_TRUE(sheet->keyIDField());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    // Spaces alone do not count as an ID.
    QTest::keyClicks(sheet->keyIDField(), "   ");
    EXPECT_FALSE(sheet->activateButton()->isEnabled());
    sheet->keyIDField()->clear();
    // The refusal is scripted before Return is pressed, since that key press starts the request.
    asc.server.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    QTest::keyClicks(sheet->keyIDField(), "adminkey01");
    EXPECT_TRUE(sheet->activateButton()->isEnabled());
    QTest::keyClick(sheet->keyIDField(), Qt::Key_Return);
    // Read before settle(), while the request is still under way. Afterwards the footer would no
    // longer tell.
    EXPECT_EQ(sheet->footerStatus(), "Asking Apple…");
    settle();
    EXPECT_TRUE(sheet->pageTexts().contains(
        "That key doesn’t have the Admin role. Choose a key with the Admin role."));
    // A refused key leaves the button on, so that another file can be chosen straight away.
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());

    // With the Admin role the sheet slides back to the first page and shows what the check found.
    asc.server.set("POST", "/v1/analyticsReportRequests", ScriptedASC::created("n", "ONGOING"));
    // The answer to the check that follows the activation: now both kinds of request exist for
    // 111, so nothing remains and its row reads Active. It is scripted before activate(), which
    // leads to that check.
    asc.requests("111", {{"n1", "ONGOING", false}, {"n2", "ONE_TIME_SNAPSHOT", false}});
    // Calls the model directly with the file and its ID, since the typed entry has been covered
    // above.
    sheet->model().activate(dir.file("admin.p8"), "ADMINKEY01");
    settle();
    EXPECT_EQ(sheet->page(), ReportActivationView::Page::choose);
    EXPECT_TRUE(sheet->pageTexts().contains("Active"));
    EXPECT_TRUE(sheet->pageTexts().contains("Open App Store Connect"));
}

}  // namespace
}  // namespace orvtest
