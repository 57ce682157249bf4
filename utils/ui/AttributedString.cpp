/*
 * Stores styled text as one string plus a list of pieces, each a length with an attribute map,
 * whose lengths add up to the string's size. Offsets aren't stored, so readers walk the list
 * adding lengths as they go. Attribute edits go through change(), which splits pieces at both ends
 * of the range, edits the whole pieces between them and has normalize() merge equal neighbours
 * again. The copying methods apply the same edits to a copy. For Qt text, runs become character
 * formats, and insertInto() lays paragraph styles over the text once it is inserted.
 */
#include "utils/ui/AttributedString.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "utils/StringExtras.h"

namespace qsw {

namespace {

constexpr char16_t kLineFeed = 10;

QString attributeKey(const char* name) {
    return QString::fromLatin1(name);
}

// The units that end a line, as StringExtras' lineRange counts them.
bool isLineTerminator(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

}  // namespace

// A font or colour value of another type is passed over, as is a key without a branch here, so the
// result can be a format with no properties at all.
QTextCharFormat charFormat(const TextAttributes& attributes) {
    QTextCharFormat format;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        const QString& name = it.key();
        const QVariant& value = it.value();
        if (name == attributeKey(AttributedString::fontKey) && value.typeId() == QMetaType::QFont) {
            // FontPropertiesAll also writes the font's own strike-out and letter spacing into the
            // format. QMap iterates in key order, and "font" sorts before "kern" and
            // "strikethroughStyle", so those two attributes land later and win. A key renamed to
            // sort before "font" would lose its effect.
            format.setFont(value.value<QFont>(), QTextCharFormat::FontPropertiesAll);
        } else if (name == attributeKey(AttributedString::foregroundColorKey) &&
                   value.metaType() == QMetaType::fromType<Colour>()) {
            format.setForeground(value.value<Colour>().toQColor());
        } else if (name == attributeKey(AttributedString::strikethroughStyleKey)) {
            format.setFontStrikeOut(value.toInt() != 0);
        } else if (name == attributeKey(AttributedString::kernKey)) {
            // Qt reads letter spacing as a percentage by default; without this type a kern of 2
            // would mean 2 percent rather than 2 extra units.
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(value.toDouble());
        }
    }
    return format;
}

AttributedString::AttributedString(QString text, const TextAttributes& attributes) : m_text(std::move(text)) {
    // The parameter has been moved from by now, so the length must come from m_text. Empty text
    // gets no piece, which means its attributes are dropped.
    if (!m_text.isEmpty()) m_pieces.append(Piece{m_text.size(), attributes});
}

AttributedString AttributedString::attributed(const QString& text, QFont::Weight weight) {
    return AttributedString(text, {{attributeKey(fontKey), systemFont(17, weight)}});
}

AttributedString AttributedString::lightAttributed(const QString& text) {
    return attributed(text, QFont::Light);
}

AttributedString AttributedString::regularAttributed(const QString& text) {
    return attributed(text, QFont::Normal);
}

AttributedString AttributedString::semiboldAttributed(const QString& text) {
    return attributed(text, QFont::DemiBold);
}

AttributedString AttributedString::boldAttributed(const QString& text) {
    return attributed(text, QFont::Bold);
}

AttributedString AttributedString::joined(const AttributedString& first, const AttributedString& second) {
    AttributedString result = first;
    result.append(second);
    return result;
}

// ---- pieces ----

qsizetype AttributedString::pieceIndex(qsizetype at, qsizetype* pieceStart) const {
    // A position on a boundary belongs to the piece that starts there. With lengths 3 and 4,
    // position 3 gives index 1 and start 3, while position 7 matches nothing and gives the count,
    // 2, with start 7. A negative position lands in the first piece, so callers check or clamp
    // beforehand.
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        if (at < start + m_pieces[i].length) {
            if (pieceStart) *pieceStart = start;
            return i;
        }
        start += m_pieces[i].length;
    }
    if (pieceStart) *pieceStart = start;
    return m_pieces.size();
}

// Leaves two neighbours with equal attributes when it really splits, so callers must finish with
// normalize(). With lengths 3 and 4, splitting at 5 finds index 1 starting at 3, makes the lengths
// 3, 2 and 2, and answers 2.
qsizetype AttributedString::splitAt(qsizetype at) {
    qsizetype start = 0;
    const qsizetype index = pieceIndex(at, &start);
    if (index == m_pieces.size() || start == at) return index;
    // The tail is built first because its length is worked out from the piece's full length, which
    // the next statement shortens.
    Piece tail{start + m_pieces[index].length - at, m_pieces[index].attributes};
    m_pieces[index].length = at - start;
    m_pieces.insert(index + 1, tail);
    return index + 1;
}

// Restores both rules on m_pieces in one pass: empty pieces vanish, and a piece equal to the last
// one kept only lengthens it. The total length stays the same.
void AttributedString::normalize() {
    QList<Piece> merged;
    for (Piece& piece : m_pieces) {
        if (piece.length <= 0) continue;
        if (!merged.isEmpty() && merged.last().attributes == piece.attributes) {
            merged.last().length += piece.length;
        } else {
            // Moving out is harmless to other copies of this string: the loop's non-const access
            // has already detached the shared list.
            merged.append(std::move(piece));
        }
    }
    m_pieces = std::move(merged);
}

// Clamps the range to the text, then hands `apply` the attribute map of each piece inside it. An
// empty range returns before any split, so edits on empty text do nothing.
template <typename Change>
void AttributedString::change(TextRange range, Change&& apply) {
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(range.end(), from, m_text.size());
    if (from == to) return;
    const qsizetype first = splitAt(from);
    // The end is split after the start: this inserts a piece behind `first` at the earliest, so
    // that index stays valid. In the opposite order, splitting at the start would shift `last` by
    // one.
    const qsizetype last = splitAt(to);
    for (qsizetype i = first; i < last; ++i) apply(m_pieces[i].attributes);
    normalize();
}

// ---- reading ----

TextAttributes AttributedString::attributes(qsizetype at, TextRange* effectiveRange) const {
    qsizetype start = 0;
    const qsizetype index = pieceIndex(at, &start);
    // The negative check is separate because pieceIndex() would answer the first piece. The
    // zero-length range reported here makes attributedRun() return an empty string.
    if (at < 0 || index == m_pieces.size()) {
        if (effectiveRange) *effectiveRange = TextRange{at, 0};
        return {};
    }
    if (effectiveRange) *effectiveRange = TextRange{start, m_pieces[index].length};
    return m_pieces[index].attributes;
}

std::optional<QVariant> AttributedString::attributeValue(const QString& name, qsizetype at) const {
    if (at < 0 || at >= m_text.size()) return std::nullopt;
    // The map is held in a local because attributes() returns it by value; the iterator below
    // would dangle on a temporary.
    const TextAttributes found = attributes(at);
    const auto it = found.constFind(name);
    if (it == found.constEnd()) return std::nullopt;
    return it.value();
}

bool AttributedString::attribute(const QString& name, qsizetype at, const QVariant& equals) const {
    const std::optional<QVariant> value = attributeValue(name, at);
    return value && *value == equals;
}

bool AttributedString::hasAttribute(const QString& name, qsizetype at) const {
    return attributeValue(name, at).has_value();
}

AttributedString AttributedString::substring(TextRange range) const {
    AttributedString result;
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(range.end(), from, m_text.size());
    result.m_text = m_text.mid(from, to - from);
    qsizetype start = 0;
    for (const Piece& piece : m_pieces) {
        const qsizetype begin = std::max(start, from);
        const qsizetype end = std::min(start + piece.length, to);
        // Each piece is clipped to the range: lengths 3 and 4 cut to 2..5 give 1 and 2. Pieces
        // keep their order and none between two kept ones is left out, so no equal neighbours
        // arise and normalize() isn't needed.
        if (begin < end) result.m_pieces.append(Piece{end - begin, piece.attributes});
        start += piece.length;
    }
    return result;
}

AttributedString AttributedString::attributedRun(qsizetype at) const {
    TextRange range;
    attributes(at, &range);
    return substring(range);
}

QList<AttributedString::Run> AttributedString::attributeRuns() const {
    QList<Run> runs;
    qsizetype start = 0;
    for (const Piece& piece : m_pieces) {
        runs.append(Run{TextRange{start, piece.length}, piece.attributes});
        start += piece.length;
    }
    return runs;
}

// Merges across pieces that differ only in other keys. If one font covers four units and a colour
// only the last two, attributeRuns() gives two runs, but asking here for the font gives a single
// range of 0 to 4.
QList<std::pair<TextRange, QVariant>> AttributedString::runs(const QString& name, TextRange range) const {
    QList<std::pair<TextRange, QVariant>> result;
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(range.end(), from, m_text.size());
    qsizetype start = 0;
    for (const Piece& piece : m_pieces) {
        const qsizetype begin = std::max(start, from);
        const qsizetype end = std::min(start + piece.length, to);
        // Advanced before the skip below; otherwise pieces in front of the range would not count
        // and later offsets would be too small.
        start += piece.length;
        if (begin >= end) continue;
        const QVariant value = piece.attributes.value(name);
        if (!result.isEmpty() && result.last().first.end() == begin && result.last().second == value) {
            result.last().first.length += end - begin;
        } else {
            result.append({TextRange{begin, end - begin}, value});
        }
    }
    return result;
}

// Ranges are those of whole runs and aren't joined: a font over 0..4 with a colour over 2..4 lists
// the font twice, at 0..2 and 2..4, and the colour once.
QMap<QString, QList<TextRange>> AttributedString::attributeRangesByKey() const {
    QMap<QString, QList<TextRange>> result;
    for (const Run& run : attributeRuns())
        for (auto it = run.attributes.constBegin(); it != run.attributes.constEnd(); ++it)
            result[it.key()].append(run.range);
    return result;
}

// ---- lines ----

bool AttributedString::isLineBreak(qsizetype at) const {
    return qsw::isLineBreak(m_text, at);
}

bool AttributedString::lineBreak(qsizetype at, QString* into) const {
    return qsw::lineBreak(m_text, at, into);
}

std::optional<TextRange> AttributedString::lineRange(qsizetype before, bool includingTerminator) const {
    if (before <= 0) return std::nullopt;
    // The probe starts one unit before `before` and never reaches position 0, so a `before` of 1
    // finds nothing.
    qsizetype a = before - 1;
    while (a >= 1) {
        const TextRange line = qsw::lineRange(m_text, a);
        if (line.length > 0 && isLineTerminator(m_text.at(line.end() - 1).unicode())) {
            const bool pair =
                line.length >= 2 && m_text.at(line.end() - 2) == u'\r' && m_text.at(line.end() - 1) == u'\n';
            // A carriage return with its line feed is one terminator: for "ab\r\n" starting at 0
            // the contents end at 2, not 3.
            const qsizetype contentsEnd = line.end() - (pair ? 2 : 1);
            if (line.location >= contentsEnd) return std::nullopt;
            return TextRange{line.location, (includingTerminator ? line.end() : contentsEnd) - line.location};
        }
        // The last line has no terminator: step over it to the one before.
        a = line.location - 1;
    }
    return std::nullopt;
}

std::optional<AttributedString> AttributedString::line(qsizetype before, bool includingTerminator) const {
    const std::optional<TextRange> range = lineRange(before, includingTerminator);
    if (!range) return std::nullopt;
    return substring(*range);
}

// For "ab\ncd\nef" and `after` 0, the line feed is found at 2, the line starts at 3, the next feed
// is at 5, and the two units "cd" are returned.
std::optional<AttributedString> AttributedString::nextLine(qsizetype after) const {
    const qsizetype length = m_text.size();
    if (after < 0 || after >= length) return std::nullopt;
    const bool startsOnLineFeed = m_text.at(after).unicode() == kLineFeed;
    const qsizetype a = startsOnLineFeed ? after + 1 : after;
    for (qsizetype i = a; i < length; ++i) {
        if (m_text.at(i).unicode() != kLineFeed) continue;
        if (startsOnLineFeed && i == a) return substring(TextRange{a, 1});
        const qsizetype s = startsOnLineFeed ? i : i + 1;
        // A line feed that ends the text has no line behind it, which is reported as absent rather
        // than as an empty string.
        if (s >= length) return std::nullopt;
        qsizetype n = 1;
        if (s + 1 < length) {
            const qsizetype next = m_text.indexOf(QChar(kLineFeed), s + 1);
            n = next < 0 ? length - s : next - s;
        }
        return substring(TextRange{s, n});
    }
    return std::nullopt;
}

// ---- copies ----

AttributedString AttributedString::strikethrough() const {
    AttributedString copy = *this;
    copy.addAttribute(attributeKey(strikethroughStyleKey), 1, fullRange());
    return copy;
}

AttributedString AttributedString::letterpressed() const {
    AttributedString copy = *this;
    copy.addAttribute(attributeKey(textEffectKey), attributeKey(letterpressStyle), fullRange());
    return copy;
}

AttributedString AttributedString::kerned(float kern) const {
    AttributedString copy = *this;
    copy.addAttribute(attributeKey(kernKey), kern, fullRange());
    return copy;
}

AttributedString AttributedString::withParagraphStyle(const QTextBlockFormat& style) const {
    AttributedString copy = *this;
    // fromValue() keeps the exact type QTextBlockFormat, which insertInto() compares against; a
    // value stored as a plain QTextFormat would be ignored there.
    copy.addAttribute(attributeKey(paragraphStyleKey), QVariant::fromValue(style), fullRange());
    return copy;
}

AttributedString AttributedString::withFont(const QFont& font, const std::optional<Colour>& color) const {
    AttributedString copy = *this;
    copy.addAttribute(attributeKey(fontKey), font, fullRange());
    if (color) copy.addAttribute(attributeKey(foregroundColorKey), QVariant::fromValue(*color), fullRange());
    return copy;
}

AttributedString AttributedString::replacingFontFamily(const QFont& font,
                                                       const std::optional<Colour>& color) const {
    AttributedString copy = *this;
    copy.replaceFontFamily(font, color);
    return copy;
}

AttributedString AttributedString::copyingBoldAndItalicFonts(const AttributedString& from) const {
    // Ranges are carried over by offset alone, so only the lengths are compared; the two texts may
    // differ.
    if (from.length() != length()) return *this;
    AttributedString copy = *this;
    for (const auto& [range, value] : from.runs(attributeKey(fontKey), from.fullRange())) {
        if (value.typeId() != QMetaType::QFont) continue;
        const QFont font = value.value<QFont>();
        // The whole font is taken over, family and size included, not just its traits. Where
        // `from` is neither bold nor italic, this string's own font stays.
        if (isBold(font) || isItalic(font)) copy.addAttribute(attributeKey(fontKey), font, range);
    }
    return copy;
}

// ---- changes ----

void AttributedString::addAttribute(const QString& name, const QVariant& value, TextRange range) {
    change(range, [&](TextAttributes& own) { own.insert(name, value); });
}

void AttributedString::removeAttribute(const QString& name, TextRange range) {
    change(range, [&](TextAttributes& own) { own.remove(name); });
}

void AttributedString::removeAllAttributes(TextRange range) {
    change(range, [](TextAttributes& own) { own.clear(); });
}

void AttributedString::append(const AttributedString& other) {
    m_text += other.m_text;
    m_pieces += other.m_pieces;
    normalize();
}

void AttributedString::replaceFontFamily(const QFont& font, const std::optional<Colour>& color) {
    const QString family = familyNameOrUnknown(font);
    // The runs are read before the first change: a change merges neighbours that became equal.
    for (const auto& [range, value] : runs(attributeKey(fontKey), fullRange())) {
        // Stretches without a font come back as invalid values; skipping them here also keeps the
        // colour off them.
        if (value.typeId() != QMetaType::QFont) continue;
        const QFont own = value.value<QFont>();
        QFont moved = own;
        moved.setFamilies({family});
        moved = withTraits(moved, symbolicTraits(own));
        // QFont reports -1 for the size unit it wasn't set in, so the size is copied in whichever
        // unit `font` uses.
        if (font.pointSizeF() > 0) {
            moved.setPointSizeF(font.pointSizeF());
        } else if (font.pixelSize() > 0) {
            moved.setPixelSize(font.pixelSize());
        }
        addAttribute(attributeKey(fontKey), moved, range);
        if (color) addAttribute(attributeKey(foregroundColorKey), QVariant::fromValue(*color), range);
    }
}

// An empty range inserts and an empty `text` deletes. Replacing units 1 to 3 of a five-unit piece
// with three new ones gives lengths 1, 3 and 2, matching the new text size of 6.
void AttributedString::replaceCharacters(TextRange range, const QString& text,
                                         const TextAttributes& attributes) {
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(range.end(), from, m_text.size());
    const qsizetype first = splitAt(from);
    // For an empty range both splits answer the same index, so nothing is removed below.
    const qsizetype last = splitAt(to);
    m_pieces.remove(first, last - first);
    if (!text.isEmpty()) m_pieces.insert(first, Piece{text.size(), attributes});
    m_text.replace(from, to - from, text);
    normalize();
}

void AttributedString::setFont(const QFont& font, FontSymbolicTraits keepingTraits, TextRange range) {
    QList<std::pair<TextRange, QVariant>> fontRuns = runs(attributeKey(fontKey), range);
    std::reverse(fontRuns.begin(), fontRuns.end());
    for (const auto& [run, value] : fontRuns) {
        // All the asked traits must be present: with bold and italic asked for, a run that is only
        // bold gets the plain `font`.
        const bool keeps = value.typeId() == QMetaType::QFont &&
                           (symbolicTraits(value.value<QFont>()) & keepingTraits) == keepingTraits;
        addAttribute(attributeKey(fontKey), keeps ? addingTraits(font, keepingTraits) : font, run);
    }
}

// ---- Qt text ----

QList<QTextLayout::FormatRange> AttributedString::toFormatRanges() const {
    QList<QTextLayout::FormatRange> ranges;
    for (const Run& run : attributeRuns()) {
        const QTextCharFormat format = charFormat(run.attributes);
        // Runs carrying only keys that charFormat() passes over, such as the text effect, need no
        // range.
        if (format.properties().isEmpty()) continue;
        ranges.append(QTextLayout::FormatRange{int(run.range.location), int(run.range.length), format});
    }
    return ranges;
}

void AttributedString::insertInto(QTextCursor& cursor) const {
    // Remembered before inserting, because run offsets count from the start of this text and not
    // of the document.
    const int start = cursor.position();
    for (const Run& run : attributeRuns())
        cursor.insertText(m_text.mid(run.range.location, run.range.length), charFormat(run.attributes));
    const int end = cursor.position();
    for (const auto& [range, value] : runs(attributeKey(paragraphStyleKey), fullRange())) {
        if (value.metaType() != QMetaType::fromType<QTextBlockFormat>()) continue;
        // Paragraph styles wait until the text is in, since their blocks must exist first. A
        // second cursor makes the selection, so the caller's cursor gets none, and merging keeps
        // block properties the style doesn't set.
        QTextCursor paragraphs(cursor.document());
        paragraphs.setPosition(start + int(range.location));
        paragraphs.setPosition(start + int(range.end()), QTextCursor::KeepAnchor);
        paragraphs.mergeBlockFormat(value.value<QTextBlockFormat>());
    }
    cursor.setPosition(end);
}

}  // namespace qsw
