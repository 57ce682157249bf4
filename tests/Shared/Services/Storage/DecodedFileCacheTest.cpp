// Decoded files kept by identity: the bytes a decoder is handed (the whole file, with room after it
// for a parser that reads past the end), and when a file is decoded again.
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
    std::shared_ptr<const QByteArray> read() {
        return m_cache.read(QStringLiteral("key"), path(),
                            [this](const QByteArray& bytes) -> std::optional<QByteArray> {
                                ++decodes;
                                spare = const_cast<QByteArray&>(bytes).data_ptr().freeSpaceAtEnd();
                                if (bytes.startsWith("bad")) return std::nullopt;
                                return bytes;
                            });
    }

    QTemporaryDir m_dir;
    QDateTime m_now = QDateTime::currentDateTimeUtc();
    DecodedFileCache<QByteArray> m_cache;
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

}  // namespace
