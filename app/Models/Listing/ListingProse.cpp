/*
 * Splits a text into lines and sorts each into a bullet, a heading or part of a paragraph.
 * blocks() collects plain lines in a pending list and flushes it before it adds another kind of
 * block, which keeps the blocks in text order.
 */
#include "app/Models/Listing/ListingProse.h"

#include <QStringList>

#include "Model/Insights/ListingText.h"

namespace orv {

namespace {

// The text must not be empty. The length is 2 for a surrogate pair, so the caller cuts after the
// whole character.
char32_t firstCodePoint(const QString& text, qsizetype& length) {
    length = 1;
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(text[0], text[1]);
    }
    return text[0].unicode();
}

std::optional<QString> bulletText(const QString& line) {
    if (line.isEmpty()) return std::nullopt;
    qsizetype length = 0;
    const char32_t first = firstCodePoint(line, length);
    static const std::u32string bullets = U"\u2022\u00B7-\u2013\u2014*";
    static const std::u32string dashes = U"-\u2013\u2014";
    if (bullets.find(first) == std::u32string::npos) return std::nullopt;
    const QString rest = line.mid(length);
    // "- Fast" gives "Fast", while "-5 degrees" stays ordinary text. The other marks need no
    // space: "*Fast" gives "Fast".
    if (dashes.find(first) != std::u32string::npos && (rest.isEmpty() || !rest[0].isSpace()))
        return std::nullopt;
    const QString text = ListingText::trimmedSpaces(rest);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

bool isUpperLetter(char32_t c) {
    if (QChar::isUpper(c)) return true;
    // Letters without case, such as Chinese ones, equal their own lower case and fail here, so
    // isHeading() rejects a line that contains one.
    return QChar::toUpper(c) == c && QChar::toLower(c) != c;
}

// Digits and punctuation are skipped: "NEW IN 3.0" has five capitals and is a heading. "OK" has
// too few letters, and "iOS APP" fails at its first one.
bool isHeading(const QString& line) {
    if (ListingText::characterCount(line) > 60 || line.endsWith(u'.')) return false;
    int letters = 0;
    for (qsizetype at = 0; at < line.size(); ++at) {
        char32_t c = line[at].unicode();
        if (line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(line[at], line[at + 1]), ++at;
        if (!QChar::isLetter(c)) continue;
        if (!isUpperLetter(c)) return false;
        ++letters;
    }
    return letters >= 3;
}

}  // namespace

QList<ListingProse::Block> ListingProse::blocks(const QString& text) {
    QList<Block> blocks;
    QStringList pending;
    const auto flush = [&] {
        const QString paragraph = ListingText::trimmed(pending.join(u'\n'));
        if (!paragraph.isEmpty()) blocks.append({Block::Kind::paragraph, paragraph});
        pending.clear();
    };
    QString unix = text;
    unix.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& raw : unix.split(u'\n')) {
        const QString line = ListingText::trimmedSpaces(raw);
        if (line.isEmpty()) {
            flush();
        } else if (const auto bullet = bulletText(line)) {
            flush();
            blocks.append({Block::Kind::bullet, *bullet});
        } else if (isHeading(line)) {
            flush();
            blocks.append({Block::Kind::heading, line});
        } else {
            pending.append(line);
        }
    }
    // The last paragraph may have no blank line after it and would be lost without this flush.
    flush();
    return blocks;
}

}  // namespace orv
