/*
 * Shows proposed changes to an app's store listing as cards that compare current and new wording,
 * and lets the user edit, leave out, translate, copy or save them. The model holds the wording and
 * the state of saving; its signals and the view's own clicks ask for a render, which brings the
 * widgets in line with the model. A render keeps the page of cards where it can and remakes just
 * those parts whose key differs, so an open editor survives the renders that its own typing
 * causes. After the cards are current, the render looks at each change's translation task and
 * starts those whose texts, translations object or availability differ. Timers and callbacks of an
 * earlier task are dropped by comparing generation numbers.
 */
#include "app/Views/ListingFixView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/ListingCheck.h"
#include "app/Models/Listing/ListingFixDiff.h"
#include "app/Models/ListingFixModel.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Models/Translator.h"
#include "app/Views/CircularSpinner.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/ListingSheetBars.h"
#include "app/Views/ListingView.h"
#include "app/Views/ReviewCard.h"
#include "app/Views/RoundedPanel.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/Typography.h"
#include "app/Views/WrappedText.h"
#include "utils/StringExtras.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// A secondary label draws with the placeholder role, so a WindowText colour set on its palette
// later has no effect. Callers that colour a label red or green therefore make it with `secondary`
// false.
QLabel* fixLabel(const QString& value, qreal size, QFont::Weight weight = QFont::Normal,
                 bool secondary = false) {
    auto* l = qsw::plainLabel(value);
    l->setFont(uiFont(size, weight));
    l->setWordWrap(true);
    if (secondary) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// The changed words on a tinted fill (struck through on the current side), appended to `text`.
void appendDiff(QString& text, QList<QTextLayout::FormatRange>& formats,
                const QList<ListingFixDiff::Segment>& segments, bool after, Appearance appearance) {
    // The tint is worked out here for one appearance and stays in the formats, which is why the
    // keys of the parts that show marked text contain the appearance.
    QColor fill = ColorRoles::color(after ? ColorRole::systemGreen : ColorRole::systemRed, appearance);
    fill.setAlphaF(0.25f);
    for (const ListingFixDiff::Segment& segment : segments) {
        if (segment.changed && !segment.text.isEmpty()) {
            QTextLayout::FormatRange range;
            // The start is taken before the segment is appended, and counts what `text` already
            // held, so the function can be called again for further lines of the same text. With
            // "Fast " unchanged and "photo" changed in an empty `text`, the range starts at 5 and
            // is 5 long.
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
    QString texts[2];
    QList<QTextLayout::FormatRange> formats[2];
    QTextLayout::FormatRange gap;
    // Covers the "…" alone; the line break after it needs no colour.
    gap.length = 1;
    gap.format.setForeground(ColorRoles::color(ColorRole::tertiaryLabel, appearance));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto& [before, after] = lines.at(i);
        // Each pair is compared by itself, so a mark can't run from one line into another.
        const auto [beforeSegments, afterSegments] = ListingFixDiff::segments(before, after);
        for (const bool side : {false, true}) {
            if (i > 0) {
                // Two pairs with "a" and "c" as current lines give "a\n…\nc" on the current side:
                // the first line ends with a break, and the gap then starts at 2. The last line
                // gets no break, which would add an empty paragraph at the end. `side` doubles as
                // the index, false for current and true for proposed.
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

// Uppercases just the text given here. Code that sets another text later must uppercase it itself,
// as updateCard does for the title of the proposed block.
QLabel* capsLabel(const QString& value) {
    QLabel* l = fixLabel(value.toUpper(), 10, QFont::DemiBold, true);
    // One short word: wrapping it would only make every layout pass shape it again.
    l->setWordWrap(false);
    QFont font = l->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    l->setFont(font);
    return l;
}

// The box isn't made a child of `parent`, which serves for the colours and the pixel ratio since
// the box has no place in the window yet. The fill is worked out from the appearance passed in,
// but the icon is a pixmap tinted once, so another appearance needs a new notice.
QWidget* notice(const QString& symbol, ColorRole role, const QString& message, QWidget* parent) {
    auto* box = new RoundedPanel(8, [role](Appearance appearance) {
        QColor tint = ColorRoles::color(role, appearance);
        tint.setAlphaF(0.10f);
        return tint;
    });
    box->setObjectName(QStringLiteral("listingFix.notice"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(
        SymbolIcons::tinted(symbol, 14, ColorRoles::color(role, parent), parent->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = fixLabel(message, 12);
    label->setObjectName(QStringLiteral("listingFix.noticeText"));
    row->addWidget(label, 1);
    return box;
}

// Blank parts are dropped, so an absent note leaves no double space: "Saved.", "" and "Done."
// become "Saved. Done.".
QString joinSentences(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part.trimmed());
    return kept.join(QLatin1Char(' '));
}

}  // namespace

// The texts a row compares and translates: of a long text whose lines changed one for one, the
// changed lines of each side; otherwise each side's whole text.
struct ListingFixView::Sides {
    QString before;
    QString after;
    // Without a value the row compares whole texts; with one, both the marked views and the
    // translations work on these pairs alone.
    std::optional<QList<std::pair<QString, QString>>> paragraphs;
    QStringList beforeTexts;
    QStringList afterTexts;

    // Short fields skip the line comparison. A long text falls back to its whole sides when
    // changedLines gives no value.
    static Sides of(const ListingFix::Change& change) {
        Sides sides{change.before, change.after, std::nullopt, {}, {}};
        if (ListingFix::isLongText(change.target.field))
            sides.paragraphs = ListingFixDiff::changedLines(change.before, change.after);
        if (sides.paragraphs) {
            for (const auto& [before, after] : *sides.paragraphs) {
                // The two lists stay parallel: entry i of one is the counterpart of entry i of the
                // other.
                sides.beforeTexts.append(before);
                sides.afterTexts.append(after);
            }
        } else {
            sides.beforeTexts = {change.before};
            sides.afterTexts = {change.after};
        }
        return sides;
    }
};

// A place in a layout whose widget is made again only when what it shows changes, as `key` says.
// Empty, it is hidden and takes no room.
struct ListingFixView::Part {
    QWidget* holder = nullptr;
    // Must contain everything the content depends on. Whatever is left out of it can change
    // without the content being made again.
    QVariantList key;
    // Tells a part that has never been filled from one filled with an empty key. Without it, a
    // first empty translation state would equal the initial key, `show` would be skipped and the
    // empty holder would stay in the layout.
    bool made = false;

    // Has to run before the first `show`, which looks for the holder's layout.
    void place(QBoxLayout* layout) {
        holder = new QWidget;
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        layout->addWidget(holder);
    }
    // Callers ask this before they build the content, so an unchanged part costs no widgets.
    bool shows(const QVariantList& what) const { return made && key == what; }
    // `content` (none for nothing) in place of what was shown, which is deleted at once: renders run
    // from the event loop, never inside a signal of a control they replace.
    void show(const QVariantList& what, QWidget* content) {
        // The holder takes over `content`. Don't pass the widget that the part already shows: the
        // loop below would delete it before it is added again.
        key = what;
        made = true;
        QLayout* box = holder->layout();
        // Taking an item out of a layout frees neither the item nor its widget, so both are
        // deleted here.
        while (QLayoutItem* item = box->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!content) {
            holder->hide();
            return;
        }
        box->addWidget(content);
        // Showing lays out what shows and its shown parents: a card not shown yet is laid out once,
        // when it shows, with all of its parts.
        if (holder->isHidden())
            holder->show();
        else if (holder->isVisible())
            content->show();
    }
};

// One change's card: made once, its controls updated in place and its parts made again as they
// change. The widgets belong to the page.
struct ListingFixView::Card {
    // The change's id, and a count after it should the id repeat.
    QString key;
    // The id the model knows, without the count that `key` may have, so this is the one to use in
    // calls to the model. Cards with the same id share it.
    QString changeID;
    RoundedPanel* widget = nullptr;
    // What the frame was made for: the platform symbol shows (and with it the language's name) and
    // the colours it was tinted in.
    QVariantList frame;
    QCheckBox* include = nullptr;
    // Holds both text blocks, so they can be disabled together while the checkbox above them stays
    // usable.
    QWidget* body = nullptr;
    QLabel* proposedTitle = nullptr;
    QPushButton* revert = nullptr;
    QPushButton* edit = nullptr;
    // These five are empty places when the card is made; updateCard fills them and decides when
    // each is made again.
    Part currentText;
    Part currentTranslation;
    Part proposedText;
    Part proposedTranslation;
    Part bottom;
    // The texts compared, of the change as last shown.
    Sides sides;
    // Needed for a change whose two texts are both empty: they equal those of a fresh Sides, and
    // without the flag the lists would never be worked out.
    bool sidesKnown = false;
};

// The page while the sheet lists changes: the notices above the cards, the cards in the model's
// order, and the already-fixed line under them.
struct ListingFixView::ListPage {
    // Belongs to the scroll area once the page is in use. Destroying a ListPage frees the records
    // alone, so the widget has to be taken out and deleted separately.
    QWidget* widget = nullptr;
    // What its background was filled for.
    int appearance = -1;
    QVBoxLayout* layout = nullptr;
    Part notices;
    Part alreadyFixed;
    // Held by pointer so that a card's address doesn't change as the vector grows or the page
    // moves; `byID` keeps plain pointers to them.
    std::vector<std::unique_ptr<Card>> cards;
    // Card of each change id (the first, should one repeat).
    QHash<QString, Card*> byID;
};

// The view keeps a reference to the model, which must outlive it. `translator` may be null, in
// which case no translation is started.
ListingFixView::ListingFixView(ListingFixModel& model, const QImage& icon, Translator* translator,
                               QWidget* parent)
    : QWidget(parent), m_model(model), m_translator(translator) {
    setObjectName(QStringLiteral("listingFixView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new ListingSheetHeader(icon, model.title(), model.origin());
    layout->addWidget(m_header);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll, 1);
    m_footer = new ListingSheetFooter;
    layout->addWidget(m_footer);

    // The spinner and its text sit in one widget so that render can show or hide them together
    // while changes are being applied.
    m_saving = new QWidget;
    auto* savingRow = new QHBoxLayout(m_saving);
    savingRow->setContentsMargins(0, 0, 0, 0);
    savingRow->addWidget(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this)));
    savingRow->addWidget(fixLabel(QStringLiteral("Saving…"), 12, QFont::Normal, true));
    m_back = new QPushButton(QStringLiteral("Back"));
    m_back->setToolTip(QStringLiteral("Go back to your edits"));
    m_close = new QPushButton(QStringLiteral("Cancel"));
    m_close->setObjectName(QStringLiteral("listingFix.close"));
    m_main = new QPushButton(QStringLiteral("Apply Changes"));
    m_main->setObjectName(QStringLiteral("listingFix.main"));
    m_footer->row()->addWidget(m_saving);
    m_footer->row()->addWidget(m_back);
    m_footer->row()->addStretch();
    m_footer->row()->addWidget(m_close);
    m_footer->row()->addWidget(m_main);
    connect(m_back, &QPushButton::clicked, &m_model, &ListingFixModel::backRequested);
    connect(m_close, &QPushButton::clicked, &m_model, &ListingFixModel::closed);
    // What the click does is decided when it happens, by the same test that render uses to label
    // the button, so the two agree once a render has followed the model.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (!m_model.savableChanges().isEmpty()) {
            // Closes the open editors, so the cards go back to their marked comparison when saving
            // starts. The wording isn't lost, since each edit has already gone to the model.
            m_editing.clear();
            m_model.apply();
            // `m_editing` belongs to the view and no model signal reports that it was cleared.
            scheduleRender();
            return;
        }
        m_model.copyToClipboard();
        // A second click within the delay may copy again but must not queue a second `closed`.
        if (m_closeScheduled) return;
        m_closeScheduled = true;
        // The delay leaves time to read "Copied" on the button. The model is the timer's context,
        // so `closed` is still emitted if this view has gone by then.
        QTimer::singleShot(700, &m_model, &ListingFixModel::closed);
    });

    // The signals share one type, so they can be looped over. Each leads to the same full render,
    // which works out for itself what differs; a new model signal that affects what shows has to
    // be added here.
    for (auto signal : {&ListingFixModel::phaseChanged, &ListingFixModel::changesChanged,
                        &ListingFixModel::alreadyFixedChanged, &ListingFixModel::leftOutChanged,
                        &ListingFixModel::writingFailureChanged, &ListingFixModel::saveFailuresChanged,
                        &ListingFixModel::savedChanged, &ListingFixModel::didCopyChanged,
                        &ListingFixModel::suggestedChanged, &ListingFixModel::excludedChanged,
                        &ListingFixModel::sourceChanged, &ListingFixModel::translationsChanged})
        connect(&m_model, signal, this, &ListingFixView::scheduleRender);
    // The first render is made directly, so the sheet has its content before it is first shown.
    render();
}

// Defined here because destroying the list page needs the complete ListPage and Card types, which
// the header doesn't have to know.
ListingFixView::~ListingFixView() = default;

// The page on show at the moment. A render may replace it, so don't keep the pointer.
QWidget* ListingFixView::body() const {
    return m_scroll->widget();
}

QString ListingFixView::countText(const QString& value, int limit) {
    return countText(qsw::characterCount(value), limit);
}

// Doesn't cap the count: 31 characters with a limit of 30 give "31 of 30 characters".
QString ListingFixView::countText(qsizetype characters, int limit) {
    return QStringLiteral("%1 of %2 characters").arg(characters).arg(limit);
}

// The order of the cases matters, since several can hold at once. A finished save comes first,
// then the demo app, then a listing where nothing can be saved, and last the mix of savable and
// copy-only changes. An empty result means that no notice is needed.
QString ListingFixView::statusNotice(const ListingFixModel& model) {
    using Kind = ListingFixModel::Phase::Kind;
    const QString note = model.goLiveNote().value_or(QString());
    if (model.phase().kind == Kind::applied)
        return joinSentences(
            {QStringLiteral("Saved to App Store Connect."), note,
             model.willClearCard()
                 ? QStringLiteral("This insight card will clear once these changes are live.")
                 : QString()});
    if (model.app().isDemo.value_or(false))
        return QStringLiteral(
            "The demo app isn’t connected to App Store Connect, so these changes can only be copied.");
    if (model.savableChanges().isEmpty())
        return QStringLiteral(
            "No version is being prepared in App Store Connect, so these changes can’t be saved yet. Copy "
            "them now "
            "and paste them in when you start your next version.");
    // Looks at the included changes alone, so a copy-only change that the user left out doesn't
    // bring up the advice to copy it.
    const QList<ListingFix::Change> included = model.includedChanges();
    const bool copyOnlyIncluded =
        std::any_of(included.begin(), included.end(),
                    [](const ListingFix::Change& change) { return !change.resourceID; });
    // With three changes of which two can be saved, and the third included without a resource id,
    // the advice is added after the note.
    if (model.savableChanges().size() < model.changes().size() && copyOnlyIncluded)
        return joinSentences(
            {note, QStringLiteral("The ones marked “Copy only” have no version being prepared on "
                                  "their platform, so copy those instead.")});
    return note;
}

// Handlers ask for a render here instead of calling it, because a render can delete the very
// control whose signal is being handled.
void ListingFixView::scheduleRender() {
    m_renderCall.schedule();
}

// Goes through the button, so Escape does just what a click on Cancel or Done does and is passed
// on while that button is disabled.
void ListingFixView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_close->isEnabled()) {
        m_close->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Gives one editor per change id, made on demand and kept while it lives. A new page can thus take
// over the open editor, with its cursor and undo history, from the old one.
QPlainTextEdit* ListingFixView::editor(const QString& changeID, const QString& value) {
    // The part that shows the editor deletes it when editing ends. The QPointer then turns null,
    // and the next edit makes a new one.
    QPointer<QPlainTextEdit>& known = m_editors[changeID];
    if (!known) {
        known = new QPlainTextEdit;
        known->setObjectName(QStringLiteral("listingFix.editor"));
        known->setAccessibleName(QStringLiteral("Wording"));
        known->setFont(uiFont(13));
        known->setTabChangesFocus(true);
        known->setFixedHeight(90);
        // The id is captured by value, as the argument may not live as long as the editor. The
        // plain editor pointer holds as long as the connection, which ends with the editor.
        connect(known, &QPlainTextEdit::textChanged, this, [this, changeID, editor = known.data()] {
            m_model.setWording(editor->toPlainText(), changeID);
        });
    }
    // While the user types, the model sends the same text back through a render. Setting it again
    // would reset the cursor and clear the undo history, so the editor is touched just when the
    // text really differs, as after a revert.
    if (known->toPlainText() != value) {
        // Keeps text that came from the model from being written back to it as if it had been
        // typed.
        const QSignalBlocker block(known.data());
        known->setPlainText(value);
    }
    return known;
}

// Builds what stays the same for the card's lifetime and connects its controls. Texts, states and
// visibility are left to updateCard, which must run before the card is shown.
std::unique_ptr<ListingFixView::Card> ListingFixView::makeCard(const ListingFix::Change& change) {
    auto card = std::make_unique<Card>();
    // Copied into each handler, since the model's changes may be replaced while the card lives.
    const QString id = change.id();
    card->changeID = id;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QString field = ListingFix::title(change.target.field);

    card->widget = new RoundedPanel(
        12, [](Appearance appearance) { return ListingView::cardBackground(appearance == Appearance::dark); },
        [](Appearance appearance) {
            QColor stroke = ColorRoles::color(ColorRole::separator, appearance);
            stroke.setAlphaF(0.55f);
            return stroke;
        });
    card->widget->setObjectName(QStringLiteral("listingFix.change"));
    // Read by render, which walks up from the focused control to find out which change it belongs
    // to.
    card->widget->setProperty("changeID", id);
    auto* layout = new QVBoxLayout(card->widget);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    auto* include = new QCheckBox(field);
    include->setObjectName(QStringLiteral("listingFix.include"));
    include->setFont(uiFont(13, QFont::Bold));
    // Fires for any change of the check mark, also one made in code, so updateCard has to block it
    // when it sets the state.
    connect(include, &QCheckBox::toggled, this, [this, id](bool on) { m_model.setIncluded(on, id); });
    card->include = include;
    top->addWidget(include);
    top->addStretch(1);
    top->addSpacing(8);
    // The language, after the platform's symbol when the listing has more than one platform.
    const QString language = ListingCheck::languageName(change.target.locale);
    // The symbol is a picture without text, so the platform's name is added to the accessible name
    // of the language label.
    QString whereName = language;
    card->frame = cardFrame(change);
    // The first entry is true just when the target has a platform that isn't empty, so the
    // dereference below needs no check of its own.
    if (card->frame.at(0).toBool()) {
        const AppStorePlatform::Presentation platform =
            AppStorePlatform::presentation(*change.target.platform);
        auto* symbol = new QLabel;
        symbol->setObjectName(QStringLiteral("listingFix.platform"));
        // The pixmap is fixed in colour and resolution. The frame contains both, so a change of
        // either leads to a new card.
        symbol->setPixmap(SymbolIcons::tinted(platform.symbolName, 12,
                                              ColorRoles::color(ColorRole::secondaryLabel, appearance),
                                              devicePixelRatioF()));
        symbol->setToolTip(platform.displayName);
        top->addWidget(symbol, 0, Qt::AlignVCenter);
        top->addSpacing(4);
        whereName += QStringLiteral(", ") + platform.displayName;
    }
    QLabel* where = fixLabel(language, 11, QFont::Normal, true);
    where->setObjectName(QStringLiteral("listingFix.language"));
    where->setWordWrap(false);
    where->setAccessibleName(whereName);
    top->addWidget(where, 0, Qt::AlignVCenter);
    layout->addLayout(top);

    // The Current block above the proposed one, each reading down from its label.
    card->body = new QWidget;
    auto* blocks = new QVBoxLayout(card->body);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(12);
    auto* current = new QVBoxLayout;
    current->setSpacing(4);
    current->addWidget(capsLabel(QStringLiteral("Current")));
    card->currentText.place(current);
    card->currentTranslation.place(current);
    auto* proposed = new QVBoxLayout;
    proposed->setSpacing(4);
    auto* proposedHeader = new QHBoxLayout;
    proposedHeader->setSpacing(10);
    // Empty for now; updateCard picks the title by whether the user has written or reworded the
    // text.
    card->proposedTitle = capsLabel(QString());
    proposedHeader->addWidget(card->proposedTitle);
    proposedHeader->addStretch();
    card->revert = new QPushButton(QStringLiteral("Revert"));
    card->revert->setObjectName(QStringLiteral("listingFix.revert"));
    connect(card->revert, &QPushButton::clicked, this, [this, id] { m_model.restoreSuggestion(id); });
    proposedHeader->addWidget(card->revert);
    card->edit = new QPushButton;
    card->edit->setObjectName(QStringLiteral("listingFix.edit"));
    connect(card->edit, &QPushButton::clicked, this, [this, id] {
        // Edit types at once; Done leaves the focus on the button that reads Edit again.
        const bool opening = !m_editing.remove(id);
        // `remove` tells whether the id was there, so one handler both opens and closes the
        // editor.
        if (opening) m_editing.insert(id);
        // A name is stored, not a pointer, as the editor isn't made until the render that follows.
        // The names must match the object names given to the controls, because render finds them
        // with findChild.
        m_focusAfterRender =
            std::pair(id, opening ? QStringLiteral("listingFix.editor") : QStringLiteral("listingFix.edit"));
        scheduleRender();
    });
    proposedHeader->addWidget(card->edit);
    proposed->addLayout(proposedHeader);
    card->proposedText.place(proposed);
    card->proposedTranslation.place(proposed);
    blocks->addLayout(current);
    blocks->addLayout(proposed);
    layout->addWidget(card->body);
    card->bottom.place(layout);
    return card;
}

// Safe to call on each render: controls are set in place, and a part is rebuilt just when its key
// differs. `anySavable` covers the whole list, since a card is marked copy-only just when some
// other change can be saved.
void ListingFixView::updateCard(Card& card, const ListingFix::Change& change, bool anySavable) {
    const QString& id = card.changeID;
    const bool included = !m_model.excluded().contains(id);
    const bool saved = m_model.saved().contains(id);
    // Once a change is saved, or while the model is in another phase than ready, its card can't be
    // edited, reverted or left out.
    const bool locked = saved || m_model.phase().kind != ListingFixModel::Phase::Kind::ready;
    // The id may still be in `m_editing` while the card is locked; the card then shows the marked
    // comparison.
    const bool editing = m_editing.contains(id) && !locked;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QString field = ListingFix::title(change.target.field);
    const int limit = ListingFix::limit(change.target.field);
    // Locales are compared without regard to case, so "en-US" and "en-us" count as the same one.
    const bool authored = m_model.authoredLocale() &&
                          m_model.authoredLocale()->compare(change.target.locale, Qt::CaseInsensitive) == 0;
    const bool reworded = m_model.isReworded(change);

    {
        // Without the block, showing the model's state would emit `toggled` and call setIncluded
        // from within the render.
        const QSignalBlocker block(card.include);
        card.include->setChecked(included);
    }
    card.include->setEnabled(!locked);
    card.include->setToolTip(included ? QStringLiteral("Leave this change out")
                                      : QStringLiteral("Include this change"));
    card.body->setEnabled(included);
    card.proposedTitle->setText(
        (reworded || authored ? QStringLiteral("Your version") : QStringLiteral("Suggested")).toUpper());
    card.revert->setVisible(!locked && reworded);
    card.revert->setToolTip(authored ? QStringLiteral("Go back to the text you wrote")
                                     : QStringLiteral("Go back to Orvenna’s suggestion"));
    card.edit->setVisible(!locked);
    card.edit->setText(editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
    card.edit->setToolTip(editing ? QStringLiteral("Show the changes marked")
                                  : QStringLiteral("Change the wording"));

    // The line comparison is repeated just when a text has changed. Its result serves both the
    // marked views and the translations, and syncRowTasks picks it up from here.
    if (card.sides.before != change.before || card.sides.after != change.after || !card.sidesKnown) {
        card.sides = Sides::of(change);
        card.sidesKnown = true;
    }
    const Sides& sides = card.sides;
    const auto notSet = [] {
        QLabel* l = fixLabel(QStringLiteral("Not set"), 13);
        l->setForegroundRole(QPalette::PlaceholderText);
        return l;
    };
    if (editing) {
        // Starts with true where the marked view's key starts with false, so switching between the
        // two always rebuilds the part. The current text is shown plain while editing.
        const QVariantList currentKey{true, change.before};
        if (!card.currentText.shows(currentKey))
            card.currentText.show(currentKey,
                                  change.before.isEmpty() ? notSet() : fixLabel(change.before, 13));
        // Leaves out the wording on purpose. Were it part of the key, each keystroke would replace
        // the editor under the cursor; instead the editor is kept and handed the text, which it
        // ignores if it has it already.
        const QVariantList proposedKey{true};
        if (!card.proposedText.shows(proposedKey))
            card.proposedText.show(proposedKey, editor(id, change.after));
        else
            editor(id, change.after);
    } else if (const QVariantList key{false, change.before, change.after, int(appearance)};
               !card.currentText.shows(key) || !card.proposedText.shows(key)) {
        // Both sides share one key with both texts, since the marks on one side depend on the
        // other side's wording too.
        if (sides.paragraphs) {
            const auto [before, after] = changedLineViews(*sides.paragraphs, appearance);
            card.currentText.show(key, before);
            card.proposedText.show(key, after);
        } else {
            const auto [before, after] = ListingFixDiff::segments(change.before, change.after);
            const auto side = [&](const QList<ListingFixDiff::Segment>& segments, bool proposed) -> QWidget* {
                // An empty side has nothing to mark, so it says "Not set" instead of leaving a
                // blank space.
                if ((proposed ? change.after : change.before).isEmpty()) return notSet();
                QString text;
                QList<QTextLayout::FormatRange> formats;
                appendDiff(text, formats, segments, proposed, appearance);
                return diffView(text, formats);
            };
            card.currentText.show(key, side(before, false));
            card.proposedText.show(key, side(after, true));
        }
    }
    const std::optional<QString> from = sourceLanguage(change.target.locale);
    for (const bool proposed : {false, true}) {
        Part& part = proposed ? card.proposedTranslation : card.currentTranslation;
        // The state is both the part's key and the data from which its line is built, so the line
        // can't show something that the key doesn't tell apart. An empty state hides the part.
        const QVariantList state =
            translationState(id, from, proposed ? sides.afterTexts : sides.beforeTexts, proposed);
        if (!part.shows(state)) part.show(state, translationLine(id, state));
    }

    const auto found = m_model.saveFailures().constFind(id);
    // A saved change isn't shown as failed, even if the model still has a failure for its id.
    const bool failed = !saved && found != m_model.saveFailures().cend();
    const QString failure = failed ? *found : QString();
    // When nothing in the list can be saved, the footer button copies instead and the status
    // notice says so, so the cards need no mark of their own.
    const bool copyOnly = !saved && !failed && !change.resourceID && anySavable;
    // The count and the "same as current" remark follow from the two texts, which is why they
    // aren't listed separately.
    const QVariantList bottomKey{change.before, change.after, saved,          failed,
                                 failure,       copyOnly,     int(appearance)};
    if (card.bottom.shows(bottomKey)) return;
    auto* bottomRow = new QWidget;
    auto* bottom = new QHBoxLayout(bottomRow);
    // As the card's own row was, 12 apart.
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(12);
    const qsizetype count = qsw::characterCount(change.after);
    // The last argument makes the label secondary up to and including the limit. With a limit of
    // 30, a count of 30 is drawn muted; 31 uses the ordinary role, so the red set below takes
    // effect.
    QLabel* counter =
        fixLabel(countText(count, limit) +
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
    // At most one of these states is shown, and when there is none the row has just the counter.
    if (saved) {
        QLabel* done = fixLabel(QStringLiteral("Saved"), 11, QFont::Medium);
        done->setObjectName(QStringLiteral("listingFix.saved"));
        QPalette palette = done->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemGreen, appearance));
        done->setPalette(palette);
        bottom->addWidget(done);
    } else if (failed) {
        QLabel* failedLabel = fixLabel(QStringLiteral("Couldn’t save: ") + failure, 11);
        failedLabel->setObjectName(QStringLiteral("listingFix.failure"));
        failedLabel->setToolTip(qsw::plainToolTip(failure));
        QPalette palette = failedLabel->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemRed, appearance));
        failedLabel->setPalette(palette);
        bottom->addWidget(failedLabel, 1);
    } else if (copyOnly) {
        bottom->addWidget(fixLabel(QStringLiteral("Copy only"), 11, QFont::Normal, true));
        auto* copy = new QToolButton;
        copy->setAutoRaise(true);
        copy->setIcon(SymbolIcons::icon(QStringLiteral("doc.on.doc")));
        copy->setToolTip(QStringLiteral("Copy this text"));
        copy->setAccessibleName(QStringLiteral("Copy ") + field.toLower());
        // Copied for the handler. The wording is part of the row's key, so an edit makes a new
        // button that copies the new text.
        const QString after = change.after;
        connect(copy, &QToolButton::clicked, this, [after] { QApplication::clipboard()->setText(after); });
        bottom->addWidget(copy);
    }
    card.bottom.show(bottomKey, bottomRow);
}

// Reuses the comparison a card has made already. The texts are checked because `byID` knows just
// the first card of a repeated id, and because the card may not have been updated for this change
// yet.
ListingFixView::Sides ListingFixView::sidesOf(const ListingFix::Change& change) const {
    if (m_list)
        if (const Card* card = m_list->byID.value(change.id()); card && card->sidesKnown &&
                                                                card->sides.before == change.before &&
                                                                card->sides.after == change.after)
            return card->sides;
    return Sides::of(change);
}

// Gives an empty list for nothing to show, "in" with the target's name, the translated text and
// the appearance, or "offer" with the target's name, the source language and whether a run is
// going on. translationLine reads the entries by position, so both have to change together.
QVariantList ListingFixView::translationState(const QString& changeID, const std::optional<QString>& from,
                                              const QStringList& texts, bool proposed) const {
    const ListingFixTranslations* translations = m_model.translations();
    if (!translations || !from) return {};
    const auto target = [&] { return ReviewTranslations::languageName(translations->target()); };
    // A translation that is there is shown on either side, whatever the availability says now.
    if (const std::optional<QString> translated = translations->translation(texts, *from))
        return {QStringLiteral("in"), target(), *translated, int(ColorRoles::appearanceOf(this))};
    // The offer appears once per card, under the proposed text, because a card's translation task
    // has the texts of both sides.
    if (!proposed) return {};
    // Just the supported state needs a button; when the translator reports installed, runRowTask
    // starts the run without being asked.
    if (translations->availabilityFrom(*from) != Translator::Availability::supported) return {};
    return {QStringLiteral("offer"), target(), *from, m_translating.contains(changeID)};
}

QWidget* ListingFixView::translationLine(const QString& changeID, const QVariantList& state) {
    // Null makes the part hide itself.
    if (state.isEmpty()) return nullptr;
    const QString target = state.at(1).toString();
    if (state.at(0) == QStringLiteral("in")) {
        const QString prefix = QStringLiteral("In ") + target + QLatin1Char(':');
        // Sets off the prefix alone: for German, "In German:" gives a range from 0 with a length
        // of 10. The space after it belongs to the plain text.
        QTextLayout::FormatRange medium;
        medium.start = 0;
        medium.length = int(prefix.size());
        medium.format.setFontWeight(QFont::Medium);
        auto* line = new WrappedText(prefix + QLatin1Char(' ') + state.at(2).toString(), {medium});
        line->setObjectName(QStringLiteral("listingFix.translation"));
        line->setFont(uiFont(12));
        line->setSelectable(true);
        line->setContentsMargins(0, 2, 0, 0);
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
        line->setPalette(palette);
        return line;
    }
    // In an offer this position has the source language, not a translated text as above.
    const QString from = state.at(2).toString();
    const bool running = state.at(3).toBool();
    QPushButton* show = ReviewsPalette::linkButton(
        running ? QStringLiteral("Translating…") : QStringLiteral("Show in ") + target, 11, nullptr);
    show->setObjectName(QStringLiteral("listingFix.showTranslation"));
    show->setFocusPolicy(Qt::StrongFocus);
    // Keeps a second run from being started by hand while one is under way; the running flag is in
    // the state, so the button comes back once the run ends.
    show->setEnabled(!running);
    // The translator is the user's AI agent: the text leaves this computer when asked.
    show->setToolTip(QStringLiteral("Translate this card’s text from ") +
                     ReviewTranslations::languageName(from) + QStringLiteral(" with your AI agent"));
    connect(show, &QPushButton::clicked, this, [this, changeID] { startTranslationRun(changeID); });
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 0);
    row->addWidget(show);
    row->addStretch();
    return line;
}

// No value means there is nothing to translate: either the model has no translations, or the text
// is in the target language already. Callers stop there.
std::optional<QString> ListingFixView::sourceLanguage(const QString& locale) const {
    const ListingFixTranslations* translations = m_model.translations();
    if (!translations || translations->isTargetLanguage(locale)) return std::nullopt;
    return locale;
}

// The model may hand out another translations object later, so each render checks which one it
// has.
void ListingFixView::watchTranslations() {
    ListingFixTranslations* translations = m_model.translations();
    // Returning here also keeps repeated renders from connecting the same signals again and again.
    if (translations == m_watchedTranslations) return;
    // Cuts the old object's connections to this view and leaves those it has with others.
    if (m_watchedTranslations) disconnect(m_watchedTranslations, nullptr, this, nullptr);
    m_watchedTranslations = translations;
    if (!translations) return;
    connect(translations, &ListingFixTranslations::translatedChanged, this, &ListingFixView::scheduleRender);
    connect(translations, &ListingFixTranslations::availabilityChanged, this,
            &ListingFixView::scheduleRender);
}

// Keeps one translation task per change and starts it anew when its texts, the translations object
// or the known availability change. Run on each render, it does nothing for rows that stayed the
// same.
void ListingFixView::syncRowTasks() {
    ListingFixTranslations* translations = m_model.translations();
    QSet<QString> shown;
    for (const ListingFix::Change& change : m_model.changes()) {
        const QString id = change.id();
        shown.insert(id);
        const Sides sides = sidesOf(change);
        const QStringList texts = sides.beforeTexts + sides.afterTexts;
        // Stays empty while the availability isn't known. When an answer becomes known the value
        // differs from the stored one, and the task starts again with it.
        std::optional<int> availability;
        if (const std::optional<QString> from = sourceLanguage(change.target.locale); from && translations) {
            if (const auto known = translations->availabilityFrom(*from)) availability = int(*known);
        }
        const auto known = m_rowTasks.constFind(id);
        if (known != m_rowTasks.cend() && known->texts == texts && known->translations == translations &&
            known->availability == availability)
            continue;
        // The count goes up across all rows, so a number is never reused for a row that went and
        // came back. The new number also cancels whatever timer or callback still has the old one.
        m_rowTasks.insert(id, {texts, translations, availability, ++m_rowTaskGeneration});
        runRowTask(id, m_rowTaskGeneration, false);
    }
    // A row that went takes its task with it.
    for (auto it = m_rowTasks.begin(); it != m_rowTasks.end();)
        it = shown.contains(it.key()) ? std::next(it) : m_rowTasks.erase(it);
}

// Runs at once with `afterWait` false and, for a row translated before, a second time with true
// when the delay is over. The second pass skips recording the texts and waiting, but looks
// everything else up again, as it may have changed meanwhile.
void ListingFixView::runRowTask(const QString& changeID, quint64 generation, bool afterWait) {
    const auto task = m_rowTasks.constFind(changeID);
    if (task == m_rowTasks.cend() || task->generation != generation) return;  // cancelled
    ListingFixTranslations* translations = m_model.translations();
    const QList<ListingFix::Change>& changes = m_model.changes();
    const auto change = std::find_if(changes.begin(), changes.end(),
                                     [&](const ListingFix::Change& c) { return c.id() == changeID; });
    if (!translations || !m_translator || change == changes.end()) return;
    const std::optional<QString> from = sourceLanguage(change->target.locale);
    if (!from) return;
    if (!afterWait) {
        // Recorded before any run starts, since `translate` is given the change id but not the
        // texts.
        translations->pending.insert(changeID, task->texts);
        // Nothing is left to translate, for example when a revert brings back wording translated
        // earlier.
        if (translations->untranslated(task->texts, *from).isEmpty()) return;
        // A row translated before waits for the typing to pause.
        if (m_translationRuns.contains(changeID)) {
            // Each edit makes a new generation with a timer of its own. If three edits get 7, 8
            // and 9 within the delay, the timers of 7 and 8 find another number stored and return,
            // and just 9 goes on.
            QTimer::singleShot(translationDelayMs, this,
                               [this, changeID, generation] { runRowTask(changeID, generation, true); });
            return;
        }
    }
    // The answer may come after the sheet has closed, so the callback must not rely on `this`.
    const QPointer<ListingFixView> self(this);
    translations->checkAvailability(*from, *m_translator,
                                    [self, changeID, generation](Translator::Availability status) {
                                        if (!self) return;
                                        // Checked once more because the wording may have changed,
                                        // or the row gone, while the answer was awaited.
                                        const auto now = self->m_rowTasks.constFind(changeID);
                                        if (now == self->m_rowTasks.cend() || now->generation != generation)
                                            return;
                                        if (status == Translator::Availability::installed)
                                            self->startTranslationRun(changeID);
                                    });
}

// Reached from the offer button and from runRowTask. Both may call it late, so the change is
// looked up by id and a missing one ends the call.
void ListingFixView::startTranslationRun(const QString& changeID) {
    ListingFixTranslations* translations = m_model.translations();
    if (!translations || !m_translator) return;
    const QList<ListingFix::Change>& changes = m_model.changes();
    const auto change = std::find_if(changes.begin(), changes.end(),
                                     [&](const ListingFix::Change& c) { return c.id() == changeID; });
    if (change == changes.end()) return;
    const std::optional<QString> from = sourceLanguage(change->target.locale);
    if (!from) return;
    // A row's run is made once; starting it again runs it anew with the same languages.
    m_translationRuns.insert(changeID, {*from, translations->target()});
    // A count, not a flag, as runs of one card can overlap. After two starts the first to finish
    // leaves 1, so the button still reads "Translating…"; the second brings it to 0 and removes
    // the entry. It goes up before `translate` is called, so a callback that comes at once still
    // balances it.
    ++m_translating[changeID];
    scheduleRender();
    const QPointer<ListingFixView> self(this);
    translations->translate(changeID, *from, *m_translator, [self, changeID] {
        if (!self) return;
        if (--self->m_translating[changeID] <= 0) self->m_translating.remove(changeID);
        self->scheduleRender();
    });
}

// What a card was built for; renderList makes a new page when one of these values differs from the
// card's. The platform counts just when the listing has at least two, since with one the symbol
// would tell nothing.
QVariantList ListingFixView::cardFrame(const ListingFix::Change& change) const {
    const std::optional<ListingFix::Source>& source = m_model.source();
    const bool showsPlatform = source && source->platforms().size() >= 2 && change.target.platform &&
                               !change.target.platform->isEmpty();
    return {showsPlatform, int(ColorRoles::appearanceOf(this)), devicePixelRatioF()};
}

void ListingFixView::renderList() {
    using Kind = ListingFixModel::Phase::Kind;
    const Appearance appearance = ColorRoles::appearanceOf(this);

    // The cards shown: by change id (with a count after one that repeats) and frame, in order. The
    // page is kept while they stay; other cards (a new listing read, a changed appearance) come on a
    // page of their own, built before it shows so that it is laid out once.
    QStringList keys;
    QList<QVariantList> frames;
    QHash<QString, int> repeats;
    for (const ListingFix::Change& change : m_model.changes()) {
        const QString id = change.id();
        // The count is read before it goes up, so the ids a, a, b give the keys "a", "a#1" and
        // "b".
        const int repeat = repeats[id]++;
        keys.append(repeat == 0 ? id : id + QLatin1Char('#') + QString::number(repeat));
        frames.append(cardFrame(change));
    }
    // The page stays just if the number of cards, their order, and each key and frame match. New
    // wording alone changes none of these.
    bool kept =
        m_list && m_list->appearance == int(appearance) && m_list->cards.size() == size_t(keys.size());
    // Stops at the first difference; the size test above has made sure that both lists have an
    // entry at `i`.
    for (qsizetype i = 0; kept && i < keys.size(); ++i)
        kept = m_list->cards[size_t(i)]->key == keys[i] && m_list->cards[size_t(i)]->frame == frames[i];
    std::unique_ptr<ListPage> made;
    if (!kept) {
        made = std::make_unique<ListPage>();
        made->appearance = int(appearance);
        made->widget = new QWidget;
        made->widget->setAutoFillBackground(true);
        QPalette palette = made->widget->palette();
        palette.setColor(QPalette::Window, ListingView::pageBackground(appearance == Appearance::dark));
        made->widget->setPalette(palette);
        made->layout = new QVBoxLayout(made->widget);
        made->layout->setContentsMargins(20, 20, 20, 20);
        made->layout->setSpacing(16);
        made->notices.place(made->layout);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            std::unique_ptr<Card> card = makeCard(m_model.changes().at(i));
            card->key = keys[i];
            made->layout->addWidget(card->widget);
            if (!made->byID.contains(card->changeID)) made->byID.insert(card->changeID, card.get());
            made->cards.push_back(std::move(card));
        }
        made->alreadyFixed.place(made->layout);
        // Takes up spare height, so that a short list of cards stays at the top.
        made->layout->addStretch();
    }
    // The new page isn't in the scroll area yet, nor in `m_list`, while the code below fills it.
    ListPage& page = made ? *made : *m_list;
    const bool anySavable = !m_model.savableChanges().isEmpty();
    for (qsizetype i = 0; i < keys.size(); ++i)
        updateCard(*page.cards[size_t(i)], m_model.changes().at(i), anySavable);

    // The notices, each as symbol, colour role and message; then whether nothing is to change.
    QVariantList notices;
    const bool demo = m_model.app().isDemo.value_or(false);
    if (!m_model.changes().isEmpty()) {
        const QString status = statusNotice(m_model);
        const bool applied = m_model.phase().kind == Kind::applied;
        // Follows the order of the cases in statusNotice, so that the colour fits the message.
        const ColorRole role = applied                              ? ColorRole::systemGreen
                               : demo                               ? ColorRole::secondaryLabel
                               : m_model.savableChanges().isEmpty() ? ColorRole::systemOrange
                                                                    : ColorRole::systemBlue;
        if (!status.isEmpty())
            notices << (applied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle"))
                    << int(role) << status;
    }
    if (!m_model.leftOut().isEmpty()) {
        QStringList labels;
        // The platform is added to a label just when the target has one that isn't empty.
        for (const ListingFix::Target& target : m_model.leftOut())
            labels.append(target.label(target.platform.has_value() && !target.platform->isEmpty()));
        QString message =
            QStringLiteral("Skipping changes for languages or platforms this app doesn’t have: ") +
            labels.join(QStringLiteral("; ")) + QLatin1Char('.');
        if (m_model.leftOutNotice())
            message += QStringLiteral(" Add a language with New Language… in the Listing pane.");
        notices << QStringLiteral("exclamationmark.triangle.fill") << int(ColorRole::systemOrange) << message;
    }
    if (m_model.writingFailure())
        notices << QStringLiteral("exclamationmark.triangle.fill") << int(ColorRole::systemOrange)
                << *m_model.writingFailure();
    // Neither left-out changes nor a failure may hide behind "Nothing to change", so all three
    // have to be absent. Changes that were already up to date don't count against it.
    const bool nothing =
        m_model.changes().isEmpty() && m_model.leftOut().isEmpty() && !m_model.writingFailure();
    // The flag tells an empty list of notices with something else to show from one where the page
    // should say that nothing is to change.
    if (const QVariantList key = notices + QVariantList{nothing}; !page.notices.shows(key)) {
        QWidget* shown = nullptr;
        if (!notices.isEmpty() || nothing) {
            shown = new QWidget;
            auto* column = new QVBoxLayout(shown);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            // The list is flat, three entries to a notice: six entries give notices at 0 and 3.
            // The bound makes sure that all three exist.
            for (qsizetype i = 0; i + 2 < notices.size(); i += 3)
                column->addWidget(notice(notices.at(i).toString(), ColorRole(notices.at(i + 1).toInt()),
                                         notices.at(i + 2).toString(), this));
            if (nothing) {
                column->addWidget(fixLabel(QStringLiteral("Nothing to change"), 13, QFont::Medium));
                column->addWidget(
                    fixLabel(QStringLiteral("Your listing in App Store Connect already has these changes."),
                             12, QFont::Normal, true));
            }
        }
        page.notices.show(key, shown);
    }

    QString fixed;
    if (!m_model.alreadyFixed().isEmpty()) {
        QStringList labels;
        for (const ListingFix::Target& target : m_model.alreadyFixed()) labels.append(target.label(false));
        fixed = QStringLiteral("Already up to date in App Store Connect: ") +
                labels.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    if (const QVariantList key{fixed}; !page.alreadyFixed.shows(key))
        page.alreadyFixed.show(key, fixed.isEmpty() ? nullptr : fixLabel(fixed, 11, QFont::Normal, true));

    if (made) {
        // Read before the old page is taken out. Without a list so far, as after loading, the new
        // page starts at the top.
        const int scrollValue = m_list ? m_scroll->verticalScrollBar()->value() : 0;
        // Taken out first because setWidget would delete the old page at once, while deleteLater
        // waits for the event loop. An editor that updateCard moved to the new page is no longer
        // its child and stays alive.
        if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
        // Frees the old cards' records, whose widgets still exist at this point; nothing may use
        // the old ones from here on.
        m_list = std::move(made);
        m_scroll->setWidget(m_list->widget);
        // Set after the page is in place, as the scroll bar limits the value to its current range.
        m_scroll->verticalScrollBar()->setValue(scrollValue);
    }
}

// The order matters: focus is noted before widgets are replaced and restored after, and
// translation tasks come last, when the cards have the comparisons of the current texts.
void ListingFixView::render() {
    using Kind = ListingFixModel::Phase::Kind;
    const ListingFixModel::Phase& phase = m_model.phase();
    watchTranslations();
    m_header->setTexts(m_model.title(), m_model.origin());

    // Should the focused control be made again, the focus follows it into its new self.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // A request from an Edit or Done click goes first. Otherwise the focused control is noted,
    // provided it has an object name to be found by and lies inside a card.
    if (!m_focusAfterRender && focused && m_scroll->widget() && m_scroll->widget()->isAncestorOf(focused) &&
        !focused->objectName().isEmpty())
        for (QWidget* w = focused->parentWidget(); w; w = w->parentWidget())
            if (const QVariant row = w->property("changeID"); row.isValid()) {
                // Stored as id and name, since the control itself may be gone after this render.
                m_focusAfterRender = std::pair(row.toString(), focused->objectName());
                break;
            }

    if (phase.kind == Kind::loading || phase.kind == Kind::failed) {
        // The records point to widgets of the page about to be removed, so they go first. With no
        // list, the next renderList builds a new page and starts it at the top.
        m_list.reset();
        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window,
                         ListingView::pageBackground(ColorRoles::appearanceOf(this) == Appearance::dark));
        page->setPalette(palette);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(16);
        if (phase.kind == Kind::loading) {
            auto* row = new QHBoxLayout;
            row->addStretch();
            row->addWidget(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this)));
            row->addWidget(fixLabel(phase.text, 13, QFont::Normal, true));
            row->addStretch();
            layout->addStretch();
            layout->addLayout(row);
            layout->addStretch();
        } else {
            layout->addStretch();
            QLabel* heading = fixLabel(QStringLiteral("Couldn’t read your listing"), 13, QFont::Medium);
            heading->setAlignment(Qt::AlignCenter);
            QLabel* message = fixLabel(phase.text, 12, QFont::Normal, true);
            message->setAlignment(Qt::AlignCenter);
            message->setMaximumWidth(420);
            auto* retry = new QPushButton(QStringLiteral("Try Again"));
            connect(retry, &QPushButton::clicked, this, [this] { m_model.load(); });
            layout->addWidget(heading);
            layout->addWidget(message, 0, Qt::AlignHCenter);
            layout->addWidget(retry, 0, Qt::AlignHCenter);
            layout->addStretch();
        }
        if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
        m_scroll->setWidget(page);
    } else {
        renderList();
    }
    // The request is cleared even when it can't be met, so that it doesn't take the focus in some
    // later render. It is met just if there is a list with a card of that id, and the control can
    // take the focus.
    if (const auto target = std::exchange(m_focusAfterRender, std::nullopt); target && m_list)
        if (const Card* card = m_list->byID.value(target->first))
            if (auto* control = card->widget->findChild<QWidget*>(target->second);
                control && !control->hasFocus() && !control->isHidden() && control->isEnabled() &&
                control->focusPolicy() != Qt::NoFocus) {
                control->setFocus(Qt::OtherFocusReason);
                // An editor opened (not one that moved to a page of its own) types at its end.
                if (auto* editing = qobject_cast<QPlainTextEdit*>(control); editing && editing != focused)
                    editing->moveCursor(QTextCursor::End);
            }

    // Footer.
    const bool applying = phase.kind == Kind::applying;
    m_saving->setVisible(applying);
    // Once the changes are applied there are no edits to go back to, so the button goes even if
    // the model allows it.
    m_back->setVisible(m_model.canGoBack() && phase.kind != Kind::applied);
    // The main button stays in place during saving, disabled below, and is hidden while loading,
    // after a failure and when done.
    const bool readyish = phase.kind == Kind::ready || applying;
    m_close->setText(phase.kind == Kind::applied ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    m_close->setDefault(phase.kind == Kind::applied);
    m_main->setVisible(readyish);
    if (!m_model.savableChanges().isEmpty()) {
        m_main->setText(QStringLiteral("Apply Changes"));
        m_main->setEnabled(!applying && m_model.hasSavableChanges());
        // While a card is open for editing the button isn't the default one, so Return isn't aimed
        // at saving half-written wording.
        m_main->setDefault(m_editing.isEmpty());
    } else {
        m_main->setText(m_model.didCopy() ? QStringLiteral("Copied") : QStringLiteral("Copy to Clipboard"));
        // Disabled once the text has been copied, which also shows that the click had its effect.
        m_main->setEnabled(m_model.hasSavableChanges() && !m_model.didCopy());
        m_main->setDefault(true);
    }
    // Comes after the cards are updated, so sidesOf can reuse their comparisons instead of making
    // them again.
    syncRowTasks();
}

}  // namespace orv
