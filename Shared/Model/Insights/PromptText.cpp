/*
 * Prepares outside text for a prompt, either folded onto one line or set between fence lines. The
 * fenced form runs the text through quoted, which splits it at line ends and alters just the lines
 * that would read as a fence. Both forms use the same test for what ends a line.
 */
#include "Model/Insights/PromptText.h"

#include "utils/StringExtras.h"

namespace orv {

namespace {

bool endsLine(QChar c) {
    return qsw::newlineCharacters().contains(c);
}

// The line's text with a fence in it spaced out when the line is that fence and nothing else that
// shows.
QString withoutFence(const QString& line) {
    // The stripped copy serves only the comparison. The replacement works on the original line, so
    // blanks around the fence stay, and a line such as ">>> more" is left alone.
    const QString bare = qsw::trimmed(line, qsw::blankOrControlCharacters());
    if (bare == PromptText::closingFence())
        return QString(line).replace(PromptText::closingFence(), QStringLiteral("> > >"));
    if (bare == PromptText::openingFence())
        return QString(line).replace(PromptText::openingFence(), QStringLiteral("< < <"));
    return line;
}

}  // namespace

const QString& PromptText::openingFence() {
    static const QString fence = QStringLiteral("<<<");
    return fence;
}

const QString& PromptText::closingFence() {
    static const QString fence = QStringLiteral(">>>");
    return fence;
}

QString PromptText::oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Tested before the general case, or CR LF would give two spaces.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.append(u' ');
            ++i;
        } else if (endsLine(c) || c.category() == QChar::Other_Control) {
            out.append(u' ');
        } else {
            out.append(c);
        }
    }
    return out;
}

QString PromptText::quoted(const QString& text) {
    if (!text.contains(closingFence()) && !text.contains(openingFence())) return text;
    QString out;
    out.reserve(text.size() + 8);
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a line end is checked too. In
    // "a\n>>>" the step at 1 adds "a" and its line feed, and the step at 5 adds "> > >".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsLine(text[i])) continue;
        out.append(withoutFence(text.mid(start, i - start)));
        if (i < text.size()) out.append(text[i]);
        start = i + 1;
    }
    return out;
}

QString PromptText::fenced(const QString& text) {
    return openingFence() + u'\n' + quoted(text) + u'\n' + closingFence();
}

}  // namespace orv
