// The segment download stream: line splitting, joining, retries, checksums, the gzip cache write,
// the digest, the sweep of temporary files, and which addresses a segment may come from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "Model/ASC/ASCError.h"
#include "Services/Formats/Gzip.h"
#include "Services/Sync/LineState.h"
#include "Services/Sync/ReportStream.h"
#include "support/FakeASCServer.h"
#include "support/TestSupport.h"
#include "utils/AtomicFile.h"
#include "utils/TransportError.h"

using namespace orv;

namespace {

// Answers from a script per address, in order (the last one repeats), with no network.
class ScriptedLoader : public SegmentLoader {
public:
    // One scripted reply: the body is written to the file even when the status is an error.
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    std::map<QString, std::vector<Answer>> script;
    // Each address is noted before the script is looked up, so retries and unknown addresses are
    // counted too.
    std::vector<QString> asked;

    int download(const QUrl& url, int fd, const qsw::CancelToken&) override {
        asked.push_back(url.toString());
        // Looking up an unknown address creates an empty queue, which is answered with 404 and
        // nothing written.
        auto& queue = script[url.toString()];
        if (queue.empty()) return 404;
        // Copied, because erasing the front of the queue below would leave a reference pointing at
        // the wrong answer.
        const Answer answer = queue.front();
        if (queue.size() > 1) queue.erase(queue.begin());
        // A short write becomes an error status, so a test does not go on with a cut body.
        if (::write(fd, answer.body.constData(), size_t(answer.body.size())) != answer.body.size())
            return 599;
        return answer.status;
    }
};

// One state goes through all chunks, as in a real download. Text after the last break is not a
// line yet, so it is shown with a <rest> prefix.
QStringList linesOf(const QList<QByteArray>& chunks) {
    QStringList lines;
    LineState state;
    for (const QByteArray& chunk : chunks)
        LineState::forEachLine(chunk, state, [&](const QString& line) { lines.append(line); });
    if (!state.buffer.isEmpty()) lines.append(QStringLiteral("<rest>") + LineState::decode(state.buffer));
    return lines;
}

// A CR LF split between chunks must count as one break, or an empty line would appear between a
// and b. NEL is C2 85, LS is E2 80 A8 and PS is E2 80 A9 in UTF-8, so each can be cut in the
// middle. The literals are split before b because b is a hex digit and would be read as part of
// the escape.
TEST(LineState, EveryBreakEndsOneLineAlsoAcrossChunks) {
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        QStringList lines;
    } cases[] = {
        {"LF, CR, CR LF", {"a\nb\rc\r\nd"}, {"a", "b", "c", "<rest>d"}},
        {"CR LF split", {"a\r", "\nb\n"}, {"a", "b"}},
        {"two CRs are two breaks", {"a\r\rb\n"}, {"a", "", "b"}},
        {"NEL split",
         {"a\xC2",
          "\x85"
          "b\n"},
         {"a", "b"}},
        {"LS and PS split",
         {"a\xE2\x80",
          "\xA8"
          "b\xE2",
          "\x80\xA9"
          "c"},
         {"a", "b", "<rest>c"}},
        {"character split between chunks", {"caf\xC3", "\xA9\n"}, {QString::fromUtf8("café")}},
        {"form feed is ordinary", {"a\fb\n"}, {"a\fb"}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.chunks), c.lines) << c.name;
}

TEST(LineState, LongLinesAreCutAtEveryBreakAndToldWhetherTheyAreASCII) {
    // Lines longer than a machine word, with the break or the first non-ASCII byte at every place a
    // word-at-a-time check could miss it.
    for (int at = 0; at < 20; ++at) {
        // Lengths 0 to 19 put the byte that matters at each offset of an 8-byte word at least
        // twice, in the first word and in later ones.
        const QByteArray head(at, 'x');
        const struct {
            QByteArray text;
            QList<std::pair<QByteArray, bool>> lines;
        } cases[] = {
            {head + "\r" + QByteArray(17, 'y') + "\n", {{head, true}, {QByteArray(17, 'y'), true}}},
            {head + "\xC2\x85" + QByteArray(9, 'y') + "\n", {{head, true}, {QByteArray(9, 'y'), true}}},
            {head + "\xC3\xA9" + QByteArray(9, 'y') + "\n",
             {{head + "\xC3\xA9" + QByteArray(9, 'y'), false}}},
            {head + "\n" + QByteArray(23, 'z') + "\n", {{head, true}, {QByteArray(23, 'z'), true}}},
        };
        for (const auto& c : cases) {
            LineState state;
            QList<std::pair<QByteArray, bool>> lines;
            // The flag describes the line without its break: NEL is two non-ASCII bytes, yet the
            // lines around it are still reported as ASCII. The view does not own its bytes, so
            // they are copied before being kept.
            LineState::forEachLineBytes(c.text, state, [&](std::string_view line, bool ascii) {
                lines.append({QByteArray(line.data(), qsizetype(line.size())), ascii});
            });
            EXPECT_EQ(lines, c.lines) << at << ": " << c.text.toStdString();
            // Each text ends in a break, so nothing may be left waiting.
            EXPECT_TRUE(state.buffer.isEmpty());
        }
    }
}

TEST(LineState, TextThatIsNotUTF8Fails) {
    // FF is never valid in UTF-8. A lone C3 at the end could still be completed by the next chunk,
    // so it only counts as an error once the rest is decoded as final text.
    for (const QByteArray& bad : {QByteArray("ok\n\xFF\n"), QByteArray("ok\n\xC3")}) {
        LineState state;
        EXPECT_THROW(
            {
                LineState::validateLines(bad, state);
                LineState::decode(state.buffer);
            },
            ASCError);
    }
}

// A text that inflates to one endless line: the scan fails once the line passes its bound, holding
// no more than the bound whatever the chunk size; a line of exactly the bound still passes.
TEST(LineState, AnEndlessLineFailsAtTheBoundAndHoldsNoMore) {
    constexpr qsizetype bound = LineState::maxLineBytes;
    // Chunks far smaller than the bound, of a middle size, and one that passes the bound in a
    // single piece.
    for (const qsizetype chunkSize : {qsizetype(7), qsizetype(65536), bound + 5}) {
        SCOPED_TRACE(chunkSize);
        LineState state;
        qsizetype fed = 0;
        qsizetype held = 0;
        try {
            // 64 MB of one line, made a chunk at a time and never held whole.
            const QByteArray chunk(chunkSize, 'x');
            // The cap of 64 times the bound ends the loop should nothing throw. fed grows only
            // after a chunk was accepted, so with the largest chunk it is still 0 at the throw.
            for (; fed < 64 * bound; fed += chunkSize) {
                LineState::validateLines(chunk, state);
                // Capacity is measured, not size, because memory reserved for growth counts too.
                // The allowance of four times the bound below leaves room for that growth.
                held = std::max(held, state.buffer.capacity());
            }
            ADD_FAILURE() << "no bound";
        } catch (const ASCError& e) {
            EXPECT_EQ(e.description(),
                      QStringLiteral("Malformed ASC response: a report line is longer than 1 MB"));
        }
        EXPECT_LE(fed, bound + chunkSize);
        EXPECT_LE(held, 4 * bound);
    }
    for (const QByteArray& end : {QByteArray("\n"), QByteArray("\xE2\x80\xA8")}) {
        LineState state;
        qsizetype lines = 0;
        // For the line feed the first call gets exactly the bound and no break. For LS it gets two
        // bytes more, the start of the break, and these must not count towards the line's length.
        // The second call finishes the break and adds the line z, which makes two lines.
        const QByteArray line(bound, 'y');
        // The break split from its line across two chunks.
        LineState::forEachLineBytes(line + end.left(end.size() - 1), state,
                                    [&](std::string_view) { ++lines; });
        LineState::forEachLineBytes(end.right(1) + "z\n", state, [&](std::string_view) { ++lines; });
        EXPECT_EQ(lines, 2);
    }
}

class ReportStreamTest : public ::testing::Test {
protected:
    // Waits between retries are recorded, not slept, so back-off can be checked at once.
    ReportStream stream{loader,
                        [this](double seconds, const qsw::CancelToken&) { waits.push_back(seconds); }};

    // Scripts the answer and returns the matching segment. The checksum is MD5 over the compressed
    // bytes, as downloaded, not over the text. Using a name twice appends to the same queue, so
    // the older answer would be served first.
    ASCSegment segment(const QString& name, const QByteArray& text, int status = 200) {
        const QString url = QStringLiteral("https://segments.example/") + name;
        loader.script[url].push_back({status, gzipped(text)});
        return {url,
                QString::fromLatin1(QCryptographicHash::hash(gzipped(text), QCryptographicHash::Md5).toHex()),
                std::nullopt};
    }
    // The output lies in the folder that leftovers() lists, so a temporary segment file left
    // beside it would show up.
    QByteArray joined(const QList<ASCSegment>& segments) {
        const QString out = dir.file("out.tsv");
        stream.downloadSegments(segments, out);
        return orvtest::readFile(out);
    }
    // Hidden files are included because temporary names begin with a dot.
    QStringList leftovers() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    orvtest::TempDir dir;
    ScriptedLoader loader;
    std::vector<double> waits;
};

TEST_F(ReportStreamTest, AnInstanceInflatingPastItsLimitFailsAndTheFileStopsThere) {
    // Small segments whose text is far larger than the limit: a bomb, alone or after a good one.
    constexpr qint64 limit = 256 * 1024;
    // The limit applies to inflated text. The repeated row makes more than 2 MB of text, eight
    // times the limit, out of a segment that compresses very small.
    stream.setMaxInstanceBytes(limit);
    const QByteArray row = "2024-01-01\tiPhone\t1\n";
    QByteArray big = "Date\tDevice\tCount\n";
    while (big.size() <= 8 * limit) big += row;
    for (const QList<ASCSegment>& segments :
         {QList<ASCSegment>{segment("bomb", big)},
          QList<ASCSegment>{segment("good", "Date\tDevice\tCount\n" + row), segment("bomb-later", big)}}) {
        const QString out = dir.file("out.tsv");
        try {
            stream.downloadSegments(segments, out);
            ADD_FAILURE() << "no limit";
        } catch (const ASCError& e) {
            EXPECT_EQ(
                e.description(),
                QStringLiteral(
                    "Malformed ASC response: report instance is larger than 262144 bytes once inflated"));
        }
        // Text may already have been written when the limit is hit, so the output can exist, but
        // not grow past the limit.
        EXPECT_LE(QFileInfo(out).size(), limit);
        EXPECT_EQ(leftovers(), QStringList{"out.tsv"});  // no segment file stays
        // Removed so that the next round measures its own output.
        QFile::remove(out);
    }
}

// A single segment is copied unchanged, final line feed included. With several, the header is
// written once and trailing line feeds are dropped: "H\nr1\n" and "H\nr2\n" become "H\nr1\nr2".
// Empty lines between rows are kept, so line feeds can only be dropped once it is known that no
// row follows.
TEST_F(ReportStreamTest, JoinsSegmentsWithOneHeaderRow) {
    const struct {
        const char* name;
        QList<QByteArray> texts;
        QByteArray expected;
    } cases[] = {
        {"none", {}, ""},
        {"one segment stays byte for byte", {"H\nr1\n"}, "H\nr1\n"},
        {"two segments", {"H\nr1\n", "H\nr2\n"}, "H\nr1\nr2"},
        {"later header-only segment adds nothing", {"H\nr1\n", "H\n"}, "H\nr1"},
        {"first header-only segment writes its row", {"H\n", "H\nr2\n"}, "H\nr2"},
        {"a header with no line feed is never written", {"H", "H"}, ""},
        {"blank lines inside stay, trailing ones go",
         {"H\nr1\n\n\nr2\n\n\n", "H\nr3\n"},
         "H\nr1\n\n\nr2\nr3"},
    };
    // Goes up with each segment and not just each case, so no address is used twice and no case
    // gets the text of an earlier one.
    int round = 0;
    for (const auto& c : cases) {
        QList<ASCSegment> segments;
        for (const QByteArray& text : c.texts)
            segments.append(segment(QStringLiteral("%1-%2").arg(round++).arg(segments.size()), text));
        EXPECT_EQ(joined(segments), c.expected) << c.name;
    }
    EXPECT_EQ(leftovers(), QStringList{"out.tsv"});
}

TEST_F(ReportStreamTest, AHeaderLongerThanOneChunkIsGatheredAndWrittenOnce) {
    // Long enough to span chunks, but under the 1 MB bound on a line, so that bound does not
    // interfere.
    const QByteArray header = QByteArray(200000, 'h');
    EXPECT_EQ(joined({segment("a", header + "\nr1\n"), segment("b", header + "\nr2\n")}),
              header + "\nr1\nr2");
}

TEST_F(ReportStreamTest, RetriesBusyAnswersWithBackOffAndFailsOthersAtOnce) {
    ASCSegment busy = segment("busy", "H\nr\n");
    auto& queue = loader.script[busy.url];
    // Placed ahead of the good answer that segment() queued, so the fifth request succeeds. That
    // means four waits, doubling from 1 to 8 seconds.
    queue.insert(queue.begin(), 4, {503, "busy"});
    EXPECT_EQ(joined({busy}), QByteArray("H\nr\n"));
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));

    waits.clear();
    // The only answer repeats for ever, so this checks that the download gives up, and with the
    // last status in its error.
    ASCSegment always = segment("always", "x", 503);
    try {
        joined({always});
        FAIL();
    } catch (const ASCError& error) {
        EXPECT_EQ(error.kind(), ASCError::Kind::segmentDownloadFailed);
        EXPECT_EQ(error.description(), QStringLiteral("Segment download failed with HTTP 503"));
    }
    // Four busy answers and a good one, then five failed tries: five requests is the most one
    // segment gets.
    EXPECT_EQ(loader.asked.size(), 5u + 5u);

    // Cleared so that the empty list below speaks for the 404 alone, which must fail without a
    // retry.
    waits.clear();
    EXPECT_THROW(joined({segment("gone", "x", 404)}), ASCError);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(leftovers(), QStringList{"out.tsv"});
}

TEST_F(ReportStreamTest, ChecksChecksumsInAnyLetterCase) {
    ASCSegment upper = segment("upper", "H\nr\n");
    // Hex digits may arrive in either case, so the comparison must ignore it.
    upper.checksum = upper.checksum->toUpper();
    EXPECT_EQ(joined({upper}), QByteArray("H\nr\n"));
    ASCSegment none = segment("none", "H\nr\n");
    none.checksum = QString();
    EXPECT_EQ(joined({none}), QByteArray("H\nr\n"));
    ASCSegment wrong = segment("wrong", "H\nr\n");
    // As long as a real MD5 in hex, so it is refused for its value and not for its length.
    wrong.checksum = QString(32, QLatin1Char('a'));
    EXPECT_THROW(joined({wrong}), ASCError);
    EXPECT_EQ(leftovers(), QStringList{"out.tsv"});
}

TEST_F(ReportStreamTest, RefusesAnAddressThatIsNoURL) {
    try {
        joined({ASCSegment{QStringLiteral("not a url"), std::nullopt, std::nullopt}});
        FAIL();
    } catch (const ASCError& error) {
        // The message tells this refusal from a failed download: the scripted loader would answer
        // an unknown address with 404.
        EXPECT_EQ(error.message(), QStringLiteral("segment download URL is invalid"));
    }
}

TEST_F(ReportStreamTest, WritesGzipAtomicallyWithTheDigestOfItsText) {
    const QByteArray text = QByteArray("Date\tCounts\n2024-05-01\t3\n").repeated(10000);
    orvtest::writeFile(dir.file("plain.tsv"), text);
    const QString cached = dir.file("2024-05-02__abc.tsv.gz");
    // An existing file, so the write has to replace it and not just create one.
    orvtest::writeFile(cached, "old");
    ReportStream::writeGzip(dir.file("plain.tsv"), cached);
    EXPECT_EQ(gunzipped(orvtest::readFile(cached)), text);
    EXPECT_EQ(orvtest::modeOf(cached) & 0777, 0600u);
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
    // With the last argument true the digest covers the inflated text, so the cached file and its
    // plain source agree. Without it the compressed bytes are hashed, and the value differs.
    EXPECT_EQ(ReportStream::digest(cached, true, true), sha);
    EXPECT_EQ(ReportStream::digest(dir.file("plain.tsv"), true, false), sha);
    EXPECT_NE(ReportStream::digest(cached, false, false), sha);

    // The source cannot be read, so the write must fail before the old cached file is replaced,
    // and must clear away its own temporary file.
    EXPECT_THROW(ReportStream::writeGzip(dir.file("missing.tsv"), cached), qsw::Error);
    EXPECT_EQ(gunzipped(orvtest::readFile(cached)), text);  // the old file stays whole
    EXPECT_EQ(QDir(dir.path()).entryList({".report-*"}, QDir::Files | QDir::Hidden), QStringList());

    // The rename is not reported done until the folder holding it is flushed.
    qsw::AtomicFile::setFaultHook(
        [](qsw::FileWriteError::Step step) { return step == qsw::FileWriteError::Step::sync ? EIO : 0; });
    EXPECT_THROW(ReportStream::writeGzip(dir.file("plain.tsv"), cached), qsw::FileWriteError);
    // The hook is set for the whole class, not one file; left in place it would fail atomic writes
    // in later tests.
    qsw::AtomicFile::setFaultHook(nullptr);
}

TEST(ReportStreamSweep, RemovesOnlyHiddenReportTemporaryFilesAtAnyDepth) {
    orvtest::TempDir dir;
    // Two names match. The others each miss one condition: .report-3.tsv has the wrong ending,
    // report-4.tmp is not hidden, and x.tsv.gz is a finished cache file.
    for (const char* name :
         {"a/.report-1.tmp", "a/b/.report-2.tmp", "a/.report-3.tsv", "a/report-4.tmp", "a/x.tsv.gz"})
        orvtest::writeFile(dir.file(name), "x");
    EXPECT_EQ(ReportStream::removeAbandonedTemporaryFiles(dir.path()), 2);
    EXPECT_TRUE(QFileInfo::exists(dir.file("a/.report-3.tsv")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("a/report-4.tmp")));
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(ReportStream::removeAbandonedTemporaryFiles(dir.file("missing")), 0);
}

TEST(SegmentLoader, FetchesHttpsAndLoopbackHttpOnlyUnderTheTestOverride) {
    {
        // The inner block ends this override before the next one begins, so the two do not
        // overlap.
        orvtest::ScopedEnv unset("ORVENNA_ASC_BASE_URL", std::nullopt);
        EXPECT_TRUE(SegmentLoader::isAllowed(QUrl("https://cdn.example/seg?x=1")));
        EXPECT_FALSE(SegmentLoader::isAllowed(QUrl("http://127.0.0.1:8080/seg")));
        EXPECT_FALSE(SegmentLoader::isAllowed(QUrl("file:///etc/passwd")));
        // HTTPS alone is not enough: an address that carries a user name and password is refused.
        EXPECT_FALSE(SegmentLoader::isAllowed(QUrl("https://user:pw@cdn.example/seg")));
    }
    orvtest::ScopedEnv set("ORVENNA_ASC_BASE_URL", QByteArray("http://127.0.0.1:9"));
    // The override names port 9 and the segment port 8080: the variable only opens loopback HTTP
    // and does not pin the port.
    EXPECT_TRUE(SegmentLoader::isAllowed(QUrl("http://127.0.0.1:8080/seg")));
    EXPECT_FALSE(SegmentLoader::isAllowed(QUrl("http://cdn.example/seg")));
}

TEST(SegmentLoader, FollowsRedirectsItselfAndRefusesOnesLeavingHttps) {
    orvtest::FakeASCServer server;
    // Without the override a loopback HTTP address would be refused, and so would the fake
    // server's.
    orvtest::ScopedEnv set("ORVENNA_ASC_BASE_URL", server.baseURL().toEncoded());
    orvtest::FakeASCServer::Answer hop = orvtest::FakeASCServer::empty(302);
    hop.headers["Location"] = server.nextLink(QStringLiteral("/final")).toStdString();
    server.set("GET", "/start", hop);
    server.set("GET", "/final", orvtest::FakeASCServer::bytes(200, "body", "application/octet-stream"));
    orvtest::FakeASCServer::Answer away = orvtest::FakeASCServer::empty(302);
    // Plain HTTP to a host that is not loopback, which stays forbidden even with the override set.
    away.headers["Location"] = "http://elsewhere.example/x";
    server.set("GET", "/away", away);

    orvtest::TempDir dir;
    CurlSegmentLoader loader(5);
    int fd = -1;
    // Creates the file, open and readable by its owner only, and hands the descriptor back through
    // fd. The test closes it once the loader is done.
    const QString path = ReportStream::createTemporaryFile(dir.path(), fd);
    EXPECT_EQ(loader.download(QUrl(server.nextLink("/start")), fd, {}), 200);
    ::close(fd);
    EXPECT_EQ(orvtest::readFile(path), QByteArray("body"));
    EXPECT_EQ(orvtest::modeOf(path) & 0777, 0600u);

    const QString other = ReportStream::createTemporaryFile(dir.path(), fd);
    // A refused redirect throws; it is not passed back as status 302, which a caller could take
    // for an ordinary answer.
    EXPECT_THROW(loader.download(QUrl(server.nextLink("/away")), fd, {}), qsw::TransportError);
    ::close(fd);
    EXPECT_TRUE(server.requests("GET", "/x").empty());
}

TEST(SegmentLoader, ASegmentPastItsSizeOrDeadlineFailsAndTheFileHoldsNoMoreThanTheLimit) {
    orvtest::FakeASCServer server;
    orvtest::ScopedEnv set("ORVENNA_ASC_BASE_URL", server.baseURL().toEncoded());
    constexpr qint64 limit = 1024 * 1024;
    // The first two bodies are 64 MB and 4 MB against a limit of 1 MB, one compressed and one
    // plain, so the limit has to hold for both. The third keeps sending a little every 20 ms, so a
    // transfer that is slow but still alive must also end, by its deadline.
    server.set("GET", "/bomb", orvtest::FakeASCServer::gzipBomb(64 * limit));
    server.set("GET", "/plain", orvtest::FakeASCServer::generated(4 * limit, false, "application/a-gzip"));
    server.set("GET", "/stall", orvtest::FakeASCServer::trickle(std::chrono::milliseconds(20)));
    CurlSegmentLoader loader(CurlSegmentLoader::Limits{5, 0.3, limit});
    struct Case {
        const char* path;
        int code;
    };
    orvtest::TempDir dir;
    for (const Case& c :
         {Case{"/bomb", qsw::TransportError::tooLarge}, Case{"/plain", qsw::TransportError::tooLarge},
          Case{"/stall", qsw::TransportError::timedOut}}) {
        SCOPED_TRACE(c.path);
        int fd = -1;
        const QString path = ReportStream::createTemporaryFile(dir.path(), fd);
        // Caught by hand because the error code is what tells too large from timed out.
        try {
            loader.download(QUrl(server.nextLink(QString::fromLatin1(c.path))), fd, {});
            ADD_FAILURE() << "no limit";
        } catch (const qsw::TransportError& e) {
            EXPECT_EQ(e.code(), c.code);
        }
        ::close(fd);
        // Part of the body may be in the file after a failure, but never more than the limit.
        EXPECT_LE(QFileInfo(path).size(), limit);
    }
}

}  // namespace
