// Decoded files kept by identity: the bytes a decoder is handed (the whole file, with room after it
// for a parser that reads past the end), when a file is decoded again (an edit in place with its old
// modification time restored included), when its compact copy stands in for it, and what the shared
// budget keeps.
#include <gtest/gtest.h>
#include <stdio.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "Services/Storage/DecodedFileCache.h"

using namespace orv;

namespace {

class DecodedFileCacheTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("file.json")); }

    // Written in place (same inode); modified `age` seconds before now.
    void write(const QByteArray& bytes, qint64 age, const QString& target = {}) {
        QFile file(target.isEmpty() ? path() : target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.setFileTime(m_now.addSecs(-age), QFileDevice::FileModificationTime));
    }
    // A new file renamed over the old one, as the agent replaces files.
    void replace(const QByteArray& bytes, qint64 age) {
        const QString next = m_dir.filePath(QStringLiteral("next.json"));
        write(bytes, age, next);
        ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path()).constData()), 0);
    }
    std::shared_ptr<const QByteArray> read(const DecodedFileCache<QByteArray>::FromCopy& fromCopy = {},
                                           const QString& key = QStringLiteral("key")) {
        return m_cache.read(
            key, path(),
            [this](const QByteArray& bytes) -> std::optional<QByteArray> {
                ++decodes;
                spare = const_cast<QByteArray&>(bytes).data_ptr().freeSpaceAtEnd();
                if (bytes.startsWith("bad")) return std::nullopt;
                return bytes;
            },
            fromCopy);
    }
    // Files count as settled when changed a minute before this clock.
    void aMinuteOn() {
        m_cache.setClock([] { return (QDateTime::currentMSecsSinceEpoch() + 60'000) * 1'000'000; });
    }

    QTemporaryDir m_dir;
    QDateTime m_now = QDateTime::currentDateTimeUtc();
    CacheBudget m_budget;
    DecodedFileCache<QByteArray> m_cache{m_budget,
                                         [](const QByteArray& bytes) { return qint64(bytes.size()); }};
    int decodes = 0;
    qsizetype spare = 0;
};

TEST_F(DecodedFileCacheTest, HandsTheWholeFileWithRoomAfterIt) {
    for (const qsizetype size : {0, 1, 4099, 300000}) {
        QByteArray bytes(size, 'x');
        for (qsizetype i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
        replace(bytes, 3600);
        const auto value = read();
        ASSERT_TRUE(value) << size;
        EXPECT_EQ(*value, bytes) << size;
        EXPECT_GE(spare, DecodedFileCache<QByteArray>::readPadding) << size;
    }
}

TEST_F(DecodedFileCacheTest, DecodesAgainWhenTheFileChanges) {
    // Settled: known by its identity, not read again.
    replace("one", 3600);
    const auto first = read();
    ASSERT_TRUE(first);
    EXPECT_EQ(read(), first);
    EXPECT_EQ(decodes, 1);
    // A new file in its place.
    replace("two", 3600);
    ASSERT_TRUE(read());
    EXPECT_EQ(*read(), "two");
    EXPECT_EQ(decodes, 2);

    // Written just now: read each time, decoded again only when its bytes differ, even with the
    // same size and time.
    write("six", 0);
    EXPECT_EQ(*read(), "six");
    EXPECT_EQ(*read(), "six");
    EXPECT_EQ(decodes, 3);
    write("ten", 0);
    EXPECT_EQ(*read(), "ten");
    EXPECT_EQ(decodes, 4);

    // Not decodable or missing: nothing kept, looked for again.
    replace("bad", 3600);
    EXPECT_FALSE(read());
    EXPECT_FALSE(read());
    EXPECT_EQ(decodes, 6);
    QFile::remove(path());
    EXPECT_FALSE(read());
    replace("new", 3600);
    EXPECT_EQ(*read(), "new");
}

TEST_F(DecodedFileCacheTest, AnEditInPlaceWithItsOldTimeRestoredIsSeen) {
    aMinuteOn();
    replace("one", 3600);
    EXPECT_EQ(*read(), "one");
    EXPECT_EQ(*read(), "one");
    EXPECT_EQ(decodes, 1);
    // Same inode, same size, the modification time set back as `cp -p` or `touch -r` do: only the
    // change time differs.
    write("two", 3600);
    EXPECT_EQ(*read(), "two");
    EXPECT_EQ(decodes, 2);
}

TEST_F(DecodedFileCacheTest, TheCopyStandsInOnlyForItsFile) {
    std::optional<QByteArray> digestSeen;
    int copies = 0;
    const auto copy = [&](const CompactCopy::Identity&,
                          const std::optional<QByteArray>& digest) -> std::optional<QByteArray> {
        ++copies;
        digestSeen = digest;
        return QByteArray("from the copy");
    };
    // A settled file: the copy is asked with its identity alone, and the file is not decoded.
    aMinuteOn();
    replace("one", 3600);
    EXPECT_EQ(*read(copy), "from the copy");
    EXPECT_EQ(*read(copy), "from the copy");
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(digestSeen);
    EXPECT_EQ(decodes, 0);

    // Not settled: the copy must match the bytes' digest.
    m_cache.setClock({});
    write("two", 0);
    EXPECT_EQ(*read(copy), "from the copy");
    ASSERT_TRUE(digestSeen);
    EXPECT_EQ(*digestSeen, CompactCopy::digest("two"));
    // Without a copy, the file is decoded.
    replace("six", 0);
    EXPECT_EQ(*read([](const CompactCopy::Identity&, const std::optional<QByteArray>&) {
        return std::optional<QByteArray>();
    }),
              "six");
    EXPECT_EQ(decodes, 1);
}

TEST_F(DecodedFileCacheTest, CachesSharingABudgetKeepItsLeastRecentlyUsedOut) {
    aMinuteOn();
    DecodedFileCache<QByteArray> other{m_budget,
                                       [](const QByteArray& bytes) { return qint64(bytes.size()); }};
    other.setClock([] { return (QDateTime::currentMSecsSinceEpoch() + 60'000) * 1'000'000; });
    m_budget.setLimit(10);
    replace("abcd", 3600);
    ASSERT_TRUE(read({}, "a"));
    ASSERT_TRUE(other.read("b", path(), [](const QByteArray& bytes) { return std::optional(bytes); }));
    EXPECT_EQ(m_budget.used(), 8);
    // "a" is used again; a third entry then drops "b", the least recently used, from the other cache.
    ASSERT_TRUE(read({}, "a"));
    ASSERT_TRUE(read({}, "c"));
    EXPECT_TRUE(m_cache.contains("a"));
    EXPECT_TRUE(m_cache.contains("c"));
    EXPECT_FALSE(other.contains("b"));
    EXPECT_EQ(m_budget.used(), 8);
    // A file larger than the whole budget is answered and not kept.
    replace("abcdefghijkl", 3600);
    EXPECT_EQ(*read({}, "big"), "abcdefghijkl");
    EXPECT_FALSE(m_cache.contains("big"));
    EXPECT_LE(m_budget.used(), m_budget.limit());
    // Dropping everything empties every cache of the budget, which keeps its bound.
    replace("abcd", 3600);
    ASSERT_TRUE(read({}, "a"));
    ASSERT_TRUE(other.read("b", path(), [](const QByteArray& bytes) { return std::optional(bytes); }));
    m_budget.dropAll();
    EXPECT_FALSE(m_cache.contains("a"));
    EXPECT_FALSE(other.contains("b"));
    EXPECT_EQ(m_budget.used(), 0);
    EXPECT_EQ(m_budget.entries(), 0);
    EXPECT_EQ(m_budget.limit(), 10);
    ASSERT_TRUE(read({}, "a"));
    EXPECT_TRUE(m_cache.contains("a"));
    m_cache.clear();
    EXPECT_EQ(m_budget.used(), 0);
}

}  // namespace
