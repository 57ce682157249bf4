#pragma once
// The parts every settings tab is built from: a page of 600 by 520 with one column 28 from its top,
// leading and trailing edges (10 between items), bold section headers, groups indented 22, separator
// lines and the small secondary note under a control. Main thread.
#include <QLabel>
#include <QVBoxLayout>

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
};

}  // namespace orv
