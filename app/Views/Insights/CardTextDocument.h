#pragma once
// A card's Markdown text as a document to draw or show: the renderer's card rows (paragraphs 8
// pixels apart, list items 4, a list marker before its text), in one text colour for the plain
// runs. Texts that come from listings or an AI tool are shown as written: their Markdown signs are
// escaped first (escapedMarkdown), so they cannot turn into links, headings or emphasis.
#include <QColor>
#include <QString>

class QTextDocument;

namespace orv {

class CardTextDocument {
public:
    CardTextDocument() = delete;

    // Replaces the document's content; `width` is its text width.
    static void fill(QTextDocument& document, const QString& markdown, bool isCompact,
                     const QColor& textColor, double width);
    static double height(const QString& markdown, bool isCompact, double width);
    // Every Markdown sign preceded by a backslash.
    static QString escapedMarkdown(const QString& text);
};

}  // namespace orv
