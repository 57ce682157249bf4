#pragma once
// Showing text from outside the program (AI answers, reviews, App Store names, account names, agent
// replies, error descriptions) as the characters it holds. Qt takes a label's or a tooltip's text as
// rich text when its first line looks like markup, and rich text loads every image it names from the
// file system on the main thread (a FIFO there stalls the program for good) and makes links of its
// anchors. A label made here never takes its text as markup; a tooltip text passed through
// plainToolTip() shows every character, markup included, as written.
//
// Labels that show our own rich text (fixed markup) set Qt::RichText themselves and escape whatever
// they put into it with QString::toHtmlEscaped().
//
// Main thread (plainToolTip() is a pure function and may run anywhere).
#include <QLabel>
#include <QString>

namespace qsw {

// A QLabel whose text is always plain text, now and after any later setText().
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);

// The text to give setToolTip() so that the tooltip shows `text` literally: unchanged when nothing in
// it could be taken as markup, else escaped inside a paragraph that keeps its spaces and line breaks.
QString plainToolTip(const QString& text);

}  // namespace qsw
