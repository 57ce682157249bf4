#pragma once
// The parts every settings tab is built from: a page of 600 by 520 with one column 28 from its top,
// leading and trailing edges (10 between items), bold section headers, groups indented 22, separator
// lines and the small secondary note under a control. Main thread.
#include <QLabel>
#include <QList>
#include <QVBoxLayout>

class QToolButton;

namespace orv {

class SettingsSections {
public:
    SettingsSections() = delete;

    static constexpr int pageWidth = 600;
    static constexpr int pageHeight = 520;
    static constexpr int margin = 28;
    static constexpr int indent = 22;
    static constexpr int afterGroup = 24;

    // The page's column; the page gets its minimum size of 600 by 520.
    static QVBoxLayout* makePage(QWidget* page);
    // A wrapping label in the small font and the secondary label colour.
    static QLabel* makeNoteLabel(const QString& text, QWidget* parent = nullptr);
    static QLabel* makeHeader(const QString& text, QWidget* parent = nullptr);
    static QWidget* makeSeparator(QWidget* parent = nullptr);
    // A group indented 22 in `column`, its items `spacing` apart; 24 follow it unless `trailing` is 0.
    static QVBoxLayout* addGroup(QVBoxLayout* column, int spacing, int trailing = afterGroup);
    // A 28 by 24 button showing a symbol ("plus", "minus"), named and tipped `name`; its icon is set
    // by tintSymbols().
    static QToolButton* makeSquareButton(const QString& symbol, const QString& name, QWidget* parent);
    // The square buttons' symbols in the label colour of `owner`'s appearance (again after a palette
    // change).
    static void tintSymbols(const QList<QToolButton*>& buttons, const QWidget* owner);
};

}  // namespace orv
