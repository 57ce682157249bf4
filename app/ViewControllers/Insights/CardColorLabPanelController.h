#pragma once
// A small floating developer panel, "Card Colors", for trying out the colours of the ten insight
// categories: pick a category, see its colour for the current appearance and the hex values of its
// light and dark variants, pick a new colour for the current appearance (kept as an override in the
// CardColorLab), copy the category's colour as source text, and clear overrides. No command of the
// application opens it.
//
// The overrides change nothing on screen: the category colours do not read them, so the well, the hex
// values and the copied text keep showing the built-in colour, and a picked colour only removes the
// "  (default)" marker of its appearance's line.
//
// Follows the appearance: a switch between light and dark updates the well and the lines. Main thread.
#include <QDialog>
#include <functional>

#include "Model/Insights/Insight.h"
#include "app/Views/Common/ColorRoles.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orv {

class CardColorLab;

class CardColorLabPanelController : public QDialog {
    Q_OBJECT
public:
    // `lab` must outlive the panel. `tint` gives a category's built-in colour (default: categoryTint).
    explicit CardColorLabPanelController(CardColorLab& lab,
                                         std::function<DynamicColor(Insight::Category)> tint = {},
                                         QWidget* parent = nullptr);

    // The built-in colours of the categories until the insight views bring their own palette.
    static DynamicColor categoryTint(Insight::Category category);
    // "Discovery", "Conversion", ..., "Errors", in category order.
    static QStringList categoryTitles();

    Insight::Category selectedCategory() const;
    bool isDarkAppearance() const;
    // Shows the selected category (also the pop-up's action).
    void updateControls();
    // A colour picked for the current appearance.
    void colorChanged(const QColor& color);
    // The text "Copy as Code" puts on the clipboard.
    QString codeText() const;
    void copyCode();
    void reset();
    void resetAll();

    // Puts text on the clipboard. Default: the application's clipboard.
    std::function<void(const QString&)> copyText;

    QComboBox* categoryPopup() const { return m_categoryPopup; }
    QPushButton* colorWell() const { return m_colorWell; }
    QLabel* appearanceLabel() const { return m_appearanceLabel; }
    QLabel* lightLabel() const { return m_lightLabel; }
    QLabel* darkLabel() const { return m_darkLabel; }
    QColor wellColor() const { return m_wellColor; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void pickColor();

    CardColorLab& m_lab;
    std::function<DynamicColor(Insight::Category)> m_tint;
    QComboBox* m_categoryPopup;
    QPushButton* m_colorWell;
    QLabel* m_appearanceLabel;
    QLabel* m_lightLabel;
    QLabel* m_darkLabel;
    QColor m_wellColor;
    bool m_updating = false;
};

}  // namespace orv
