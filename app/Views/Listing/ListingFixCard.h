#pragma once
// One change's card on the fix sheet (ListingFixView): the field with its include box, the language
// (after the platform's symbol where the listing has more than one platform), the Current text above
// the proposed one with Revert and Edit, each side's changed words marked (or the wording editor the
// sheet hands in), each side's translation line, and the count against the field's limit with the
// save state.
//
// Made once while its change is shown, for one platform symbol, appearance and pixel ratio (its
// frame); showChange() sets its controls in place and makes a part again only when what that part
// shows changed, so a click or typing in one card leaves the others as they are. The sheet decides
// what it shows; its controls report by signals, at most once per click or toggle.
//
// Main thread.
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <utility>

#include "Model/Listing/ListingFix.h"
#include "app/Models/Common/Appearance.h"
#include "app/Views/Common/RoundedPanel.h"
#include "app/Views/Listing/ListingFixPart.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class QVBoxLayout;

namespace orv {

class ListingFixCard : public RoundedPanel {
    Q_OBJECT

public:
    // The texts a card compares and translates: of a long text whose lines changed one for one, the
    // changed lines of each side; otherwise each side's whole text.
    struct Sides {
        QString before;
        QString after;
        std::optional<QList<std::pair<QString, QString>>> paragraphs;
        QStringList beforeTexts;
        QStringList afterTexts;

        static Sides of(const ListingFix::Change& change);
    };

    // What the sheet shows of the change.
    struct Shown {
        Appearance appearance = Appearance::light;
        bool included = true;
        bool saved = false;
        // Saved, or the sheet is not ready for changes: no control changes the card.
        bool locked = false;
        bool editing = false;
        // The text is the user's own for the listing's authored language.
        bool authored = false;
        bool reworded = false;
        // Whether any change of the sheet can be saved (those that cannot are copy-only).
        bool anySavable = false;
        // Why its save failed, when it did.
        std::optional<QString> failure;
        // While editing: the wording editor, which the card shows and does not own beyond that.
        QPlainTextEdit* editor = nullptr;
        // Each side's translation line as ListingFixView::translationState() gives it; empty for none.
        QVariantList currentTranslation;
        QVariantList proposedTranslation;
    };

    ListingFixCard(const ListingFix::Change& change, bool showsPlatform, Appearance appearance,
                   qreal devicePixelRatio, QWidget* parent = nullptr);

    const QString& changeID() const { return m_changeID; }
    // What the card was made for: whether the platform symbol shows, the appearance and pixel ratio.
    const QVariantList& frame() const { return m_frame; }
    static QVariantList frameFor(bool showsPlatform, Appearance appearance, qreal devicePixelRatio);

    // The texts compared of `change`, as the card keeps them once asked.
    const Sides& sidesOf(const ListingFix::Change& change);
    // The texts of the change as last asked for, when they are still `change`'s.
    const Sides* knownSides(const ListingFix::Change& change) const;

    void showChange(const ListingFix::Change& change, const Shown& shown);

    // Characters as a person counts them, then " of ", the limit and " characters".
    static QString countText(const QString& text, int limit);
    static QString countText(qsizetype characters, int limit);
    // The page's body when the listing could not be read: a heading, `message` and "Try Again",
    // which calls `retry`. Shared by the fix and edit sheets.
    static void addReadFailure(QVBoxLayout* layout, const QString& message, QObject* context,
                               std::function<void()> retry);
    // The page's body while the listing is read: a spinner and `text`, centred on one row, in the
    // secondary colour of `colours`. Shared by the fix and edit sheets.
    static void addLoadingRow(QVBoxLayout* layout, const QString& text, const QWidget* colours);
    // A wrapping plain-text label of the sheet at `size`, in the placeholder colour when `secondary`.
    static QLabel* label(const QString& text, qreal size, QFont::Weight weight = QFont::Normal,
                         bool secondary = false);

Q_SIGNALS:
    void includeToggled(bool included);
    void revertClicked();
    void editClicked();
    // "Show in <language>" was clicked.
    void translationAsked();

private:
    QWidget* translationLine(const QVariantList& state);

    QString m_changeID;
    QVariantList m_frame;
    QCheckBox* m_include = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_proposedTitle = nullptr;
    QPushButton* m_revert = nullptr;
    QPushButton* m_edit = nullptr;
    ListingFixPart m_currentText;
    ListingFixPart m_currentTranslation;
    ListingFixPart m_proposedText;
    ListingFixPart m_proposedTranslation;
    ListingFixPart m_bottom;
    Sides m_sides;
    bool m_sidesKnown = false;
};

}  // namespace orv
