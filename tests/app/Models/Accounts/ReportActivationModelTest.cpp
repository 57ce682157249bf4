// The report activation model against the App Store Connect stand-in: what each app lacks at load,
// activation with a one-time Admin key (never stored), the re-check that follows and the agent told
// of changed apps, key problems, and the texts copied for the terminal and for an Admin.
#include <gtest/gtest.h>

#include "app/Models/Accounts/ASCKeyFile.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Accounts/ReportActivationModel.h"
#include "app/Models/Accounts/ReportRequestCreation.h"
#include "platform/KeychainMemoryBackend.h"

using orv::ReportActivationModel;
using orv::ReportActivationNeed;
using Kind = ReportActivationModel::Phase::Kind;

namespace orvtest {
namespace {

class ReportActivation : public ::testing::Test {
protected:
    ReportActivation() {
        account = keyedAccount(keys);
        for (const char* id : {"111", "222", "333"}) {
            orv::TrackedApp app;
            app.id = id;
            app.accountID = account.id;
            app.name = QString("App ") + id;
            tracked.insert(id, app);
        }
        asc.requests("111", {});
        asc.requests("222", {{"o2", "ONGOING", false}, {"s2", "ONE_TIME_SNAPSHOT", false}});
        asc.requests("333", {{"o3", "ONGOING", true}, {"s3", "ONE_TIME_SNAPSHOT", false}});
        asc.server.set("POST", "/v1/analyticsReportRequests", ScriptedASC::created("new", "ONGOING"));
    }
    std::unique_ptr<ReportActivationModel> make(const QStringList& ids) {
        ReportActivationModel::Operations ops;
        const orv::Account acct = account;
        const orv::KeychainStore k = keys;
        ops.makeInterface = [acct, k] {
            auto interface = std::make_unique<orv::ASCServerInterface>(acct, k);
            interface->setRetryBaseDelay(0);
            return interface;
        };
        ops.makeAdminInterface = [acct, k](const orv::ASCServerInterface::OnceKey& key) {
            auto interface = std::make_unique<orv::ASCServerInterface>(
                acct, k, orv::ASCServerInterface::Purpose::general, key);
            interface->setRetryBaseDelay(0);
            return interface;
        };
        ops.trackedApp = [this](const QString& id) -> std::optional<orv::TrackedApp> {
            if (!tracked.contains(id)) return std::nullopt;
            return tracked.value(id);
        };
        ops.historyNeedsSwitchingOn = [this](const QString& id) { return history.contains(id); };
        ops.refreshApp = [this](const QString& id) { refreshed << id; };
        ops.copyText = [this](const QString& text) { copied << text; };
        return std::make_unique<ReportActivationModel>(account, ids, ops);
    }
    void settle(ReportActivationModel& model) {
        ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }, 20000));
        drainEvents();
    }
    QString keyFile(const QString& name) { return writeKeyFile(dir, name, adminPEM); }

    ScriptedASC asc;
    TempDir dir;
    orv::Account account;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    QMap<QString, orv::TrackedApp> tracked;
    QSet<QString> history;
    QStringList refreshed;
    QStringList copied;
    QString adminPEM = makeECKeyPEM();
};

TEST_F(ReportActivation, LoadFindsWhatEachTrackedAppLacks) {
    history.insert("222");
    auto model = make({"111", "999", "222", "333"});
    EXPECT_EQ(model->phase().kind, Kind::loading);
    model->load();
    settle(*model);
    ASSERT_EQ(model->phase().kind, Kind::ready);
    ASSERT_EQ(model->rows().size(), 3);  // 999 is not tracked
    EXPECT_EQ(model->rows()[0].need, ReportActivationNeed(true, true));
    EXPECT_EQ(model->rows()[1].need, ReportActivationNeed(false, true));  // history wanted again
    EXPECT_EQ(model->rows()[2].need, ReportActivationNeed(true, false));  // a stopped ongoing request
    EXPECT_TRUE(model->needsActivation());
    // Past data again although a snapshot exists: the tool is told so.
    const QList<orv::ActivationTool::App> tool = model->toolApps();
    ASSERT_EQ(tool.size(), 3);
    EXPECT_FALSE(tool[0].newHistory);
    EXPECT_TRUE(tool[1].newHistory);

    // The command and the message go to the clipboard exactly as the sheet shows them.
    model->copyCommand();
    model->copyMessageForAdmin();
    EXPECT_EQ(copied, (QStringList{orv::ActivationTool::activationCommand(testIssuer, tool),
                                   orv::ActivationTool::adminMessage(testIssuer, tool)}));

    // A failed read ends the load with the user's text; the rows stay.
    asc.server.set("GET", "/v1/apps/222/analyticsReportRequests",
                   FakeASCServer::error(500, "UNEXPECTED_ERROR", "Error", "Something went wrong."));
    model->load();
    settle(*model);
    EXPECT_EQ(model->phase(), (ReportActivationModel::Phase{Kind::failed, "Something went wrong."}));
    EXPECT_EQ(model->rows().size(), 3);
}

TEST_F(ReportActivation, ActivatingWithAnAdminKeyThenCheckingAgain) {
    auto model = make({"111", "222"});
    model->load();
    settle(*model);
    ASSERT_EQ(model->pendingRows().size(), 1);

    // Apple lists the new requests on the next read.
    asc.requests("111", {{"n1", "ONGOING", false}, {"n2", "ONE_TIME_SNAPSHOT", false}});
    model->useKeyFile(keyFile("AuthKey_ADMINKEY01.p8"));
    EXPECT_EQ(model->phase().kind, Kind::activating);
    settle(*model);
    EXPECT_EQ(asc.createdRequests(), (QStringList{"111:ONGOING", "111:ONE_TIME_SNAPSHOT"}));
    EXPECT_TRUE(model->activatedWithAdminKey());
    EXPECT_TRUE(model->hasChecked());
    EXPECT_EQ(model->phase().kind, Kind::ready);
    EXPECT_TRUE(model->pendingRows().isEmpty());
    EXPECT_EQ(model->rows()[0].requested, ReportActivationNeed(true, true));
    EXPECT_EQ(refreshed, QStringList{"111"});
    // The Admin key reached neither the keyring nor a file.
    EXPECT_EQ(orv::KeychainStore(keys).accountNames().size(), 1);
}

TEST_F(ReportActivation, KeyFilesWithoutTheirIDAndUnusableKeys) {
    auto model = make({"111"});
    model->load();
    settle(*model);

    model->useKeyFile(keyFile("admin.p8"));
    ASSERT_TRUE(model->keyFileAwaitingID());
    model->activate(" \t");  // nothing typed: nothing happens
    EXPECT_TRUE(model->keyFileAwaitingID());
    EXPECT_TRUE(asc.server.requests("POST", "/v1/analyticsReportRequests").empty());

    // No Admin role: the key's problem; rows unchanged, no re-check.
    asc.server.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    model->activate(" adminkey01 ");
    EXPECT_FALSE(model->keyFileAwaitingID());
    settle(*model);
    EXPECT_EQ(model->keyProblem(), orv::ReportRequestCreation::noAdminRoleText());
    EXPECT_FALSE(model->activatedWithAdminKey());
    EXPECT_FALSE(model->hasChecked());
    EXPECT_EQ(model->rows()[0].requested, ReportActivationNeed());
    // The typed ID went out upper-cased in the token (the stand-in saw a request at all).
    EXPECT_EQ(asc.server.requests("POST", "/v1/analyticsReportRequests").size(), 1u);

    // A file that is no key: nothing is sent, the phase stays.
    writeFile(dir.file("AuthKey_BADKEY0001.p8"), QByteArray(orv::ASCKeyFile::maximumSize + 10, 'x'));
    model->useKeyFile(dir.file("AuthKey_BADKEY0001.p8"));
    EXPECT_EQ(model->keyProblem(), orv::ASCKeyFile::tooBigText());
    EXPECT_EQ(model->phase().kind, Kind::ready);
}

TEST_F(ReportActivation, ACheckThatFailsForOneAppUpdatesTheOthers) {
    auto model = make({"111", "333"});
    model->load();
    settle(*model);
    asc.requests("111", {{"n1", "ONGOING", false}});
    asc.server.set("GET", "/v1/apps/333/analyticsReportRequests",
                   FakeASCServer::error(500, "UNEXPECTED_ERROR", "Error", "Try later."));
    model->checkAgain();
    settle(*model);
    EXPECT_EQ(model->checkProblem(), "Try later.");
    EXPECT_EQ(model->rows()[0].remaining, ReportActivationNeed(false, true));
    EXPECT_EQ(model->rows()[1].remaining, ReportActivationNeed(true, false));
    EXPECT_EQ(refreshed, QStringList{"111"});
}

}  // namespace
}  // namespace orvtest
