#pragma once
// A card of the Listing tab's page: a rounded panel in the card colour with a bold title, the
// "Edited" badge when asked for (made hidden), a control at the end of the title row and the content
// below. The field cards and the Screenshots card derive from it; its static helpers make the texts
// every part of the page uses, with their colour role kept on the label so the page resolves it for
// its appearance.
//
// Main thread.
#include <QFont>
#include <QList>
#include <optional>

#include "app/Models/Common/Appearance.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/RoundedPanel.h"

class QLabel;
class QHBoxLayout;
class QLayout;
class QVBoxLayout;

namespace orv {

class WrappedText;

class ListingCard : public RoundedPanel {
    Q_OBJECT

public:
    // `appearance` colours the badge; the panel follows the widget's own appearance.
    ListingCard(const QString& title, Appearance appearance, bool withBadge = false,
                QWidget* parent = nullptr);

    // The "Edited" badge; none unless asked for.
    QLabel* badge() const { return m_badge; }

    // A wrapping plain-text label in the page's type at `size`, in `role` when given.
    static QLabel* label(const QString& text, qreal size, QFont::Weight weight = QFont::Normal,
                         std::optional<ColorRole> role = std::nullopt, bool selectable = false);
    static QLabel* notSet();
    // A listing's own text, selectable, laid out once per width (descriptions run to thousands of
    // characters).
    static WrappedText* prose(const QString& text, qreal size, QFont::Weight weight = QFont::Normal);
    // A field's value: its text, or "Not set".
    static QWidget* fieldValue(const std::optional<QString>& value);
    // A plain widget stacking `parts` at `spacing`.
    static QWidget* column(int spacing, const QList<QWidget*>& parts);
    // Puts `replacement` in `shown`'s place in its parent's layout and deletes `shown`.
    static void replaceWidget(QWidget*& shown, QWidget* replacement);
    // Deletes the widgets of `layout` from `index` on.
    static void dropFrom(QLayout* layout, int index);
    // A colour role's colours on the labels under `root` (those made with one), for its appearance.
    static void resolveRoles(QWidget* root);

protected:
    // Places a control at the end of the title row, then the content under it; each called once by
    // the derived card, in this order.
    void setTrailing(QWidget* trailing);
    void setContent(QWidget* content);

private:
    QVBoxLayout* m_layout;
    QHBoxLayout* m_headerRow;
    QLabel* m_badge = nullptr;
};

}  // namespace orv
