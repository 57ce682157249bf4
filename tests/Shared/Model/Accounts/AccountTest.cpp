/*
 * Pins the stored form of an account, the questions asked about what its keys can do, and the
 * texts written to the log. Nearly all cases start from sample() and change one or a few fields. A
 * distinction runs through them: an absent access list means the key was never tested, while an
 * empty list means it was tested and can do nothing. The log checks compare whole strings, so the
 * wording and the order of the parts are fixed here.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "Model/Accounts/Account.h"
#include "platform/AppLog.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using A = ASCKeyAccess;

// Sets just the four required fields, leaving access, listing key and vendor number absent. The id
// is given in lower case, yet it is written in upper case.
Account sample() {
    Account a;
    a.id = QUuid::fromString(QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"));
    a.name = "Studio";
    a.issuerId = "69a6de7e-aaaa-47e3-e053-5b8c7c11a4d1";
    a.keyId = "2X9R4HXF34";
    return a;
}

// The reference is made from the upper-case id, the form toJson writes. The argument is unused,
// since the accounts passed in here all keep the id of sample().
QString ref(const Account&) {
    return AppLog::reference("acct", "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B");
}

TEST(Account, JsonForm) {
    Account full = sample();
    full.keyAccess = QList<ASCKeyAccess>{A::analyticsReports, A::reportRequests, A::listing};
    full.listingKeyId = "LISTKEY1";
    // The spaces are deliberate: the stored number has to survive the round trip as typed, and
    // trimming is left to effectiveVendorNumber.
    full.vendorNumber = " 8512345 ";
    const QJsonObject object = full.toJson();
    EXPECT_EQ(object.value("id"), QJsonValue("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    EXPECT_EQ(object.value("keyAccess"), (QJsonArray{"analyticsReports", "reportRequests", "listing"}));
    EXPECT_EQ(roundTrip(full), full);

    const Account bare = sample();
    // Optional fields without a value are left out and not written as null, though null is
    // accepted on reading.
    EXPECT_EQ(bare.toJson().keys(), (QStringList{"id", "issuerId", "keyId", "name"}));
    EXPECT_EQ(roundTrip(bare), bare);

    // Each rejected row names the kind of error and the path it must report, down to the list
    // index in keyAccess[0]. Text of the right type but with bad content is dataCorrupted; a
    // number in place of text is typeMismatch. The last argument runs on the accepted row, where
    // the unknown key must leave no trace.
    expectDecoding<Account>(
        {
            {"lower-case id, nulls, unknown keys",
             R"({"id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b","name":"Studio","issuerId":"69a6de7e-aaaa-47e3-e053-5b8c7c11a4d1",
             "keyId":"2X9R4HXF34","keyAccess":null,"listingKeyId":null,"privateKey":"x"})",
             decodes},
            {"missing keyId", R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","name":"n","issuerId":"i"})",
             keyNotFound, "keyId"},
            {"id not a UUID", R"({"id":"acct-1","name":"n","issuerId":"i","keyId":"k"})", dataCorrupted,
             "id"},
            {"id in braces",
             R"({"id":"{6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B}","name":"n","issuerId":"i","keyId":"k"})",
             dataCorrupted, "id"},
            {"unknown access",
             R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","name":"n","issuerId":"i","keyId":"k","keyAccess":["sales"]})",
             dataCorrupted, "keyAccess[0]"},
            {"vendor number as number",
             R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","name":"n","issuerId":"i","keyId":"k","vendorNumber":85})",
             typeMismatch, "vendorNumber"},
        },
        [](const Account& a) { EXPECT_EQ(a, sample()); });
}

// An untested key is not said to lack anything, but an empty list lacks both abilities. Report
// requests alone give neither ability, so that row matches the empty one.
TEST(Account, KeyRolePredicates) {
    const std::optional<QList<ASCKeyAccess>> untested;
    const struct {
        const char* name;
        std::optional<QList<ASCKeyAccess>> access;
        // A listing key fills the listing gap but not the description of the main key: analytics
        // only with "L" no longer lacks listing, yet the main key is still analytics only. For the
        // wish for a separate key, even an empty string counts as present.
        std::optional<QString> listingKey;
        bool lacksAnalytics, lacksListing, listingOnly, analyticsOnly, wantsListingKey;
    } cases[] = {
        {"untested", untested, std::nullopt, false, false, false, false, false},
        {"untested with listing key", untested, QString(""), false, false, false, false, true},
        {"tested, nothing", QList<ASCKeyAccess>{}, std::nullopt, true, true, false, false, true},
        {"both abilities", QList<ASCKeyAccess>{A::analyticsReports, A::listing}, std::nullopt, false, false,
         false, false, false},
        {"both abilities with listing key", QList<ASCKeyAccess>{A::analyticsReports, A::listing},
         QString("L"), false, false, false, false, true},
        {"report requests only", QList<ASCKeyAccess>{A::reportRequests}, std::nullopt, true, true, false,
         false, true},
        {"listing only", QList<ASCKeyAccess>{A::listing}, std::nullopt, true, false, true, false, true},
        {"analytics only", QList<ASCKeyAccess>{A::analyticsReports}, std::nullopt, false, true, false, true,
         true},
        {"analytics only with listing key", QList<ASCKeyAccess>{A::analyticsReports}, QString("L"), false,
         false, false, true, true},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure in any of the five checks below.
        SCOPED_TRACE(c.name);
        Account a = sample();
        a.keyAccess = c.access;
        a.listingKeyId = c.listingKey;
        EXPECT_EQ(a.lacksAnalyticsKey(), c.lacksAnalytics);
        EXPECT_EQ(a.lacksListingKey(), c.lacksListing);
        EXPECT_EQ(a.mainKeyIsListingOnly(), c.listingOnly);
        EXPECT_EQ(a.mainKeyIsAnalyticsOnly(), c.analyticsOnly);
        EXPECT_EQ(a.wantsSeparateListingKey(), c.wantsListingKey);
    }
}

TEST(Account, EffectiveVendorNumber) {
    Account a = sample();
    EXPECT_EQ(a.effectiveVendorNumber(), std::nullopt);
    // Blank text counts as no vendor number, so a caller never gets an empty string from this
    // input.
    a.vendorNumber = " \t\n ";
    EXPECT_EQ(a.effectiveVendorNumber(), std::nullopt);
    a.vendorNumber = "  8512345\n";
    EXPECT_EQ(a.effectiveVendorNumber(), "8512345");
}

TEST(Account, LogTextsHoldNoPrivateDetail) {
    Account a = sample();
    a.vendorNumber = "8512345";
    // The reference is short and holds eight hex digits, so a log line can be tied to an account
    // without showing the whole id.
    EXPECT_TRUE(QRegularExpression("^acct-[0-9a-f]{8}$").match(ref(a)).hasMatch());
    // At most the last four characters of a key id are shown: 2X9R4HXF34 becomes …XF34. An id of
    // three characters, as in ABC below, appears whole.
    EXPECT_EQ(a.logDescription(), ref(a) + " main key …XF34 (untested), listing key none");
    a.keyAccess = QList<ASCKeyAccess>{};
    EXPECT_EQ(a.logDescription(), ref(a) + " main key …XF34 (nothing), listing key none");
    a.keyAccess = QList<ASCKeyAccess>{A::analyticsReports, A::reportRequests};
    a.keyId = "ABC";
    // The log treats an empty listing key like a missing one and prints "none".
    a.listingKeyId = "";
    EXPECT_EQ(a.logDescription(),
              ref(a) + " main key …ABC (analyticsReports+reportRequests), listing key none");
    // The name, issuer and vendor number must not appear in any part of the text.
    for (const QString& secret : {a.name, a.issuerId, *a.vendorNumber})
        EXPECT_FALSE(a.logDescription().contains(secret));

    EXPECT_EQ(a.changeSummary(std::nullopt), "added " + a.logDescription());
    // No change gives no summary at all, so a caller can tell it from an edit.
    EXPECT_EQ(a.changeSummary(a), std::nullopt);

    Account renamed = a;
    renamed.name = "New name";
    // A rename is mentioned, but neither the old nor the new name is printed.
    EXPECT_EQ(renamed.changeSummary(a), "edited " + ref(a) + ": renamed; now " + renamed.logDescription());

    // Changes every field but the id, which ties both states to the same reference. The summary
    // has its own fixed order: the listing key comes before the access, although it is assigned
    // after it here.
    Account edited = a;
    edited.keyId = "NEWKEY9876";
    // Dropping the test result is also reported as "retested"; the closing description then shows
    // the key as untested.
    edited.keyAccess.reset();
    edited.listingKeyId = "LIST5555";
    edited.issuerId = "other";
    edited.vendorNumber.reset();
    edited.name = "Other";
    EXPECT_EQ(edited.changeSummary(a),
              "edited " + ref(a) +
                  ": main key …ABC → …9876, listing key none → …5555, main key access "
                  "retested, issuer changed, vendor number changed, renamed; now " +
                  ref(a) + " main key …9876 (untested), listing key …5555");

    Account reordered = a;
    // The list is compared in order, so the same two abilities swapped make the accounts unequal
    // and produce a summary.
    reordered.keyAccess = QList<ASCKeyAccess>{A::reportRequests, A::analyticsReports};
    EXPECT_NE(reordered, a);
    EXPECT_EQ(reordered.changeSummary(a),
              "edited " + ref(a) + ": main key access retested; now " + reordered.logDescription());
}

TEST(Account, HashingFollowsEquality) {
    Account a = sample();
    Account b = sample();
    EXPECT_EQ(qHash(a), qHash(b));
    // Turns an untested key into one tested with no abilities. The hash has to take in that
    // difference too; equal hashes would be legal for unequal accounts, but here they would show
    // that the field is ignored.
    b.keyAccess = QList<ASCKeyAccess>{};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

}  // namespace
