/*
 * Tests collecting an app's ratings over all storefronts, from a single lookup to the verdict on a
 * whole sweep. LookupStandIn plays the public lookup on a local HTTP server with scripted answers
 * per storefront, and the fixture's sleeper records the waits, so retries and pacing are checked
 * without any delay. The remaining tests call the parsing, the verdict and the weighted average
 * directly with literal data.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>
#include <map>
#include <mutex>

#include "Services/AppStore/RatingsCollection.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"

using namespace orv;
using R = RatingsCollection;

namespace {

// average is pasted in as raw JSON text, and null leaves the field out. QByteArray::number writes
// a double with six significant digits by default, so a count of 1234567 would be sent as
// 1.23457e+06.
QByteArray rated(double count, const char* average = nullptr) {
    QByteArray body = R"({"resultCount":1,"results":[{"wrapperType":"software","userRatingCount":)" +
                      QByteArray::number(count);
    if (average) body += QByteArray(R"(,"averageUserRating":)") + average;
    return body + "}]}";
}
const QByteArray empty = R"({"resultCount":0,"results":[]})";

// A local stand-in of the public lookup: per storefront, a script of answers (status, body), the
// last one repeating. Storefronts without a script answer with the fallback: empty results unless a
// test sets another.
class LookupStandIn {
public:
    struct Answer {
        int status;
        QByteArray body;
    };
    LookupStandIn() {
        server.server().Get(
            "/lookup", server.recording([this](const httplib::Request& req, httplib::Response& res) {
                const std::string country = req.get_param_value("country");
                // httplib runs handlers on its own worker threads. The lock keeps two requests
                // from taking the same answer out of a script at once.
                std::lock_guard lock(mutex);
                Answer answer = fallback;
                if (auto it = scripts.find(country); it != scripts.end() && !it->second.empty()) {
                    // The answer is copied before its entry is erased, and the last entry is never
                    // erased. A script of 404 then 200 therefore answers 404 once and 200 from
                    // then on.
                    answer = it->second.front();
                    if (it->second.size() > 1) it->second.erase(it->second.begin());
                }
                res.status = answer.status;
                res.set_content(answer.body.toStdString(), "application/json");
            }));
        // Started last, when the handler is registered and all members it reads have been
        // initialised.
        server.start();
    }
    void script(const std::string& country, std::vector<Answer> answers) {
        // Replaces what is left of an earlier script for the same storefront.
        scripts[country] = std::move(answers);
    }
    int requestsFor(const std::string& country) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.target.find("country=" + country) != std::string::npos) ++n;
        return n;
    }

    // Must stay declared before base, whose initialiser asks it for its URL: members are
    // initialised in the order of their declaration.
    orvtest::LocalHTTPServer server;
    orvtest::ScopedEnv base{"ORVENNA_APPSTORE_BASE_URL", server.url().toString().toUtf8()};
    std::mutex mutex;
    std::map<std::string, std::vector<Answer>> scripts;
    Answer fallback{200, empty};
};

class RatingsSweepTest : public ::testing::Test {
protected:
    R::Sleeper sleeper() {
        // Notes the wait and returns at once. The function holds a pointer to the fixture, so it
        // must not be used after the test ends.
        return [this](int ms) { waits.push_back(ms); };
    }
    LookupStandIn standIn;
    std::vector<int> waits;
};

TEST_F(RatingsSweepTest, RetriesServerErrorsAndGivesUpOnClientErrors) {
    standIn.script("gb", {{503, "busy"}, {503, "busy"}, {200, rated(40, "4.5")}});
    const auto rating =
        R::lookUpStorefrontRating("123", "gb", AppStoreEndpoint::defaultFetch(), 1.0, sleeper());
    EXPECT_EQ(rating, R::StorefrontRating::rated(40, 4.5));
    // Two waits for three attempts: 500 before the second and 2000 before the third. No wait
    // follows the answer that succeeds.
    EXPECT_EQ(waits, (std::vector<int>{500, 2000}));
    EXPECT_EQ(standIn.server.requests().front().target, "/lookup?id=123&country=gb");

    waits.clear();
    // The single answer repeats, so each attempt sees it. A 429 is tried three times like a server
    // error, unlike the 404 below, which is final after one request.
    standIn.script("de", {{429, ""}});
    EXPECT_EQ(R::lookUpStorefrontRating("123", "de", AppStoreEndpoint::defaultFetch(), 1.0, sleeper()),
              R::StorefrontRating::unreachable());
    EXPECT_EQ(standIn.requestsFor("de"), 3);

    standIn.script("fr", {{404, ""}});
    EXPECT_EQ(R::lookUpStorefrontRating("123", "fr", AppStoreEndpoint::defaultFetch(), 1.0, sleeper()),
              R::StorefrontRating::unreachable());
    EXPECT_EQ(standIn.requestsFor("fr"), 1);
}

TEST_F(RatingsSweepTest, SweepPacesReportsProgressAndAsksTheUnreachableOnceMore) {
    standIn.script("us", {{200, rated(300, "4.0")}});
    standIn.script("de", {{200, rated(100, "5.0")}});
    standIn.script("jp", {{200, rated(7)}});  // no average: counted, not weighted
    // A 404 is not retried within a pass, so the first pass uses up one entry and the second pass
    // gets the empty result. For "it" both passes fail.
    standIn.script("fr", {{404, ""}, {200, empty}});
    standIn.script("it", {{404, ""}, {404, ""}});
    std::vector<std::pair<int, int>> progress;
    const auto sweep = R::sweepStorefronts("123", AppStoreEndpoint::defaultFetch(), 1.0, sleeper(),
                                           [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(sweep.answered, (QMap<QString, double>{{"us", 300}, {"de", 100}, {"jp", 7}}));
    EXPECT_EQ(sweep.averages, (QMap<QString, double>{{"us", 4.0}, {"de", 5.0}}));
    EXPECT_EQ(sweep.unreachable, QStringList{"it"});
    // Of 179 storefronts three answered with a count and one stayed unreachable, which leaves 175,
    // "fr" among them.
    EXPECT_EQ(sweep.unlisted.size(), 179 - 3 - 1);
    EXPECT_EQ(sweep.unlisted.last(), "fr") << "found unlisted in the second pass";
    // Progress covers the first pass only: the two storefronts asked again add no calls, so done
    // never exceeds the total.
    ASSERT_EQ(progress.size(), 179u);
    EXPECT_EQ(progress.front(), std::make_pair(1, 179));
    EXPECT_EQ(progress.back(), std::make_pair(179, 179));
    // One pacing wait of 120 for each lookup, 179 in the first pass and 2 in the second. Other
    // waits are not counted here.
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 120), 179 + 2);
    EXPECT_EQ(standIn.requestsFor("it"), 2);

    const auto verdict =
        R::judgeRatingsSweep(sweep.answered, sweep.unlisted, sweep.unreachable, std::nullopt);
    EXPECT_TRUE(verdict.accepted);
    // 300 + 100 + 7, so a storefront without an average still counts towards the total.
    EXPECT_EQ(verdict.total, 407);
    // (300 * 4.0 + 100 * 5.0) / 400 = 4.25. The 7 ratings from "jp" are left out of the divisor as
    // well, or the average would be pulled down.
    EXPECT_EQ(R::weightedAverageRating(sweep.answered, sweep.averages), 4.25);
}

// An App Store that answers no storefront ends the sweep after six in a row, instead of asking all 179
// three times and then once more; a run of five unanswered storefronts followed by an answer goes on.
TEST_F(RatingsSweepTest, AnUnreachableAppStoreEndsTheSweepEarly) {
    standIn.fallback = {503, "down"};
    const auto down = R::sweepStorefronts("123", AppStoreEndpoint::defaultFetch(), 1.0, sleeper());
    EXPECT_TRUE(down.storeUnreachable);
    // All storefronts are reported as unreachable, including those the sweep never got to ask.
    EXPECT_EQ(down.unreachable, R::ratingsStorefronts());
    EXPECT_TRUE(down.answered.isEmpty() && down.unlisted.isEmpty());
    // Three attempts for each storefront of the run and nothing more, so there was no second pass
    // either.
    EXPECT_EQ(standIn.server.requests().size(), size_t(3 * R::unreachableRunLimit));

    standIn.fallback = {200, empty};
    // Five failures are one short of the limit. Their scripts repeat the 503, so the second pass
    // cannot reach them either.
    for (const char* country : {"us", "gb", "ca", "au", "de"}) standIn.script(country, {{503, "down"}});
    const auto flaky = R::sweepStorefronts("123", AppStoreEndpoint::defaultFetch(), 1.0, sleeper());
    EXPECT_FALSE(flaky.storeUnreachable);
    EXPECT_EQ(flaky.unreachable, (QStringList{"us", "gb", "ca", "au", "de"}))
        << "asked again in the second pass";
    EXPECT_EQ(flaky.unlisted.size(), 179 - 5);
}

TEST(RatingsParseTest, CountAndAverage) {
    using K = R::ParsedCount::Kind;
    // An empty results list means the app is not listed, while a missing list or a count that is
    // negative or not a number is unreadable. An average of 0 or above 5 is dropped on its own,
    // and the count beside it stays valid.
    const struct {
        const char* body;
        K kind;
        std::optional<double> average;
    } cases[] = {
        {R"({"results":[{"userRatingCount":12,"averageUserRating":4.2}]})", K::count, 4.2},
        {R"({"results":[{"userRatingCount":12.0}]})", K::count, std::nullopt},
        {R"({"results":[{"userRatingCount":12,"averageUserRating":0}]})", K::count, std::nullopt},
        {R"({"results":[{"userRatingCount":12,"averageUserRating":5.5}]})", K::count, std::nullopt},
        {R"({"results":[]})", K::notListed, std::nullopt},
        {R"({"results":[{"userRatingCount":-1}]})", K::unreadable, std::nullopt},
        {R"({"results":[{"userRatingCount":"12"}]})", K::unreadable, std::nullopt},
        {R"({"results":[1]})", K::unreadable, std::nullopt},
        {R"({"other":[]})", K::unreadable, std::nullopt},
        {"<html>", K::unreadable, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::parseRatingCount(c.body).kind, c.kind) << c.body;
        EXPECT_EQ(R::parseAverageRating(c.body), c.average) << c.body;
    }
}

TEST(RatingsVerdictTest, CoverageAndLastTotalRules) {
    const QStringList& all = R::ratingsStorefronts();
    ASSERT_EQ(all.size(), 179);
    // Deals out the storefronts in list order: the first ones are unreachable, the next 40 have 10
    // ratings each, the rest are unlisted. split(5) gives 5, 40 and 134.
    const auto split = [&](int unreachable) {
        QMap<QString, double> answered;
        QStringList unlisted, missing;
        for (int i = 0; i < all.size(); ++i) {
            if (i < unreachable)
                missing << all[i];
            else if (i < unreachable + 40)
                answered.insert(all[i], 10);
            else
                unlisted << all[i];
        }
        return std::make_tuple(answered, unlisted, missing);
    };
    {
        // 174 of 179 answered is 97.2% and passes. One fewer, 173 of 179 or 96.6%, is refused
        // below, so the limit lies between the two. Unlisted storefronts count as answered.
        auto [a, u, r] = split(5);
        EXPECT_TRUE(R::judgeRatingsSweep(a, u, r, std::nullopt).accepted);
    }
    {
        auto [a, u, r] = split(6);
        const auto verdict = R::judgeRatingsSweep(a, u, r, std::nullopt);
        EXPECT_FALSE(verdict.accepted);
        EXPECT_EQ(verdict.reason, "coverage 96.6% — only 173 of 179 storefronts answered");
    }
    // Coverage is complete here, but with no count at all there is nothing to accept.
    EXPECT_EQ(R::judgeRatingsSweep({}, all, {}, std::nullopt).reason, "no storefront listed the app");

    auto [a, u, r] = split(0);
    r = QStringList{"us", "gb"};
    // The last total is 50000, of which the two unreachable storefronts held 300, or 0.6%. That is
    // too much even though coverage is high. The reason names them in alphabetical order, not in
    // the order given.
    QMap<QString, double> last{{"us", 100}, {"gb", 200}, {"de", 49700}};
    const auto rejected = R::judgeRatingsSweep(a, u, r, last);
    EXPECT_FALSE(rejected.accepted);
    EXPECT_EQ(rejected.reason, "unreachable storefronts were 0.6% of the last total (gb, us)");
    // Now they held 200 of 50000, or 0.4%, which is tolerated.
    last = {{"us", 100}, {"gb", 100}, {"de", 49800}, {"fr", 0}};
    EXPECT_TRUE(R::judgeRatingsSweep(a, u, r, last).accepted);
    // Storefronts absent from, or zero in, the last map add nothing.
    EXPECT_TRUE(R::judgeRatingsSweep(a, u, {"fr", "it"}, last).accepted);
}

TEST(RatingsAverageTest, WeightedByCount) {
    // (100 * 4.0 + 300 * 5.0) / 400 = 4.75, where a plain mean of the two would be 4.5.
    EXPECT_EQ(R::weightedAverageRating({{"us", 100}, {"de", 300}}, {{"us", 4.0}, {"de", 5.0}}), 4.75);
    // With a total weight of 0 there is no average, rather than a division by zero.
    EXPECT_EQ(R::weightedAverageRating({{"us", 0}}, {{"us", 4.0}}), std::nullopt);
}

}  // namespace
