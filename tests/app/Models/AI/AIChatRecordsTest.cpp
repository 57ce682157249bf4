/*
 * Covers the data side of the AI chats: chat records to and from JSON, the resume identifier,
 * titles, groups by age, and the splitting of a model's reply into visible text, a listing
 * proposal and a question. Records come from literal JSON or from fields set by hand, and replies
 * from literal text with fenced blocks that are whole, unusable or still incomplete. The grouping
 * tests pass in the current time and a calendar, so their results do not hang on the machine's
 * clock or time zone. The tests share no state.
 */
#include <gtest/gtest.h>

#include "app/Models/AI/AIChat.h"
#include "app/Models/AI/AIChatGrouping.h"
#include "app/Models/AI/AIChatReply.h"
#include "platform/JsonCoding.h"
#include "support/TestSupport.h"

namespace {

using orv::AIBackend;
using orv::AIChat;
using orv::AIChatGrouping;
using orv::AIChatMessage;
using orv::AIChatQuestion;
using orv::AIChatReply;
using orv::ListingFixProposal;

using orvtest::utc;

// Lets the decoding error through, which the loop over broken records in the next test relies on.
AIChat decode(const char* json) {
    return AIChat::fromJson(orv::json::Object::parse(QByteArray(json)));
}

TEST(AIChatRecords, DefaultsForOmittedKeysAndTheKeysWritten) {
    // Just the three required keys are given; everything checked below is a default. The id is in
    // lower case on purpose, to show the change of case on writing.
    const AIChat chat = decode(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","appID":"123",
                                   "createdAt":"2025-05-01T12:34:56Z"})");
    EXPECT_EQ(chat.title, "New chat");
    EXPECT_TRUE(chat.titleIsGenerated);
    EXPECT_EQ(chat.updatedAt, chat.createdAt);
    EXPECT_FALSE(chat.rawBackend || chat.resumeID || chat.modelID);
    EXPECT_TRUE(chat.messages.isEmpty());
    const QJsonObject json = chat.toJson();
    // Unset optionals are left out and not written as null. QJsonObject returns its keys sorted,
    // so this list has to stay alphabetical.
    EXPECT_EQ(json.keys(), (QStringList{"appID", "createdAt", "id", "messages", "title", "titleIsGenerated",
                                        "updatedAt"}));
    // The id is written in capitals although it was read in lower case, which matters to anything
    // that compares ids as text.
    EXPECT_EQ(json.value("id").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(json.value("createdAt").toString(), "2025-05-01T12:34:56Z");

    // The first three records each lack one required key. The last has them all, but its time has
    // a fraction of a second, which is refused too.
    for (
        const char* broken :
        {R"({"appID":"1","createdAt":"2025-05-01T12:34:56Z"})",
         R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","createdAt":"2025-05-01T12:34:56Z"})",
         R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","appID":"1"})",
         R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","appID":"1","createdAt":"2025-05-01T12:34:56.5Z"})"})
        EXPECT_THROW(decode(broken), orv::json::DecodingError) << broken;

    // A message, unlike a chat, has no required key: an empty object decodes to an unknown role,
    // empty text and the epoch.
    const AIChatMessage message = AIChatMessage::fromJson(orv::json::Object::parse("{}"));
    EXPECT_EQ(message.rawRole, "unknown");
    EXPECT_EQ(message.text, "");
    EXPECT_EQ(message.at, utc("1970-01-01T00:00:00Z"));
    EXPECT_FALSE(message.wasInterrupted);
    EXPECT_EQ(message.toJson().keys(), (QStringList{"at", "role", "text", "wasInterrupted"}));

    // Fills in the optionals and a message so that the round trip below covers the keys left out
    // above. The times are whole seconds, as the format requires.
    AIChat full = chat;
    full.rawBackend = "codex";
    full.resumeID = "t-1";
    full.modelID = "gpt";
    full.messages = {AIChatMessage{"user", "Hi", utc("2025-05-01T12:35:00Z"), false}};
    EXPECT_EQ(AIChat::fromJson(orv::json::Object(full.toJson())), full);
}

TEST(AIChatRecords, ResumeIdentifierOnlyForTheBackendThatAnswered) {
    AIChat chat;
    chat.rawBackend = "codex";
    chat.resumeID = "thread-1";
    EXPECT_EQ(chat.resumeIDFor(AIBackend::codex), "thread-1");
    EXPECT_FALSE(chat.resumeIDFor(AIBackend::openRouter));
    // An empty identifier counts as none, even for the right backend.
    chat.resumeID = "";
    EXPECT_FALSE(chat.resumeIDFor(AIBackend::codex));
    chat.resumeID = "thread-1";
    // An identifier with no record of who issued it is not offered to anyone.
    chat.rawBackend.reset();
    EXPECT_FALSE(chat.resumeIDFor(AIBackend::codex));
    // A stored name that does not match the backend asked about gives nothing; it must not fall
    // back to another backend.
    chat.rawBackend = "gemini";
    EXPECT_FALSE(chat.resumeIDFor(AIBackend::claude));
}

TEST(AIChatRecords, CleanTitle) {
    // The limit is 48 characters: 48 digits stay whole, while 49 are cut to 48 plus an ellipsis.
    // In the conversion rate question the 48th character is the "i" of "in", so the cut goes back
    // to the end of "week" and drops the comma before adding the ellipsis. Titles with nothing
    // left after trimming quotes and punctuation become "New chat".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"   ", "New chat"},
        {"\u201CHow are sales?\u201D", "How are sales"},
        {"?!.", "New chat"},
        {"a  b\t\nc", "a b c"},
        {"What happened to my conversion rate last week, in Germany",
         "What happened to my conversion rate last week\u2026"},
        {"123456789012345678901234567890123456789012345678",
         "123456789012345678901234567890123456789012345678"},
        {"1234567890123456789012345678901234567890123456789",
         "123456789012345678901234567890123456789012345678\u2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIChat::cleanTitle(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Characters are grapheme clusters: 48 flags are 48 characters.
    QString flags;
    // Each flag is two code points and four UTF-16 units, so 48 flags have a QString size of 192.
    // A limit counted by size would keep just 12 of them.
    for (int i = 0; i < 48; ++i) flags += QString::fromUtf8("\U0001F1E9\U0001F1EA");
    EXPECT_EQ(AIChat::cleanTitle(flags), flags);
    // The first line that is not blank becomes the title and later lines are dropped; the usual
    // cleaning then removes the question mark.
    EXPECT_EQ(AIChat::titleFromQuestion("\n\nHow are sales?\nmore"), "How are sales");
    EXPECT_EQ(AIChat::titleFromQuestion(" \n "), "New chat");
}

TEST(AIChatGrouping, AgeAndTimeTexts) {
    const AIChatGrouping::Calendar calendar{QTimeZone("Europe/Berlin"), Qt::Monday};
    const QDateTime now = utc("2025-05-07T15:00:00+02:00");
    // On the same calendar day the text is a 12-hour clock time without a leading zero, where
    // midnight and noon both read 12:00. The 23:59 case lies after now and still counts as the
    // same day.
    EXPECT_EQ(AIChatGrouping::ageText(utc("2025-05-07T09:05:00+02:00"), now, calendar), "9:05am");
    EXPECT_EQ(AIChatGrouping::ageText(utc("2025-05-07T00:00:00+02:00"), now, calendar), "12:00am");
    EXPECT_EQ(AIChatGrouping::ageText(utc("2025-05-07T12:00:00+02:00"), now, calendar), "12:00pm");
    EXPECT_EQ(AIChatGrouping::ageText(utc("2025-05-07T23:59:00+02:00"), now, calendar), "11:59pm");
    // Calendar days count, not spans of 24 hours: this is about 15 hours before now and already a
    // day ago.
    EXPECT_EQ(AIChatGrouping::ageText(utc("2025-05-06T23:59:00+02:00"), now, calendar), "1 day ago");
    // 8 days to the end of March, 30 in April and 7 in May make 45, and the clock change in
    // between must not shift the count.
    EXPECT_EQ(AIChatGrouping::ageText(utc("2025-03-23T12:00:00+01:00"), now, calendar), "45 days ago");
    EXPECT_EQ(AIChatGrouping::bucketTitle(utc("2025-05-04T12:00:00+02:00"), now, calendar), "3 days ago");
}

TEST(AIChatGrouping, BucketsAtWeekMonthAndYearEdges) {
    // Wednesday 7 May 2025 in Berlin.
    const QDateTime now = utc("2025-05-07T15:00:00+02:00");
    // The two calendars differ just in the first day of the week, and each date below is tried
    // with both.
    const AIChatGrouping::Calendar monday{QTimeZone("Europe/Berlin"), Qt::Monday};
    const AIChatGrouping::Calendar sunday{QTimeZone("Europe/Berlin"), Qt::Sunday};
    // Up to six days back the title counts days, then weeks, then calendar months, then calendar
    // years. 9 April is four weeks back by either calendar, but 1 April is five, so it turns into
    // "Last month".
    const struct {
        const char* date;
        const char* mondayTitle;
        const char* sundayTitle;
    } cases[] = {
        {"2025-05-07T00:05:00+02:00", "Today", "Today"},
        {"2025-05-07T23:55:00+02:00", "Today", "Today"},
        {"2025-05-08T10:00:00+02:00", "Today", "Today"},  // tomorrow after a clock change
        {"2025-05-06T10:00:00+02:00", "Yesterday", "Yesterday"},
        {"2025-05-05T10:00:00+02:00", "2 days ago", "2 days ago"},
        {"2025-05-01T10:00:00+02:00", "6 days ago", "6 days ago"},
        // Wednesday a week ago: the previous week either way.
        {"2025-04-30T10:00:00+02:00", "Last week", "Last week"},
        // Monday 28 April: the previous week with either first day.
        {"2025-04-28T10:00:00+02:00", "Last week", "Last week"},
        // Sunday 27 April: Monday weeks put it two weeks back, Sunday weeks one.
        {"2025-04-27T10:00:00+02:00", "2 weeks ago", "Last week"},
        {"2025-04-09T10:00:00+02:00", "4 weeks ago", "4 weeks ago"},
        {"2025-04-01T10:00:00+02:00", "Last month", "Last month"},
        {"2025-03-20T10:00:00+01:00", "2 months ago", "2 months ago"},
        {"2024-06-30T10:00:00+02:00", "11 months ago", "11 months ago"},
        {"2024-05-30T10:00:00+02:00", "Last year", "Last year"},
        {"2023-12-31T10:00:00+01:00", "2 years ago", "2 years ago"},
    };
    // Months and years go by the calendar and not by elapsed time: June 2024 is 11 months before
    // May 2025, May 2024 is 12 and so "Last year", and 31 December 2023 is "2 years ago" after
    // little more than 16 months.
    for (const auto& c : cases) {
        EXPECT_EQ(AIChatGrouping::bucketTitle(utc(c.date), now, monday), c.mondayTitle) << c.date;
        EXPECT_EQ(AIChatGrouping::bucketTitle(utc(c.date), now, sunday), c.sundayTitle) << c.date;
    }
}

TEST(AIChatGrouping, GroupsNewestFirstWithOneTitleEach) {
    const AIChatGrouping::Calendar calendar{QTimeZone::utc(), Qt::Monday};
    const QDateTime now = utc("2025-05-07T15:00:00Z");
    auto chat = [](const char* title, const char* created) {
        AIChat c;
        c.title = title;
        c.createdAt = utc(created);
        return c;
    };
    // Yesterday's chat comes first and today's three are shuffled, so the order of the groups and
    // the order inside a group both have to come from sorting by creation time.
    const QList<AIChat> chats{chat("y", "2025-05-06T10:00:00Z"), chat("a", "2025-05-07T09:00:00Z"),
                              chat("b", "2025-05-07T11:00:00Z"), chat("c", "2025-05-07T10:00:00Z")};
    const QList<AIChatGrouping::Group> groups = AIChatGrouping::groups(chats, now, calendar);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].title, "Today");
    QStringList titles;
    for (const AIChat& c : groups[0].chats) titles << c.title;
    EXPECT_EQ(titles, (QStringList{"b", "c", "a"}));
    EXPECT_EQ(groups[1].title, "Yesterday");
    EXPECT_TRUE(AIChatGrouping::groups({}, now, calendar).isEmpty());
}

// Wraps the JSON in the fence that the parser looks for. There is no line break after the closing
// fence, so a block can also end the reply.
QString questionBlock(const char* json) {
    return QStringLiteral("```orvenna-question\n") + json + "\n```";
}

TEST(AIChatReply, SplitsBlocksFromTheVisibleText) {
    // No block: unchanged, untrimmed.
    const AIChatReply plain = AIChatReply::parse("  Hello\n");
    EXPECT_EQ(plain.visible, "  Hello\n");
    // None means that the reply has no listing block, which is different from the Unreadable
    // result tested further down.
    EXPECT_EQ(plain.listingFix, ListingFixProposal::Parsed(ListingFixProposal::None{}));
    EXPECT_FALSE(plain.question);

    const AIChatReply options = AIChatReply::parse(
        "Pick one.\n\n" +
        questionBlock(
            R"({"question":" Which? ","options":[{"label":"Yes"},{"label":"Yes"},{"label":"No","detail":"  "},
                         {"label":"A","detail":"first"},{"label":" "},{"label":"B"},{"label":"C"}]})"));
    EXPECT_EQ(options.visible, "Pick one.");
    ASSERT_TRUE(options.question);
    EXPECT_EQ(options.question->question, "Which?");
    // Of the seven options, the second "Yes" and the blank label are dropped, and the blank detail
    // of "No" counts as none. Five remain, and the list stops at four, so "C" is left out.
    const QList<AIChatQuestion::Option> expected{{"Yes", {}}, {"No", {}}, {"A", QString("first")}, {"B", {}}};
    EXPECT_EQ(options.question->options, expected);

    // A single option, a blank question, options that are not an array, and text that is not JSON.
    // In each case the block is still removed from the visible text, so the raw JSON does not
    // show.
    for (const char* unusable : {R"({"question":"Q","options":[{"label":"Only"}]})",
                                 R"({"question":"  ","options":[{"label":"A"},{"label":"B"}]})",
                                 R"({"question":"Q","options":"A, B"})", "not json"}) {
        const AIChatReply reply = AIChatReply::parse("Text\n" + questionBlock(unusable));
        EXPECT_EQ(reply.visible, "Text") << unusable;
        EXPECT_FALSE(reply.question) << unusable;
    }

    // Still streaming: the text before the opening fence, trimmed, and no card.
    const AIChatReply partial =
        AIChatReply::parse("Answer so far.\n\n```orvenna-question\n{\"question\":\"Q\",");
    EXPECT_EQ(partial.visible, "Answer so far.");
    EXPECT_FALSE(partial.question);
    // A listing block that is still open counts as None and not as Unreadable, because the rest of
    // it may yet arrive.
    const AIChatReply partialListing = AIChatReply::parse("Done.\n```orvenna-listing-changes\n{\"changes\":");
    EXPECT_EQ(partialListing.listingFix, ListingFixProposal::Parsed(ListingFixProposal::None{}));
}

TEST(AIChatReply, ListingBlockBeforeOrAfterTheQuestion) {
    // The second change has a field but no text or locale, so one item is expected to survive.
    const QString listing = QStringLiteral(
        "```orvenna-listing-changes\n"
        R"({"appId":"123","changes":[{"field":"subtitle","locale":"de-DE","text":"Neu"},{"field":"x"}]})"
        "\n```");
    const QString question =
        questionBlock(R"({"question":"Apply?","options":[{"label":"Yes"},{"label":"No"}]})");
    // Both orders must give the same result: taking one block out may not disturb the other or
    // leave line breaks behind in the visible text.
    for (const QString& answer :
         {"Changed.\n" + listing + "\n" + question, "Changed.\n" + question + "\n" + listing}) {
        const AIChatReply reply = AIChatReply::parse(answer);
        EXPECT_EQ(reply.visible, "Changed.");
        ASSERT_TRUE(reply.question);
        // get_if gives null when the result is None or Unreadable, so the assertion must come
        // before the proposal is used.
        const auto* proposal = std::get_if<ListingFixProposal>(&reply.listingFix);
        ASSERT_TRUE(proposal);
        EXPECT_EQ(proposal->appID, "123");
        ASSERT_EQ(proposal->items.size(), 1);
        EXPECT_EQ(proposal->items[0].text, "Neu");
        EXPECT_FALSE(proposal->items[0].platform);
    }
    // This block is closed but has no changes, so it is reported as Unreadable and still taken out
    // of the visible text.
    const AIChatReply unreadable =
        AIChatReply::parse("Changed.\n```orvenna-listing-changes\n{\"appId\":\"123\"}\n```");
    EXPECT_EQ(unreadable.listingFix, ListingFixProposal::Parsed(ListingFixProposal::Unreadable{}));
    EXPECT_EQ(unreadable.visible, "Changed.");
}

}  // namespace
