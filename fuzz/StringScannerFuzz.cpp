// The hand-written string scanner under a random sequence of its operations. The input is a program
// and a text: the bytes before the first NUL pick operations and their arguments, the rest (UTF-8) is
// the text scanned. Whatever runs, the cursor stays within the text (one past the end at most), and
// the scans that answer text taken from the cursor answer exactly the units they passed over.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "utils/CharacterSet.h"
#include "utils/SimpleNSStringParser.h"

namespace {

// The letter é stands here both as one unit and as e with a combining accent, so a scan that
// matches by canonical equivalence instead of unit by unit can show in the prefix checks. No entry
// may be empty, as cases 2 and 3 take its first unit.
const QStringList kTerminators = {QStringLiteral("\n"), QStringLiteral("\r\n"),   QStringLiteral("]"),
                                  QStringLiteral("ab"), QStringLiteral("\u00e9"), QStringLiteral("e\u0301"),
                                  QStringLiteral("\""), QStringLiteral(" ")};

// The modulus has to equal the number of sets, or an index could run past the array.
const qsw::CharacterSet& setAt(uint8_t index) {
    static const qsw::CharacterSet sets[] = {
        qsw::CharacterSet::fromCharacters(u" \t"),
        qsw::CharacterSet::fromRange(U'0', U'9'),
        qsw::CharacterSet::fromCharacters(u"[]()<>\"'"),
        qsw::SimpleNSStringParser::linkDestinationCharacters(),
    };
    return sets[index % 4];
}

// For a start past the end mid gives an empty string, so an empty answer passes even with the
// cursor at size + 1; an answer longer than the text left fails.
bool takesPrefix(const QString& str, qint64 from, const QString& taken) {
    return str.mid(from, taken.size()) == taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a NUL the whole input is program and the text is empty. The bytes 07 02 00 5D 61
    // give the program 7, 2 and the text "]a": operation 7 calls skip with terminator 2, "]", and
    // an answer must leave the cursor one unit further on.
    size_t split = 0;
    while (split < size && data[split] != 0) ++split;
    const uint8_t* program = data;
    const size_t programSize = split;
    const size_t textAt = split < size ? split + 1 : size;
    qsw::SimpleNSStringParser p(
        QString::fromUtf8(reinterpret_cast<const char*>(data + textAt), qsizetype(size - textAt)));
    const QString& str = p.str;

    // An odd last operation gets argument 0, which no other can have, since the program ends at
    // the first NUL.
    for (size_t i = 0; i < programSize; i += 2) {
        const uint8_t op = program[i];
        const uint8_t arg = i + 1 < programSize ? program[i + 1] : 0;
        const QString& term = kTerminators.at(arg % kTerminators.size());
        const qint64 start = p.loc;
        switch (op % 16) {
            case 0:
                (void)p.nextUnichar();
                break;
            case 1:
                (void)p.scanCharacter(setAt(arg));
                break;
            case 2:
                (void)p.scanUpTo(term.at(0), arg & 1, arg & 2);
                break;
            // The byte promotes to int before the subtraction, so the second argument runs from -1
            // to 3.
            case 3:
                (void)p.scanRun(QString(term.at(0)), arg % 5 - 1);
                break;
            // 4 and 7 share no factor, so one byte can reach every pairing of set and second
            // argument.
            case 4:
                (void)p.skipCharacters(setAt(arg), arg % 7);
                break;
            case 5:
                (void)p.scanCharacters(setAt(arg), arg % 7);
                break;
            case 6: {
                std::optional<QString> found;
                (void)p.scanUpToCharacter(setAt(arg), &found, arg & 4);
                break;
            }
            case 7:
                if (const auto s = p.skip(term)) {
                    FUZZ_CHECK(*s == term && takesPrefix(str, start, term));
                    FUZZ_CHECK(p.loc == start + term.size());
                }
                break;
            case 8: {
                const QString s = p.scanUpTo(term, false, arg & 1);
                FUZZ_CHECK(takesPrefix(str, start, s));
                break;
            }
            case 9:
                if (const auto s = p.scanThrough(term)) {
                    FUZZ_CHECK(s->endsWith(term));
                    FUZZ_CHECK(takesPrefix(str, start, *s));
                    FUZZ_CHECK(p.loc == start + s->size());
                }
                break;
            case 10:
                (void)p.scanInteger();
                break;
            case 11:
                (void)p.skipSpacesAndTabs(arg);
                break;
            case 12:
                (void)p.scanLinkLabel(arg & 1);
                break;
            case 13:
                (void)p.scanLinkDestination();
                break;
            case 14:
                (void)p.scanLinkTitle();
                break;
            case 15:
                (void)p.peekPrefix(kTerminators);
                break;
        }
        // One scanner serves the whole program, so the next operation starts wherever this one
        // left the cursor.
        FUZZ_CHECK(p.loc >= 0 && p.loc <= str.size() + 1);
    }
    return 0;
}
