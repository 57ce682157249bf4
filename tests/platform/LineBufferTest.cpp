#include <gtest/gtest.h>

#include "platform/LineBuffer.h"

using orv::LineBuffer;

namespace {

TEST(LineBuffer, SplitsAcrossChunksAndKeepsTheUnfinishedLine) {
    LineBuffer buffer(16);
    EXPECT_TRUE(buffer.append("ab").isEmpty());
    EXPECT_EQ(buffer.append("c\nde\r\n\nf"), (QList<QByteArray>{"abc", "de\r", ""}));
    EXPECT_EQ(buffer.pendingBytes(), 1);
    EXPECT_EQ(buffer.append("g\n"), QList<QByteArray>{"fg"});
    EXPECT_FALSE(buffer.overflowed());
}

TEST(LineBuffer, AnOverlongLineStopsTheBufferOrIsSkipped) {
    LineBuffer strict(4);
    EXPECT_EQ(strict.append("1234\n"), QList<QByteArray>{"1234"});  // exactly the limit is fine
    EXPECT_TRUE(strict.append("12345").isEmpty());
    EXPECT_TRUE(strict.overflowed());
    EXPECT_TRUE(strict.append("\nok\n").isEmpty());  // nothing more comes out
    EXPECT_EQ(strict.pendingBytes(), 0);

    LineBuffer skipping(4);
    skipping.setSkipOverflow(true);
    EXPECT_TRUE(skipping.append("toolong").isEmpty());
    EXPECT_EQ(skipping.pendingBytes(), 0);  // never buffered past the limit
    EXPECT_EQ(skipping.append("er still\nok\n"), QList<QByteArray>{"ok"});
    EXPECT_EQ(skipping.takeSkippedLines(), 1);
    EXPECT_EQ(skipping.takeSkippedLines(), 0);
}

}  // namespace
