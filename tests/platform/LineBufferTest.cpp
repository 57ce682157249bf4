/*
 * Feeds LineBuffer chunks of bytes and checks which lines come out, what stays pending and what an
 * overlong line does. One form of append() returns the finished lines as a list, the other hands
 * each to a callback as a view. The buffer carries state between calls, so the expectations depend
 * on the order of the appends.
 */
#include <gtest/gtest.h>

#include "platform/LineBuffer.h"

using orv::LineBuffer;

namespace {

TEST(LineBuffer, SplitsAcrossChunksAndKeepsTheUnfinishedLine) {
    LineBuffer buffer(16);
    EXPECT_TRUE(buffer.append("ab").isEmpty());
    // Only "\n" splits, so "\r" stays in its line, and two newlines in a row give an empty line.
    // The "f" is left as the 1 pending byte.
    EXPECT_EQ(buffer.append("c\nde\r\n\nf"), (QList<QByteArray>{"abc", "de\r", ""}));
    EXPECT_EQ(buffer.pendingBytes(), 1);
    EXPECT_EQ(buffer.append("g\n"), QList<QByteArray>{"fg"});
    EXPECT_FALSE(buffer.overflowed());
}

TEST(LineBuffer, AnOverlongLineStopsTheBufferOrIsSkipped) {
    LineBuffer strict(4);
    EXPECT_EQ(strict.append("1234\n"), QList<QByteArray>{"1234"});  // exactly the limit is fine
    // Five bytes pass the limit of 4 before any newline has arrived.
    EXPECT_TRUE(strict.append("12345").isEmpty());
    EXPECT_TRUE(strict.overflowed());
    EXPECT_TRUE(strict.append("\nok\n").isEmpty());  // nothing more comes out
    EXPECT_EQ(strict.pendingBytes(), 0);

    LineBuffer skipping(4);
    skipping.setSkipOverflow(true);
    EXPECT_TRUE(skipping.append("toolong").isEmpty());
    EXPECT_EQ(skipping.pendingBytes(), 0);  // never buffered past the limit
    // "er still" ends the line that "toolong" began, so the two chunks count as one skipped line.
    // Taking the count resets it to 0.
    EXPECT_EQ(skipping.append("er still\nok\n"), QList<QByteArray>{"ok"});
    EXPECT_EQ(skipping.takeSkippedLines(), 1);
    EXPECT_EQ(skipping.takeSkippedLines(), 0);
}

// The view form against append(): the same lines for every cut of the same bytes, each line that
// lies within one read handed as a view into it rather than a copy.
TEST(LineBuffer, TheViewFormFramesAsAppendDoes) {
    // "longer line" is 11 bytes against a limit of 8: without skipping the output stops there,
    // with it "x" and the empty line still follow and "tail" stays pending.
    const QByteArray stream = "ab\r\n\ncd\nlonger line\nx\n\ntail";
    for (const bool skip : {false, true}) {
        for (qsizetype cut = 1; cut <= stream.size(); ++cut) {
            LineBuffer copies(8), views(8);
            copies.setSkipOverflow(skip);
            views.setSkipOverflow(skip);
            QList<QByteArray> expected, got;
            for (qsizetype at = 0; at < stream.size(); at += cut) {
                const QByteArray read = stream.mid(at, cut);
                expected += copies.append(read);
                // Asked before the append: with bytes pending, the first line handed out spans two
                // reads and cannot lie within this one.
                const bool joins = views.pendingBytes() > 0;
                qsizetype index = 0;
                views.append(QByteArrayView(read), [&](QByteArrayView line) {
                    if (index++ > 0 || !joins) {
                        EXPECT_GE(line.data(), read.constData()) << cut;
                        EXPECT_LE(line.data() + line.size(), read.constData() + read.size()) << cut;
                    }
                    got.append(line.toByteArray());
                    return true;
                });
            }
            EXPECT_EQ(got, expected) << "cut " << cut << (skip ? " skipping" : "");
            EXPECT_EQ(views.pendingBytes(), copies.pendingBytes()) << cut;
            EXPECT_EQ(views.overflowed(), copies.overflowed()) << cut;
            EXPECT_EQ(views.takeSkippedLines(), copies.takeSkippedLines()) << cut;
        }
    }
}

TEST(LineBuffer, TheViewFormStopsWhenTheReaderIsDone) {
    LineBuffer buffer(16);
    QList<QByteArray> got;
    buffer.append(QByteArrayView("one\ntwo\nthree\n"), [&](QByteArrayView line) {
        got.append(line.toByteArray());
        // False after "two" ends the delivery, though "three" is complete as well.
        return got.size() < 2;
    });
    EXPECT_EQ(got, (QList<QByteArray>{"one", "two"}));
}

}  // namespace
