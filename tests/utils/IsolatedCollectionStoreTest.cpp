/*
 * Runs one set of checks against two stores that each hold a keyed map, d, and a list, a, and then
 * checks the main-thread store's own promise. Both stores accept calls from other threads. The
 * main-thread one carries such a call over to the main thread, so a test has to keep the event
 * loop turning until its workers are done, and join them afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include "support/TestSupport.h"
#include "utils/IsolatedCollectionStore.h"
#include "utils/MainActorIsolatedCollectionStore.h"

namespace {

// Both stores offer one set of operations; every test here runs against each of them.
template <typename Store>
class CollectionStoreTest : public ::testing::Test {};

using Stores = ::testing::Types<qsw::IsolatedCollectionStore<>, qsw::MainActorIsolatedCollectionStore<>>;
TYPED_TEST_SUITE(CollectionStoreTest, Stores);

TYPED_TEST(CollectionStoreTest, KeyedAccessFollowsPresentStoresAbsentRemoves) {
    TypeParam store;
    const QString key = QStringLiteral("k");
    EXPECT_FALSE(store.value(key).has_value());
    // Removing an absent key is allowed and leaves no empty entry behind.
    store.setValue(key, std::nullopt);
    EXPECT_TRUE(store.d().isEmpty());

    store.set(QVariant(1), key);
    store.set(QVariant(QStringLiteral("other")), QStringLiteral("o"));
    store.set(QVariant(2), key);
    EXPECT_EQ(store.value(key), QVariant(2));
    EXPECT_EQ(store.d().size(), 2);

    store.setValue(key, std::nullopt);
    EXPECT_FALSE(store.value(key).has_value());
    EXPECT_EQ(store.d().size(), 1);

    store.setValue(key, QVariant(3));
    EXPECT_EQ(store.value(key), QVariant(3));
}

TYPED_TEST(CollectionStoreTest, ModifyValueStoresOrRemovesTheResult) {
    TypeParam store;
    const QString key = QStringLiteral("n");
    // The callback edits an optional that is empty for an absent key. What it leaves there is
    // written back: absent becomes 10, then 11, and a reset removes the entry.
    store.modifyValue(key, [](std::optional<QVariant>& v) {
        EXPECT_FALSE(v.has_value());
        v = QVariant(10);
    });
    store.modifyValue(key, [](std::optional<QVariant>& v) { v = QVariant(v->toInt() + 1); });
    EXPECT_EQ(store.value(key), QVariant(11));
    store.modifyValue(key, [](std::optional<QVariant>& v) { v.reset(); });
    EXPECT_TRUE(store.d().isEmpty());
}

TYPED_TEST(CollectionStoreTest, ListKeepsOrderAndMixedTypes) {
    TypeParam store;
    store.append(QVariant(1));
    store.append(QVariant(QStringLiteral("two")));
    store.append(QVariant(3.5));
    const QList<QVariant> expected{QVariant(1), QVariant(QStringLiteral("two")), QVariant(3.5)};
    EXPECT_EQ(store.a(), expected);
    // modifyA passes on the callback's return value, here the size after one of three elements was
    // removed.
    EXPECT_EQ(store.modifyA([](QList<QVariant>& a) {
        a.removeFirst();
        return a.size();
    }),
              2);
    store.setA({QVariant(9)});
    EXPECT_EQ(store.a(), QList<QVariant>{QVariant(9)});
    store.setD({{QStringLiteral("x"), QVariant(1)}});
    EXPECT_EQ(store.modifyD([](QHash<QString, QVariant>& d) { return d.size(); }), 1);
}

TYPED_TEST(CollectionStoreTest, AppendsFromTwoThreadsAreAllKept) {
    TypeParam store;
    std::atomic<int> finished{0};
    auto appendMany = [&](int base) {
        for (int i = 0; i < 1000; ++i) store.append(QVariant(base + i));
        ++finished;
    };
    std::thread first(appendMany, 0);
    std::thread second(appendMany, 1000);
    // The main-thread store needs the event loop running to take the other threads' operations.
    const bool done = orvtest::waitUntil([&] { return finished == 2; });
    // Joined before the check, because a failing ASSERT leaves the test at once and destroying a
    // joinable std::thread ends the process.
    first.join();
    second.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(store.a().size(), 2000);
}

TEST(MainActorIsolatedCollectionStoreTest, OperationsFromOtherThreadsRunOnTheMainThread) {
    qsw::MainActorIsolatedCollectionStore<int> store;
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        store.modifyA([&](QList<int>& a) {
            ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            a.append(1);
        });
        finished = true;
    });
    // Waiting comes before the join: modifyA needs the main thread to run its callback, and a main
    // thread blocked in join could not do so.
    const bool done = orvtest::waitUntil([&] { return finished.load(); });
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_EQ(store.a(), QList<int>{1});
}

}  // namespace
