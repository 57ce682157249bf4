/*
 * Checks the model behind adding a language to an App Store listing, first as plain state and then
 * against a fake App Store Connect server. The first test builds the model from a hand-made
 * snapshot and drives the locale and name choices that decide whether creation is possible. The
 * second plugs a real client into the model's environment, so a create call travels from the model
 * through the prepared closure to HTTP requests and comes back as a phase change or the closed
 * signal. The server's answers must be registered before createLanguage, because the requests run
 * while the test waits. Both tests share one snapshot builder.
 */
#include <gtest/gtest.h>

#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/NewLanguageError.h"
#include "Shared/Services/ASC/ASCClientFixture.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Phase = ListingNewLanguageModel::Phase;

namespace {

// The app info holds names in en-US and de-DE whatever locales are passed; the argument decides
// just which locales version v2 has texts for. That gap lets a test pick a language, such as
// de-DE, that has an app name but no version text yet.
ListingSnapshot listing(const QStringList& locales) {
    ListingSnapshot snapshot;
    snapshot.primaryLocale = "en-US";
    ListingLocalization en;
    en.locale = "en-US";
    en.name = "Snapshot";
    ListingLocalization de;
    de.locale = "de-DE";
    de.name = "Schnappschuss";
    snapshot.appInfo = {en, de};
    ListingVersion version;
    version.id = "v2";
    version.versionString = "2.0";
    version.platform = "IOS";
    snapshot.versions = {version};
    QList<ListingLocalization> texts;
    for (const QString& locale : locales) texts.append(ListingLocalization{locale, {}, {}, {}, {}, {}, {}});
    // The texts are keyed by the version's id, so this key has to match version.id above or the
    // version would have no texts.
    snapshot.texts.insert("v2", ListingVersionText{QDateTime::currentDateTimeUtc(), texts});
    return snapshot;
}

}  // namespace

TEST(ListingNewLanguageModel, LocalesAndNames) {
    EXPECT_EQ(ListingNewLanguageModel::appStoreLocales().size(), 50);
    EXPECT_TRUE(
        ListingNewLanguageModel::availableLocales(ListingNewLanguageModel::appStoreLocales()).isEmpty());
    // Locale codes match without regard to case: "EN-us" takes en-US out, leaving 50 - 1 = 49.
    const QStringList available = ListingNewLanguageModel::availableLocales({"EN-us"});
    EXPECT_EQ(available.size(), 49);
    EXPECT_EQ(available.first(), "ar-SA");

    TrackedApp app;
    app.name = "Snapshot App";
    const ListingSnapshot snapshot = listing({"en-US"});
    // The environment is left empty because nothing in this test starts a creation.
    ListingNewLanguageModel model(app, snapshot, snapshot.versions.first(), {});
    EXPECT_EQ(model.title(), "Version 2.0 for iPhone & iPad");
    EXPECT_EQ(model.locale(), "ar-SA");
    // ar-SA has no app info of its own, so the name falls back to the one in the primary locale,
    // "Snapshot", and not to the app's name, "Snapshot App".
    EXPECT_EQ(model.name(), "Snapshot");
    model.setLocale("de-DE");
    EXPECT_EQ(model.name(), "Schnappschuss");
    // Once a name is typed it stays through a change of locale; before that, the suggestion
    // follows the locale, as the step to de-DE showed.
    model.setName("Mein Name");
    model.setLocale("fr-FR");
    EXPECT_EQ(model.name(), "Mein Name");
    // A name of spaces counts as blank and blocks creation for fr-FR. Going back to de-DE, which
    // has a name in the app info, makes creation possible again.
    model.setName("  ");
    EXPECT_FALSE(model.canCreate());
    model.setLocale("de-DE");
    EXPECT_TRUE(model.canCreate());

    // With texts in each App Store locale there is nothing left to offer, so the chosen locale is
    // empty and creation stays off.
    const ListingSnapshot full = listing(ListingNewLanguageModel::appStoreLocales());
    ListingNewLanguageModel none(app, full, full.versions.first(), {});
    EXPECT_EQ(none.locale(), "");
    EXPECT_FALSE(none.canCreate());
}

using ListingNewLanguageSaveTest = ASCClientFixture;

TEST_F(ListingNewLanguageSaveTest, CreatesThroughTheClientAndReportsFailures) {
    TrackedApp app;
    app.id = "111";
    app.name = "Snapshot";
    const ListingSnapshot snapshot = listing({"en-US"});
    QStringList usage;
    ListingNewLanguageModel::Environment environment;
    // Creation has two stages: the outer function receives the version's id, and the closure it
    // returns makes the requests with the locale, name and cancel token. The id is captured by
    // value because the closure outlives the outer call.
    environment.prepareCreate = [this](const QString& versionID) -> ListingNewLanguageModel::Create {
        return [this, versionID](const QString& locale, const QString& name, const qsw::CancelToken& cancel) {
            makeClient(ASCServerInterface::Purpose::listing)
                ->addLanguage("111", versionID, locale, name, cancel);
        };
    };
    environment.errorMessage = [](const std::exception_ptr& error, const QString&) {
        return ASCErrorText::message(error);
    };
    // Records signal and locale as one string, so a single list comparison at the end checks both
    // the text and the number of signals.
    environment.usage = [&](const QString& signal, const QMap<QString, QString>& parameters) {
        usage.append(signal + " " + parameters.value("locale"));
    };
    ListingNewLanguageModel model(app, snapshot, snapshot.versions.first(), environment);
    model.setLocale("fr-FR");
    std::optional<QString> closed;
    QObject::connect(&model, &ListingNewLanguageModel::closed, &model,
                     [&](const std::optional<QString>& locale) { closed = locale; });

    // First attempt: the app's one info record is already in distribution and has no
    // localizations, so there is no record in which a French name could be added. The creation
    // must end in the noAppName error.
    const QJsonObject infos{
        {"data", QJsonArray{QJsonObject{{"id", "ai1"},
                                        {"attributes", QJsonObject{{"state", "READY_FOR_DISTRIBUTION"}}}}}}};
    server.onJSON("GET", "/v1/apps/111/appInfos", 200, infos);
    server.onJSON("GET", "/v1/appInfos/ai1/appInfoLocalizations", 200, QJsonObject{{"data", QJsonArray{}}});
    model.createLanguage();
    // The phase changes before createLanguage returns, while the result arrives later through the
    // event loop, hence the wait on the next step.
    EXPECT_EQ(model.phase().kind, Phase::Kind::creating);
    ASSERT_TRUE(waitUntil([&] { return model.phase().kind != Phase::Kind::creating; }));
    EXPECT_EQ(model.phase().message, NewLanguageError::noAppName().description());

    const QJsonObject editable{
        {"data", QJsonArray{QJsonObject{{"id", "ai1"},
                                        {"attributes", QJsonObject{{"state", "PREPARE_FOR_SUBMISSION"}}}}}}};
    // The second attempt needs an editable app info, so the answer already registered for this
    // route is replaced. The empty localization list from the first attempt stays in force, which
    // makes the client post a new one.
    server.set("GET", "/v1/apps/111/appInfos", FakeASCServer::json(200, editable));
    server.onJSON("POST", "/v1/appInfoLocalizations", 201, QJsonObject{});
    server.onJSON("GET", "/v1/appStoreVersions/v2/appStoreVersionLocalizations", 200,
                  QJsonObject{{"data", QJsonArray{}}});
    server.onJSON("POST", "/v1/appStoreVersionLocalizations", 201, QJsonObject{});
    // The same model is used again after its failure, without choosing the locale or name anew.
    model.createLanguage();
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(closed, "fr-FR");
    // One entry after two attempts: the failed one sent no usage signal.
    EXPECT_EQ(usage, QStringList{"Listing.languageAdded fr-FR"});
    // The name was never typed in this test. fr-FR has no app info in the snapshot, so the posted
    // name is the suggestion taken from the primary locale.
    EXPECT_EQ(server.requests("POST", "/v1/appInfoLocalizations")
                  .front()
                  .json()["data"]
                  .toObject()["attributes"]
                  .toObject()["name"],
              "Snapshot");
}
