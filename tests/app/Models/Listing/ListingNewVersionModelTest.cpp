/*
 * Checks the model behind creating a new App Store version: the number it suggests, the numbers it
 * refuses as used, the version it names as copy source, and the creation itself. The first test
 * works on lists of existing versions alone and needs no environment. The second connects the
 * model to a client and a fake server, lets one creation be refused and the next succeed on the
 * same model, then inspects the request that was sent.
 */
#include <gtest/gtest.h>

#include "Services/ASC/ASCErrorText.h"
#include "Shared/Services/ASC/ASCClientFixture.h"
#include "app/Models/Listing/ListingNewVersionModel.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Phase = ListingNewVersionModel::Phase;

namespace {

// The number is optional because a version's versionString is; the platform is fixed to IOS, the
// one the models of the first test are built for.
ListingVersion version(const QString& id, std::optional<QString> number, const QString& state) {
    ListingVersion v;
    v.id = id;
    v.versionString = std::move(number);
    v.state = state;
    v.platform = "IOS";
    return v;
}

}  // namespace

TEST(ListingNewVersionModel, SuggestionUsedNumbersAndCopySource) {
    TrackedApp app;
    ListingNewVersionModel empty(app, "IOS", {}, {});
    // Without earlier versions the suggestion starts at 1.0 and there is nothing to copy from.
    EXPECT_EQ(empty.versionString(), "1.0");
    EXPECT_EQ(empty.copySourceVersion(), std::nullopt);

    // The last component is raised as a whole number and the prefix is kept: v2.9 becomes v2.10,
    // not v3.0.
    ListingNewVersionModel vee(app, "IOS", {version("a", QString("v2.9"), "READY_FOR_SALE")}, {});
    EXPECT_EQ(vee.versionString(), "v2.10");
    // "2.x" has no number at its end to raise, so the field starts empty instead of holding a
    // guess.
    ListingNewVersionModel none(app, "IOS", {version("a", QString("2.x"), "READY_FOR_SALE")}, {});
    EXPECT_EQ(none.versionString(), "");

    // The released 2.0.0 is the copy source even though 3.0 is higher, because 3.0 is still being
    // prepared. The last case of this test shows the fallback: with no released version, the one
    // in preparation is used.
    ListingNewVersionModel model(app, "IOS",
                                 {version("a", QString("2.0.0"), "READY_FOR_SALE"),
                                  version("b", QString("3.0"), "PREPARE_FOR_SUBMISSION")},
                                 {});
    EXPECT_EQ(model.copySourceVersion(), "2.0.0");
    // Numbers are compared by value, not as text: surrounding spaces are dropped, 00 equals 0, and
    // a missing component counts as 0, so all three spellings collide with 2.0.0.
    for (const QString& typed : {QString("2.0"), QString(" 2.0 "), QString("2.00")}) {
        model.setVersionString(typed);
        EXPECT_TRUE(model.isUsedVersionString()) << typed.toStdString();
        EXPECT_FALSE(model.canCreate());
    }
    model.setVersionString("2.0.1");
    EXPECT_TRUE(model.canCreate());
    // Blank input is not reported as a used number, yet it still blocks creation; the two answers
    // are separate.
    model.setVersionString("  ");
    EXPECT_FALSE(model.isUsedVersionString());
    EXPECT_FALSE(model.canCreate());
    ListingNewVersionModel preparing(app, "IOS", {version("b", QString("3.0"), "PREPARE_FOR_SUBMISSION")},
                                     {});
    EXPECT_EQ(preparing.copySourceVersion(), "3.0");
}

using ListingNewVersionSaveTest = ASCClientFixture;

TEST_F(ListingNewVersionSaveTest, CreatesAndReportsRefusals) {
    TrackedApp app;
    app.id = "111";
    QStringList usage;
    ListingNewVersionModel::Environment environment;
    // The outer function prepares the call and the closure it returns sends the request. App id
    // and platform are fixed here, so what the model contributes to the request body is the
    // version number.
    environment.prepareCreate = [this]() -> ListingNewVersionModel::Create {
        return [this](const QString& versionString, const qsw::CancelToken& cancel) {
            makeClient(ASCServerInterface::Purpose::listing)
                ->createVersion("111", "MAC_OS", versionString, cancel);
        };
    };
    environment.errorMessage = [](const std::exception_ptr& error, const QString&) {
        return ASCErrorText::message(error);
    };
    environment.usage = [&](const QString& signal, const QMap<QString, QString>& parameters) {
        usage.append(signal + " " + parameters.value("platform"));
    };
    // With no versions given, the model starts with the suggestion 1.0, which the first attempt
    // sends without any typing.
    ListingNewVersionModel model(app, "MAC_OS", {}, environment);
    std::optional<QString> closed;
    QObject::connect(&model, &ListingNewVersionModel::closed, &model,
                     [&](const std::optional<QString>& number) { closed = number; });

    // A 403 from the server must be shown as advice about the key's role for listings, not as the
    // raw error code.
    server.on("POST", "/v1/appStoreVersions", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    model.createVersion();
    ASSERT_TRUE(waitUntil([&] { return model.phase().kind == Phase::Kind::failed; }));
    EXPECT_EQ(model.phase().message, ASCErrorText::keyRoleMessage(ASCKeyAccess::listing));
    // A refusal leaves the form usable, so the same model can try again.
    EXPECT_TRUE(model.canCreate());

    server.set("POST", "/v1/appStoreVersions",
               FakeASCServer::json(
                   201, QJsonObject{{"data", QJsonObject{{"id", "new"}, {"type", "appStoreVersions"}}}}));
    // The spaces must be gone from both the closed signal and the request body.
    model.setVersionString(" 1.0 ");
    model.createVersion();
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(closed, "1.0");
    EXPECT_EQ(usage, QStringList{"Listing.versionCreated MAC_OS"});
    // Two POST requests have been recorded by now; the last is the accepted one. Comparing the
    // whole attributes object also catches any extra attribute.
    const QJsonObject body = server.requests("POST", "/v1/appStoreVersions").back().json()["data"].toObject();
    EXPECT_EQ(body["attributes"].toObject(), (QJsonObject{{"platform", "MAC_OS"}, {"versionString", "1.0"}}));
    EXPECT_EQ(body["relationships"].toObject()["app"].toObject()["data"].toObject()["id"], "111");
}
