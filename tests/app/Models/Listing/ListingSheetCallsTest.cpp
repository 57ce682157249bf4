// The listing sheets' prepared calls: a preparation that throws answers from the event loop like a
// failed call, with the environment's text or the fallback; a creation's usage signal carries
// "demo"; a read that a later one replaced is dropped, failure and all (no key re-test for it).
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/Models/Listing/ListingSheetCalls.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// Builds an error text function that notes the reason it was asked with and answers with the
// exception's own text. It keeps a reference to the list, which must outlive the function.
ListingSheetCalls::ErrorMessage messages(QStringList& asked) {
    return [&asked](const std::exception_ptr& error, const QString& reason) {
        asked.append(reason);
        try {
            // An exception_ptr cannot be read directly; rethrowing it is the way to reach what().
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    };
}

}  // namespace

TEST(ListingSheetCalls, CreationAnswersOnceFromTheEventLoop) {
    // The two throw flags pick the stage that fails: while the call is prepared, or later when the
    // work runs. The failure text is what the caller should receive.
    struct Case {
        const char* name;
        bool throwsWhilePrepared;
        bool throwsOnTheWorker;
        bool withMessages;
        QString failure;  // empty: created
    };
    // The last row passes no error text function, so the answer is the creation's fallback
    // sentence and the exception's own text is lost.
    const QList<Case> cases{
        {"created", false, false, true, {}},
        {"key check refuses", true, false, true, "no listing key"},
        {"request fails", false, true, true, "409"},
        {"no error texts", true, false, false, "Couldn’t add the version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        // These lists are new for each row, so a signal or answer from one case cannot hide a
        // fault in the next.
        QStringList asked;
        QStringList usage;
        QStringList answers;
        // The first text is the reason handed to the error function, the second the fallback for
        // the user. The closing true becomes the parameter demo = "true" in the usage signal.
        ListingSheetCalls::Creation creation{"a refused new version",
                                             "Couldn’t add the version.",
                                             "Listing.versionCreated",
                                             {{"platform", "IOS"}},
                                             true};
        ListingSheetCalls::create(
            &context,
            [&]() -> ListingSheetCalls::Work {
                // Throws inside the preparation, before there is any work to run. create must
                // catch this itself, or the exception would leave the call below.
                if (c.throwsWhilePrepared) throw std::runtime_error("no listing key");
                return [&c](const qsw::CancelToken&) {
                    if (c.throwsOnTheWorker) throw std::runtime_error("409");
                };
            },
            {}, creation, c.withMessages ? messages(asked) : ListingSheetCalls::ErrorMessage(),
            [&](const QString& signal, const QMap<QString, QString>& parameters) {
                usage.append(signal + " " + parameters.value("platform") + " " + parameters.value("demo"));
            },
            [&] { answers.append("created"); }, [&](const QString& message) { answers.append(message); });
        EXPECT_TRUE(answers.isEmpty());  // never inline
        ASSERT_TRUE(orvtest::waitUntil([&] { return !answers.isEmpty(); }));
        // Runs whatever is still queued after the first answer, so a second answer would be seen
        // by the exact list comparison.
        orvtest::drainEvents();
        EXPECT_EQ(answers, QStringList{c.failure.isEmpty() ? QString("created") : c.failure});
        // Usage is counted for a creation that succeeded; both kinds of failure leave the list
        // empty.
        EXPECT_EQ(usage,
                  c.failure.isEmpty() ? QStringList{"Listing.versionCreated IOS true"} : QStringList{});
        // On failure the error function is asked once, with the creation's reason. It is not asked
        // on success, and cannot be when none was given.
        EXPECT_EQ(asked, c.failure.isEmpty() || !c.withMessages ? QStringList{}
                                                                : QStringList{"a refused new version"});
    }
}

TEST(ListingSheetCalls, AReplacedReadIsDropped) {
    QObject context;
    QStringList asked;
    QStringList answers;
    bool current = true;
    // Starts a read whose result is wanted as long as current is true. The flag is captured by
    // reference, so a change made after the start still counts.
    const auto read = [&](std::function<ListingFixModel::Read()> prepare) {
        ListingSheetCalls::readSource(
            &context, prepare, {}, messages(asked), [&] { return current; },
            [&](const ListingFix::Source& source) { answers.append(source.appName); },
            [&](const QString& message) { answers.append(message); });
    };
    // The preparation throws at once, but the failure is just queued. Clearing the flag before the
    // events run shows that the check happens on delivery, not at the start.
    read([]() -> ListingFixModel::Read { throw std::runtime_error("no account"); });
    current = false;  // a later load took its place
    orvtest::drainEvents();
    EXPECT_TRUE(answers.isEmpty());
    // The error function was not consulted either. Dropping just the message would not be enough,
    // since asking for the text can have effects of its own.
    EXPECT_TRUE(asked.isEmpty());

    current = true;
    // With the flag set again, a successful read delivers its source through the same helper.
    read([] {
        return [](const qsw::CancelToken&) {
            ListingFix::Source source;
            source.appName = "Snapshot";
            return source;
        };
    });
    ASSERT_TRUE(orvtest::waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QStringList{"Snapshot"});
    read([]() -> ListingFixModel::Read { throw std::runtime_error("no account"); });
    ASSERT_TRUE(orvtest::waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.last(), "no account");
    // One entry after two failures: the dropped one left no trace. The reason comes from
    // readSource itself, as the helper above does not pass any.
    EXPECT_EQ(asked, QStringList{"a refused listing fix"});
}
