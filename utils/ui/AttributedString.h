#pragma once
// Text with runs of attributes: a QString and, over every UTF-16 unit of it, a map from attribute key
// to value. Runs are kept merged (two neighbours never carry equal maps), so a run is the longest
// stretch whose attributes are all the same. Offsets, lengths and ranges count UTF-16 code units, as
// QString does; a character outside the Basic Multilingual Plane covers two.
//
// The keys this package gives meaning to (any other key is kept as a plain value):
//  - fontKey: a QFont;            foregroundColorKey: a Colour;
//  - strikethroughStyleKey: an int (1: a single line); kernKey: a float, extra points between letters;
//  - paragraphStyleKey: a QTextBlockFormat;
//  - textEffectKey ("letterpressStyle") and fontFeatureSettingsKey are kept as attributes only: Qt 6.4
//    draws neither.
// toFormatRanges() turns the runs into QTextLayout formats and insertInto() writes the text into a
// QTextDocument with them. Plain text needs nothing more than QString itself: append(QChar) adds
// one UTF-16 unit, trimmed() drops white space and line ends at both ends.
//
// Positions and ranges passed in must lie within the text (for attributedRun strictly below its
// length); outside that, results are unspecified but never read outside the text. A plain value, used
// by one thread at a time.
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QTextBlockFormat>
#include <QTextLayout>
#include <QVariant>
#include <optional>
#include <utility>

#include "utils/TextRange.h"
#include "utils/ui/Colour.h"
#include "utils/ui/FontDescriptorExtras.h"

class QTextCursor;

namespace qsw {

using TextAttributes = QMap<QString, QVariant>;

class AttributedString {
public:
    static constexpr const char* fontKey = "font";
    static constexpr const char* foregroundColorKey = "foregroundColor";
    static constexpr const char* strikethroughStyleKey = "strikethroughStyle";
    static constexpr const char* kernKey = "kern";
    static constexpr const char* paragraphStyleKey = "paragraphStyle";
    static constexpr const char* textEffectKey = "textEffect";
    static constexpr const char* letterpressStyle = "letterpressStyle";
    static constexpr const char* fontFeatureSettingsKey = "fontFeatureSettings";

    struct Run {
        TextRange range;
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    // The text with `attributes` over all of it (none by default).
    explicit AttributedString(QString text, const TextAttributes& attributes = {});

    // The text in the system font at 17 points and the given weight; light, regular, semibold, bold.
    static AttributedString attributed(const QString& text, QFont::Weight weight);
    static AttributedString lightAttributed(const QString& text);
    static AttributedString regularAttributed(const QString& text);
    static AttributedString semiboldAttributed(const QString& text);
    static AttributedString boldAttributed(const QString& text);
    // The first followed by the second.
    static AttributedString joined(const AttributedString& first, const AttributedString& second);

    const QString& text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    TextRange fullRange() const { return TextRange{0, m_text.size()}; }

    // ---- reading ----
    // The attributes at `at`; `effectiveRange` receives the run's range.
    TextAttributes attributes(qsizetype at, TextRange* effectiveRange = nullptr) const;
    // The value of `key` at `at` (absent when the position lacks it or lies outside the text).
    std::optional<QVariant> attributeValue(const QString& key, qsizetype at) const;
    // True when `at` lies within the text and carries `key` with a value equal to `equals`.
    bool attribute(const QString& key, qsizetype at, const QVariant& equals) const;
    bool hasAttribute(const QString& key, qsizetype at) const;
    // The substring of the run that holds `at`.
    AttributedString attributedRun(qsizetype at) const;
    AttributedString substring(TextRange range) const;
    // Every run, in order.
    QList<Run> attributeRuns() const;
    // The stretches within `range` over which `key` keeps one value (an invalid QVariant where it is
    // absent), in order.
    QList<std::pair<TextRange, QVariant>> runs(const QString& key, TextRange range) const;
    // For each key, the ranges of the runs that carry it, in text order.
    QMap<QString, QList<TextRange>> attributeRangesByKey() const;

    // ---- lines (see StringExtras for the line break rules) ----
    bool isLineBreak(qsizetype at) const;
    bool lineBreak(qsizetype at, QString* into) const;
    // The last terminated, non-empty line that ends before `before` (an unterminated last line is
    // stepped over); absent at 0, or when that line is empty or none is found.
    std::optional<TextRange> lineRange(qsizetype before, bool includingTerminator) const;
    std::optional<AttributedString> line(qsizetype before, bool includingTerminator) const;
    // The line after the line feed at or after `after`, up to its own line feed (not included).
    std::optional<AttributedString> nextLine(qsizetype after) const;

    // ---- copies ----
    AttributedString strikethrough() const;
    AttributedString letterpressed() const;
    AttributedString kerned(float kern) const;
    AttributedString withParagraphStyle(const QTextBlockFormat& style) const;
    AttributedString withFont(const QFont& font, const std::optional<Colour>& color = std::nullopt) const;
    // Every font run moved to the family of `font`, at its size, each keeping its own traits (bold,
    // italic, ...); with a colour, that colour over every font run. Runs without a font are left alone.
    AttributedString replacingFontFamily(const QFont& font,
                                         const std::optional<Colour>& color = std::nullopt) const;
    // Of the same length: this string with the bold or italic fonts of `from` over their ranges.
    // Of another length: this string unchanged.
    AttributedString copyingBoldAndItalicFonts(const AttributedString& from) const;

    // ---- changes ----
    void addAttribute(const QString& key, const QVariant& value, TextRange range);
    void removeAttribute(const QString& key, TextRange range);
    void removeAllAttributes(TextRange range);
    void append(const AttributedString& other);
    // replacingFontFamily() made on this string.
    void replaceFontFamily(const QFont& font, const std::optional<Colour>& color = std::nullopt);
    // Replaces the range's characters with `text` carrying exactly `attributes`.
    void replaceCharacters(TextRange range, const QString& text, const TextAttributes& attributes);
    // Over `range`, last font run first: a run whose font has every trait of `keepingTraits` gets
    // `font` with those traits added; every other run (with or without a font) gets `font` itself.
    void setFont(const QFont& font, FontSymbolicTraits keepingTraits, TextRange range);

    // ---- Qt text ----
    QList<QTextLayout::FormatRange> toFormatRanges() const;
    // Inserts the text at the cursor with the runs' character formats; paragraph styles become the
    // block formats of the paragraphs they cover.
    void insertInto(QTextCursor& cursor) const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    struct Piece {
        qsizetype length = 0;
        TextAttributes attributes;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // Splits so that `at` starts a piece; answers that piece's index (the count at the end).
    qsizetype splitAt(qsizetype at);
    void normalize();
    template <typename Change>
    void change(TextRange range, Change&& apply);
    qsizetype pieceIndex(qsizetype at, qsizetype* pieceStart) const;

    QString m_text;
    QList<Piece> m_pieces;  // cover the text in order; no empty piece, no equal neighbours
};

// Character formats for a run's attributes (font, colour, strike-through, kerning).
QTextCharFormat charFormat(const TextAttributes& attributes);

}  // namespace qsw
