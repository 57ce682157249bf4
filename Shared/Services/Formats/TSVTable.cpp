/*
 * Splits a report's text into headers and rows in a single pass. The constructor looks for line
 * ends and hands each stretch between two of them to a local helper, which takes the first
 * non-empty line as the headers and stores later ones as rows.
 */
#include "Services/Formats/TSVTable.h"

namespace orv {

namespace {

// The report text's line ends: LF, CR (CR LF is one end), NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
bool isLineTerminator(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

}  // namespace

TSVTable::TSVTable(const QString& text) {
    bool haveHeaders = false;
    const auto take = [&](qsizetype start, qsizetype end) {
        if (end == start) return;
        const QStringList cells = text.sliced(start, end - start).split(QLatin1Char('\t'));
        if (haveHeaders) {
            rows.append(cells);
            return;
        }
        haveHeaders = true;
        headers = cells;
        for (int i = 0; i < headers.size(); ++i) columnIndex.insert(headers.at(i), i);
    };

    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineTerminator(c)) continue;
        take(start, i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // Text without a closing line end still has a last line to take. After a closing one, start
    // equals the text's size and the empty range is ignored.
    take(start, text.size());
}

}  // namespace orv
