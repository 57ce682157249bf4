/*
 * Shows one proposed change to a listing as a card, with the current text above the proposed one
 * and the changed words marked. The constructor lays out what stays fixed and places empty parts;
 * showChange then brings the card to a given state and can be called again for the next one. A
 * part is asked whether it already shows a key, and new widgets are made only when it does not, so
 * unchanged texts, an open editor and their focus are left alone. Include, edit, revert and
 * translate leave the card as signals. The static helpers also serve the edit sheet.
 */
#include "app/Views/Listing/ListingFixCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/ListingCheck.h"
#include "app/Models/Listing/ListingFixDiff.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Common/WrappedText.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "utils/StringExtras.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// The changed words on a tinted fill (struck through on the current side), appended to `text`.
void appendDiff(QString& text, QList<QTextLayout::FormatRange>& formats,
                const QList<ListingFixDiff::Segment>& segments, bool after, Appearance appearance) {
    // A quarter of the full strength, so the text stays readable on top of the fill.
    QColor fill = ColorRoles::color(after ? ColorRole::systemGreen : ColorRole::systemRed, appearance);
    fill.setAlphaF(0.25f);
    for (const ListingFixDiff::Segment& segment : segments) {
        if (segment.changed && !segment.text.isEmpty()) {
            QTextLayout::FormatRange range;
            // Taken before the segment is appended, so it is a position in the whole text, even
            // when `text` already holds earlier lines. With "Fast " in place, a changed "notes"
            // gets start 5 and length 5. Unchanged segments get no range but are appended all the
            // same, which keeps later positions right.
            range.start = int(text.size());
            range.length = int(segment.text.size());
            range.format.setBackground(fill);
            range.format.setFontStrikeOut(!after);
            formats.append(range);
        }
        text += segment.text;
    }
}

// A side's marked text, selectable with the mouse.
WrappedText* diffView(const QString& text, const QList<QTextLayout::FormatRange>& formats) {
    auto* view = new WrappedText(text, formats);
    view->setFont(uiFont(13));
    view->setSelectable(true);
    return view;
}

// Of a long text whose lines changed one for one, the current and proposed sides: only the lines
// that changed, each marked on its own, a "…" line between them, 6 points apart. One view a side:
// a description changed throughout has dozens of such lines.
std::pair<WrappedText*, WrappedText*> changedLineViews(const QList<std::pair<QString, QString>>& lines,
                                                       Appearance appearance) {
    // Indexed by side: false, or 0, is the current text and true, or 1, the proposed one.
    QString texts[2];
    QList<QTextLayout::FormatRange> formats[2];
    QTextLayout::FormatRange gap;
    // Covers the "…" alone, not the line break after it. The same range is reused for every gap,
    // with only its start moved.
    gap.length = 1;
    gap.format.setForeground(ColorRoles::color(ColorRole::tertiaryLabel, appearance));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto& [before, after] = lines.at(i);
        const auto [beforeSegments, afterSegments] = ListingFixDiff::segments(before, after);
        for (const bool side : {false, true}) {
            // The pairs (a, b) and (c, d) make the current side "a", "…", "c" on three lines: the
            // first pass adds "a" and a line break, the second puts the gap at position 2 and then
            // adds "c". The last line gets no break, so the view does not end in an empty
            // paragraph.
            if (i > 0) {
                gap.start = int(texts[side].size());
                formats[side].append(gap);
                texts[side] += QStringLiteral("…\n");
            }
            appendDiff(texts[side], formats[side], side ? afterSegments : beforeSegments, side, appearance);
            if (i + 1 < lines.size()) texts[side] += QLatin1Char('\n');
        }
    }
    std::pair<WrappedText*, WrappedText*> views{diffView(texts[0], formats[0]),
                                                diffView(texts[1], formats[1])};
    for (WrappedText* view : {views.first, views.second}) view->setParagraphSpacing(6);
    return views;
}

// The capitals are made here once and are not a property of the label, so whoever sets a new text
// later must upper-case it too, as showChange does for the proposed title.
QLabel* capsLabel(const QString& value) {
    QLabel* l = ListingFixCard::label(value.toUpper(), 10, QFont::DemiBold, true);
    // One short word: wrapping it would only make every layout pass shape it again.
    l->setWordWrap(false);
    QFont font = l->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    l->setFont(font);
    return l;
}

// Stands in for an empty side, which would otherwise leave a blank space under its heading.
QLabel* notSet() {
    QLabel* l = ListingFixCard::label(QStringLiteral("Not set"), 13);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

}  // namespace

// Splits a change into the texts shown on each side. A long text gives the changed lines when
// changedLines can pair them: ("A", "B") and ("C", "D") become beforeTexts A, C and afterTexts B,
// D, with equal indexes belonging together. A short field, or a long one without such pairs, gives
// one entry per side holding the whole text.
ListingFixCard::Sides ListingFixCard::Sides::of(const ListingFix::Change& change) {
    Sides sides{change.before, change.after, std::nullopt, {}, {}};
    if (ListingFix::isLongText(change.target.field))
        sides.paragraphs = ListingFixDiff::changedLines(change.before, change.after);
    if (sides.paragraphs) {
        for (const auto& [before, after] : *sides.paragraphs) {
            sides.beforeTexts.append(before);
            sides.afterTexts.append(after);
        }
    } else {
        sides.beforeTexts = {change.before};
        sides.afterTexts = {change.after};
    }
    return sides;
}

// The secondary look is a palette role, not a fixed colour, so it follows the palette. A caller
// that wants to colour a label through WindowText has to make it without `secondary` or reset the
// role.
QLabel* ListingFixCard::label(const QString& value, qreal size, QFont::Weight weight, bool secondary) {
    auto* l = qsw::plainLabel(value);
    l->setFont(uiFont(size, weight));
    l->setWordWrap(true);
    if (secondary) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

void ListingFixCard::addReadFailure(QVBoxLayout* layout, const QString& message, QObject* context,
                                    std::function<void()> retry) {
    QLabel* heading = label(QStringLiteral("Couldn’t read your listing"), 13, QFont::Medium);
    heading->setAlignment(Qt::AlignCenter);
    QLabel* text = label(message, 12, QFont::Normal, true);
    text->setAlignment(Qt::AlignCenter);
    // Keeps a long message in a narrow centred column, where it wraps instead of widening the
    // sheet.
    text->setMaximumWidth(420);
    auto* retryButton = new QPushButton(QStringLiteral("Try Again"));
    // `context` is the receiver of the connection, so `retry` is no longer called once that object
    // is gone; what `retry` captures should live at least as long.
    QObject::connect(retryButton, &QPushButton::clicked, context, std::move(retry));
    layout->addWidget(heading);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addWidget(retryButton, 0, Qt::AlignHCenter);
}

// `colours` is used only to look up the spinner's colour and does not become the parent of the
// row. The stretches on both sides centre it.
void ListingFixCard::addLoadingRow(QVBoxLayout* layout, const QString& text, const QWidget* colours) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, colours)));
    row->addWidget(label(text, 13, QFont::Normal, true));
    row->addStretch();
    layout->addLayout(row);
}

// Counts with the same function as the callers' tests against the limit, so the number shown and
// the red colour cannot disagree.
QString ListingFixCard::countText(const QString& value, int limit) {
    return countText(qsw::characterCount(value), limit);
}

// For callers that already have the count, as showChange does. 12 and 30 give "12 of 30
// characters".
QString ListingFixCard::countText(qsizetype characters, int limit) {
    return QStringLiteral("%1 of %2 characters").arg(characters).arg(limit);
}

// Packs the outer inputs of the constructor into one comparable value. m_frame keeps the one this
// card was made with, and a different value means the fixed part would look different.
QVariantList ListingFixCard::frameFor(bool showsPlatform, Appearance appearance, qreal devicePixelRatio) {
    return {showsPlatform, int(appearance), devicePixelRatio};
}

// Takes only the id, the field, the language and the platform from the change. The texts, the
// title of the proposed block and the label of the edit button stay empty until showChange is
// called.
ListingFixCard::ListingFixCard(const ListingFix::Change& change, bool showsPlatform, Appearance appearance,
                               qreal devicePixelRatio, QWidget* parent)
    : RoundedPanel(
          12,
          [](Appearance appearance) { return ListingView::cardBackground(appearance == Appearance::dark); },
          [](Appearance appearance) {
              // setAlphaF replaces whatever alpha the separator colour has, so the stroke is 55
              // percent opaque in either appearance.
              QColor stroke = ColorRoles::color(ColorRole::separator, appearance);
              stroke.setAlphaF(0.55f);
              return stroke;
          },
          parent),
      m_changeID(change.id()),
      m_frame(frameFor(showsPlatform, appearance, devicePixelRatio)) {
    const QString field = ListingFix::title(change.target.field);
    setObjectName(QStringLiteral("listingFix.change"));
    // The sheet finds the card of a focused control by it.
    setProperty("changeID", m_changeID);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    m_include = new QCheckBox(field);
    m_include->setObjectName(QStringLiteral("listingFix.include"));
    m_include->setFont(uiFont(13, QFont::Bold));
    // toggled also fires when the box is set from code, so showChange has to block it while it
    // sets the state.
    connect(m_include, &QCheckBox::toggled, this, &ListingFixCard::includeToggled);
    top->addWidget(m_include);
    top->addStretch(1);
    top->addSpacing(8);
    // The language, after the platform's symbol when the listing has more than one platform.
    const QString language = ListingCheck::languageName(change.target.locale);
    // The platform is visible only as a symbol, so the label's accessible name adds it in words
    // after the language.
    QString whereName = language;
    if (showsPlatform) {
        // With showsPlatform true the target must have a platform, because its value is read here.
        const AppStorePlatform::Presentation platform =
            AppStorePlatform::presentation(*change.target.platform);
        auto* symbol = new QLabel;
        symbol->setObjectName(QStringLiteral("listingFix.platform"));
        SymbolIcons::setTintedPixmap(*symbol, platform.symbolName, 12, ColorRole::secondaryLabel);
        symbol->setToolTip(platform.displayName);
        top->addWidget(symbol, 0, Qt::AlignVCenter);
        top->addSpacing(4);
        whereName += QStringLiteral(", ") + platform.displayName;
    }
    QLabel* where = label(language, 11, QFont::Normal, true);
    where->setObjectName(QStringLiteral("listingFix.language"));
    where->setWordWrap(false);
    where->setAccessibleName(whereName);
    top->addWidget(where, 0, Qt::AlignVCenter);
    layout->addLayout(top);

    // The Current block above the proposed one, each reading down from its label.
    m_body = new QWidget;
    // Both text blocks share one parent, so showChange can grey them out with a single call when
    // the change is left out. The checkbox and the bottom row sit outside it and stay usable.
    auto* blocks = new QVBoxLayout(m_body);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(12);
    auto* current = new QVBoxLayout;
    current->setSpacing(4);
    current->addWidget(capsLabel(QStringLiteral("Current")));
    // A part takes its position in the layout now and gets its widget later, so the order on the
    // card does not depend on what is shown first.
    m_currentText.place(current);
    m_currentTranslation.place(current);
    auto* proposed = new QVBoxLayout;
    proposed->setSpacing(4);
    auto* proposedHeader = new QHBoxLayout;
    proposedHeader->setSpacing(10);
    // Empty for now: whether it says "Suggested" or "Your version" depends on the state passed to
    // showChange.
    m_proposedTitle = capsLabel(QString());
    proposedHeader->addWidget(m_proposedTitle);
    proposedHeader->addStretch();
    m_revert = new QPushButton(QStringLiteral("Revert"));
    m_revert->setObjectName(QStringLiteral("listingFix.revert"));
    connect(m_revert, &QPushButton::clicked, this, &ListingFixCard::revertClicked);
    proposedHeader->addWidget(m_revert);
    m_edit = new QPushButton;
    m_edit->setObjectName(QStringLiteral("listingFix.edit"));
    connect(m_edit, &QPushButton::clicked, this, &ListingFixCard::editClicked);
    proposedHeader->addWidget(m_edit);
    proposed->addLayout(proposedHeader);
    m_proposedText.place(proposed);
    m_proposedTranslation.place(proposed);
    blocks->addLayout(current);
    blocks->addLayout(proposed);
    layout->addWidget(m_body);
    m_bottom.place(layout);
}

// Keeps the result for the last pair of texts, since comparing a long description line by line is
// worth doing once. The reference points into the card and its content is replaced when a change
// with other texts is asked for.
const ListingFixCard::Sides& ListingFixCard::sidesOf(const ListingFix::Change& change) {
    if (!knownSides(change)) {
        m_sides = Sides::of(change);
        m_sidesKnown = true;
    }
    return m_sides;
}

// Looks up without computing: null means the sides for these texts have not been worked out. The
// texts are compared, not the change's id, because rewording alters `after` under the same id.
const ListingFixCard::Sides* ListingFixCard::knownSides(const ListingFix::Change& change) const {
    if (m_sidesKnown && m_sides.before == change.before && m_sides.after == change.after) return &m_sides;
    return nullptr;
}

// Applies a state from top to bottom: the checkbox and buttons, the two texts, the translations,
// then the bottom row. The controls are simply set each time, while the parts are replaced by key.
// A key must hold everything its widget is drawn from; a value left out would leave an old widget
// standing after that value changed.
void ListingFixCard::showChange(const ListingFix::Change& change, const Shown& shown) {
    const Appearance appearance = shown.appearance;
    const QString field = ListingFix::title(change.target.field);
    const int limit = ListingFix::limit(change.target.field);

    {
        // Without the blocker, setting the box would send includeToggled as if the user had
        // clicked it.
        const QSignalBlocker block(m_include);
        m_include->setChecked(shown.included);
    }
    m_include->setEnabled(!shown.locked);
    m_include->setToolTip(shown.included ? QStringLiteral("Leave this change out")
                                         : QStringLiteral("Include this change"));
    m_body->setEnabled(shown.included);
    // A text the user reworded and one the user wrote from the start carry the same title. Revert,
    // below, appears only for a reworded one, as there is nothing to go back to otherwise.
    m_proposedTitle->setText(
        (shown.reworded || shown.authored ? QStringLiteral("Your version") : QStringLiteral("Suggested"))
            .toUpper());
    m_revert->setVisible(!shown.locked && shown.reworded);
    m_revert->setToolTip(shown.authored ? QStringLiteral("Go back to the text you wrote")
                                        : QStringLiteral("Go back to Orvenna’s suggestion"));
    m_edit->setVisible(!shown.locked);
    m_edit->setText(shown.editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
    m_edit->setToolTip(shown.editing ? QStringLiteral("Show the changes marked")
                                     : QStringLiteral("Change the wording"));

    const Sides& sides = sidesOf(change);
    if (shown.editing) {
        // The leading true marks the editing state and false the marked texts, so a key of one
        // state never matches the other and switching always replaces the widgets.
        const QVariantList currentKey{true, change.before};
        if (!m_currentText.shows(currentKey))
            m_currentText.show(currentKey, change.before.isEmpty() ? notSet() : label(change.before, 13));
        // The proposed text is left out of the key on purpose: it changes with the typing, and a
        // new key would put the editor in again at every change.
        if (const QVariantList proposedKey{true}; !m_proposedText.shows(proposedKey))
            m_proposedText.show(proposedKey, shown.editor);
    } else if (const QVariantList key{false, change.before, change.after, int(appearance)};
               !m_currentText.shows(key) || !m_proposedText.shows(key)) {
        // Both sides come from one comparison and share a key, so when either is out of date both
        // are made anew. The appearance is part of the key because the fill colours are fixed in
        // the formats.
        if (sides.paragraphs) {
            const auto [before, after] = changedLineViews(*sides.paragraphs, appearance);
            m_currentText.show(key, before);
            m_proposedText.show(key, after);
        } else {
            const auto [before, after] = ListingFixDiff::segments(change.before, change.after);
            // Emptiness is judged by the whole text of the side. A field that had no text so far
            // shows "Not set" as current, next to the proposed text.
            const auto side = [&](const QList<ListingFixDiff::Segment>& segments, bool proposed) -> QWidget* {
                if ((proposed ? change.after : change.before).isEmpty()) return notSet();
                QString text;
                QList<QTextLayout::FormatRange> formats;
                appendDiff(text, formats, segments, proposed, appearance);
                return diffView(text, formats);
            };
            m_currentText.show(key, side(before, false));
            m_proposedText.show(key, side(after, true));
        }
    }
    // The state list is both the key and the recipe for the line, so an equal state keeps the line
    // that is there.
    for (const bool proposed : {false, true}) {
        ListingFixPart& part = proposed ? m_proposedTranslation : m_currentTranslation;
        const QVariantList& state = proposed ? shown.proposedTranslation : shown.currentTranslation;
        if (!part.shows(state)) part.show(state, translationLine(state));
    }

    // The three outcomes exclude one another: saved beats a failure, and a failure beats "Copy
    // only". The last needs a change without a resource ID while something else can be saved; when
    // nothing can be saved, the row shows just the count.
    const bool failed = !shown.saved && shown.failure.has_value();
    const QString failure = failed ? *shown.failure : QString();
    const bool copyOnly = !shown.saved && !failed && !change.resourceID && shown.anySavable;
    // The current text belongs to the key because the count adds ", same as current" when the two
    // texts are equal.
    const QVariantList bottomKey{change.before, change.after, shown.saved,    failed,
                                 failure,       copyOnly,     int(appearance)};
    // Leaves the function early, so a step that has to run on each call belongs above this line.
    if (m_bottom.shows(bottomKey)) return;
    auto* bottomRow = new QWidget;
    auto* bottom = new QHBoxLayout(bottomRow);
    // As the card's own row was, 12 apart.
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(12);
    const qsizetype count = qsw::characterCount(change.after);
    // Secondary only within the limit: 30 of 30 stays grey. Over it, the label is made with its
    // normal role, so the red set through WindowText below takes effect.
    QLabel* counter =
        label(countText(count, limit) +
                  (change.after == change.before ? QStringLiteral(", same as current") : QString()),
              11, QFont::Normal, count <= limit);
    counter->setObjectName(QStringLiteral("listingFix.count"));
    counter->setWordWrap(false);
    if (count > limit) {
        QPalette palette = counter->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemRed, appearance));
        counter->setPalette(palette);
    }
    bottom->addWidget(counter);
    bottom->addStretch();
    if (shown.saved) {
        QLabel* done = label(QStringLiteral("Saved"), 11, QFont::Medium);
        done->setObjectName(QStringLiteral("listingFix.saved"));
        QPalette palette = done->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemGreen, appearance));
        done->setPalette(palette);
        bottom->addWidget(done);
    } else if (failed) {
        QLabel* failedLabel = label(QStringLiteral("Couldn’t save: ") + failure, 11);
        failedLabel->setObjectName(QStringLiteral("listingFix.failure"));
        failedLabel->setToolTip(qsw::plainToolTip(failure));
        QPalette palette = failedLabel->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemRed, appearance));
        failedLabel->setPalette(palette);
        // The stretch factor gives the message the row's free width ahead of the plain spacer, so
        // a long reason gets room before it wraps.
        bottom->addWidget(failedLabel, 1);
    } else if (copyOnly) {
        bottom->addWidget(label(QStringLiteral("Copy only"), 11, QFont::Normal, true));
        auto* copy = new QToolButton;
        copy->setAutoRaise(true);
        copy->setIcon(SymbolIcons::icon(QStringLiteral("doc.on.doc")));
        copy->setToolTip(QStringLiteral("Copy this text"));
        copy->setAccessibleName(QStringLiteral("Copy ") + field.toLower());
        // Captured by value, since `change` is a reference that need not last until the click. A
        // new proposed text changes the key and makes a new button, so the copy stays in step with
        // the card.
        const QString after = change.after;
        connect(copy, &QToolButton::clicked, this, [after] { QApplication::clipboard()->setText(after); });
        bottom->addWidget(copy);
    }
    m_bottom.show(bottomKey, bottomRow);
}

// Makes the line under a text from its state, read by position. An empty state gives no line. One
// starting with "in" holds the target language, the translated text and the appearance; any other
// holds the target language, the source language and whether a translation is running, and gives a
// link that asks for one. Whoever builds the list has to keep this order.
QWidget* ListingFixCard::translationLine(const QVariantList& state) {
    if (state.isEmpty()) return nullptr;
    const QString target = state.at(1).toString();
    if (state.at(0) == QStringLiteral("in")) {
        const QString prefix = QStringLiteral("In ") + target + QLatin1Char(':');
        QTextLayout::FormatRange medium;
        medium.start = 0;
        // Sets the lead-in apart by weight: for "In German:" the range covers 10 characters, colon
        // included, and the translation after it keeps the normal weight.
        medium.length = int(prefix.size());
        medium.format.setFontWeight(QFont::Medium);
        auto* line = new WrappedText(prefix + QLatin1Char(' ') + state.at(2).toString(), {medium});
        line->setObjectName(QStringLiteral("listingFix.translation"));
        line->setFont(uiFont(12));
        line->setSelectable(true);
        line->setContentsMargins(0, 2, 0, 0);
        QPalette palette = line->palette();
        // The appearance travels in the state, so a switch between light and dark changes the key
        // and the line is made again in the right colour.
        palette.setColor(QPalette::WindowText,
                         ColorRoles::color(ColorRole::secondaryLabel, Appearance(state.at(3).toInt())));
        line->setPalette(palette);
        return line;
    }
    const QString from = state.at(2).toString();
    const bool running = state.at(3).toBool();
    QPushButton* show = ReviewsPalette::linkButton(
        running ? QStringLiteral("Translating…") : QStringLiteral("Show in ") + target, 11, nullptr);
    show->setObjectName(QStringLiteral("listingFix.showTranslation"));
    show->setFocusPolicy(Qt::StrongFocus);
    // Disabled while a translation runs, so it cannot be asked for twice. The click only emits
    // translationAsked; the new text arrives with a later showChange.
    show->setEnabled(!running);
    // The translator is the user's AI agent: the text leaves this computer when asked.
    show->setToolTip(QStringLiteral("Translate this card’s text from ") +
                     ReviewTranslations::languageName(from) + QStringLiteral(" with your AI agent"));
    connect(show, &QPushButton::clicked, this, &ListingFixCard::translationAsked);
    // A part holds one widget, so the link is wrapped in a row whose stretch keeps it at the left
    // in its own width.
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 0);
    row->addWidget(show);
    row->addStretch();
    return line;
}

}  // namespace orv
