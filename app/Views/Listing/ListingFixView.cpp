/*
 * Turns the state of a ListingFixModel into a sheet with a header, a scrolled page and a footer,
 * and sends clicks and typing back to the model. Model signals and the view's own handlers ask for
 * a render, and render() then sets the header, page, focus and footer from the model. The page is
 * either a loading or failure page or the list from renderList(), which keeps its cards while
 * their ids, order and frames stay the same. What the model does not hold lives in the view: which
 * cards are being edited, where the focus goes next, and the translation tasks. Each render ends
 * by comparing those tasks with the texts now shown, and a translation that starts or finishes
 * asks for another render.
 */
#include "app/Views/Listing/ListingFixView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/Models/Common/Translator.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/RoundedPanel.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingFixCard.h"
#include "app/Views/Listing/ListingFixPart.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "app/Views/Listing/ListingView.h"

namespace orv {

namespace {

// The panel is given the role instead of a finished colour, so the 10% tint is worked out for
// whichever appearance is passed in. The widget has no parent yet; the layout it is added to takes
// it.
QWidget* notice(const QString& symbol, ColorRole role, const QString& message) {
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
    SymbolIcons::setTintedPixmap(*icon, symbol, 14, role);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = ListingFixCard::label(message, 12);
    label->setObjectName(QStringLiteral("listingFix.noticeText"));
    row->addWidget(label, 1);
    return box;
}

// Blank parts are dropped before joining, so an optional sentence that is missing leaves no double
// space: "Saved.", "" and "Done." give "Saved. Done.", and blanks alone give an empty string.
QString joinSentences(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part.trimmed());
    return kept.join(QLatin1Char(' '));
}

}  // namespace

// The page while the sheet lists changes: the notices above the cards, the cards in the model's
// order, and the already-fixed line under them.
struct ListingFixView::ListPage {
    // Not deleted with this struct. The scroll area owns it from setWidget() until takeWidget(),
    // after which the code that took it must delete it. The card pointers below live as long as
    // this widget.
    QWidget* widget = nullptr;
    // What its background was filled for.
    int appearance = -1;
    QVBoxLayout* layout = nullptr;
    ListingFixPart notices;
    ListingFixPart alreadyFixed;
    // Each card with its change id (and a count after it should the id repeat); the cards belong to
    // the page's widget.
    std::vector<std::pair<QString, ListingFixCard*>> cards;
    // Card of each change id (the first, should one repeat).
    QHash<QString, ListingFixCard*> byID;
};

// The model is kept by reference and must outlive the view. The translator may be null:
// runRowTask() and startTranslationRun() then return before starting anything.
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
    m_scroll->setAccessibleName(QStringLiteral("Changes"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll, 1);
    m_footer = new ListingSheetFooter;
    layout->addWidget(m_footer);

    m_saving = new QWidget;
    auto* savingRow = new QHBoxLayout(m_saving);
    savingRow->setContentsMargins(0, 0, 0, 0);
    savingRow->addWidget(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this)));
    savingRow->addWidget(ListingFixCard::label(QStringLiteral("Saving…"), 12, QFont::Normal, true));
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
    // The button has two jobs, chosen at the time of the click by the same test render() uses for
    // its label: with a savable change it applies, otherwise it copies and closes the sheet
    // shortly after.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (!m_model.savableChanges().isEmpty()) {
            // Closes the open editors without losing wording, as each edit has already gone to the
            // model through setWording().
            m_editing.clear();
            m_model.apply();
            scheduleRender();
            return;
        }
        m_model.copyToClipboard();
        // Another click during the 700 ms copies again but must not set a second timer, which
        // would reach closed twice.
        if (m_closeScheduled) return;
        m_closeScheduled = true;
        // The model is the timer's context, so the sheet still closes if this view goes first, and
        // nothing is called if the model does.
        QTimer::singleShot(700, &m_model, &ListingFixModel::closed);
    });

    // The signals share one loop, which works while they have the same signature; one with other
    // arguments needs a connect of its own.
    for (auto signal : {&ListingFixModel::phaseChanged, &ListingFixModel::changesChanged,
                        &ListingFixModel::alreadyFixedChanged, &ListingFixModel::leftOutChanged,
                        &ListingFixModel::writingFailureChanged, &ListingFixModel::saveFailuresChanged,
                        &ListingFixModel::savedChanged, &ListingFixModel::didCopyChanged,
                        &ListingFixModel::suggestedChanged, &ListingFixModel::excludedChanged,
                        &ListingFixModel::sourceChanged, &ListingFixModel::translationsChanged})
        connect(&m_model, signal, this, &ListingFixView::scheduleRender);
    // The first render is direct, so the sheet has its page and button states as soon as it is
    // constructed.
    render();
}

// Defined here because m_list's destructor needs the complete ListPage, which only this source
// file defines.
ListingFixView::~ListingFixView() = default;

// The page is replaced on a change of phase and when renderList() needs other cards, so ask again
// after a render instead of keeping the pointer.
QWidget* ListingFixView::body() const {
    return m_scroll->widget();
}

// The cases are tried in order and the first that fits wins: applied, then the demo app, then
// nothing savable, then a mix of savable and copy-only. What is left is the model's go-live note,
// which may be empty, and renderList() then shows no status notice.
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
    const QList<ListingFix::Change> included = model.includedChanges();
    // A change without a resourceID can only be copied. The advice about those is given when at
    // least one is included: with three changes, two savable and the third excluded, the sheet
    // shows just the note.
    const bool copyOnlyIncluded =
        std::any_of(included.begin(), included.end(),
                    [](const ListingFix::Change& change) { return !change.resourceID; });
    if (model.savableChanges().size() < model.changes().size() && copyOnlyIncluded)
        return joinSentences(
            {note, QStringLiteral("The ones marked “Copy only” have no version being prepared on "
                                  "their platform, so copy those instead.")});
    return note;
}

// Signal handlers use this and not render(), since a render may delete the very control whose
// signal is being handled.
void ListingFixView::scheduleRender() {
    m_renderCall.schedule();
}

// Escape presses the close button, so it follows the same path as Cancel or Done. It arrives here
// when the focused child has not used the key itself.
void ListingFixView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_close->isEnabled()) {
        m_close->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Gives the one editor of a change, made when first needed and returned again on later renders so
// that cursor, selection and undo history survive. It has no parent until a card puts it in a
// layout.
QPlainTextEdit* ListingFixView::editor(const QString& changeID, const QString& value) {
    QPointer<QPlainTextEdit>& known = m_editors[changeID];
    // The QPointer turns null when the widget is deleted along with whatever held it, and the next
    // call then makes a new editor.
    if (!known) {
        known = new QPlainTextEdit;
        known->setObjectName(QStringLiteral("listingFix.editor"));
        known->setAccessibleName(QStringLiteral("Wording"));
        known->setFont(uiFont(13));
        known->setTabChangesFocus(true);
        known->setFixedHeight(90);
        // The id is captured by value because the connection outlives this call. The plain editor
        // pointer is fine here, as the editor is the sender and the connection ends with it.
        connect(known, &QPlainTextEdit::textChanged, this, [this, changeID, editor = known.data()] {
            m_model.setWording(editor->toPlainText(), changeID);
        });
    }
    // Typing sets the model's wording and so leads back here with equal text, which must be left
    // alone: setPlainText() would move the cursor to the start and clear the undo history. It is
    // for text changed elsewhere, such as by Revert, and the blocker keeps that from being
    // reported to the model as typing.
    if (known->toPlainText() != value) {
        const QSignalBlocker block(known.data());
        known->setPlainText(value);
    }
    return known;
}

// Makes the card and wires its signals, but leaves its contents to updateCard(). The handlers hold
// the change id and not the change, since the model's list may be different by the time of a
// click.
ListingFixCard* ListingFixView::makeCard(const ListingFix::Change& change) {
    const QVariantList frame = cardFrame(change);
    // Entry 0 of the frame is whether the platform symbol shows, so this line depends on the order
    // in which frameFor() builds its list.
    auto* card =
        new ListingFixCard(change, frame.at(0).toBool(), ColorRoles::appearanceOf(this), devicePixelRatioF());
    const QString id = card->changeID();
    connect(card, &ListingFixCard::includeToggled, this,
            [this, id](bool on) { m_model.setIncluded(on, id); });
    connect(card, &ListingFixCard::revertClicked, this, [this, id] { m_model.restoreSuggestion(id); });
    connect(card, &ListingFixCard::editClicked, this, [this, id] {
        // Edit types at once; Done leaves the focus on the button that reads Edit again.
        const bool opening = !m_editing.remove(id);
        if (opening) m_editing.insert(id);
        // The target is kept as a change id and an object name because the control may not exist
        // until the next render has made it.
        m_focusAfterRender =
            std::pair(id, opening ? QStringLiteral("listingFix.editor") : QStringLiteral("listingFix.edit"));
        scheduleRender();
    });
    connect(card, &ListingFixCard::translationAsked, this, [this, id] { startTranslationRun(id); });
    return card;
}

// Collects from the model and the view what one card shows, then hands it over in one call. It
// runs for each card on each render, so it should stay cheap when nothing changed.
void ListingFixView::updateCard(ListingFixCard& card, const ListingFix::Change& change, bool anySavable) {
    const QString& id = card.changeID();
    ListingFixCard::Shown shown;
    shown.appearance = ColorRoles::appearanceOf(this);
    shown.included = !m_model.excluded().contains(id);
    shown.saved = m_model.saved().contains(id);
    shown.locked = shown.saved || m_model.phase().kind != ListingFixModel::Phase::Kind::ready;
    // A locked card shows no editor even if its id is still in m_editing, so a card that was saved
    // or is being applied cannot be typed in.
    shown.editing = m_editing.contains(id) && !shown.locked;
    // Locale codes are compared without regard to case, so "en-US" and "en-us" count as the same
    // language. Without an authored locale the flag is false.
    shown.authored = m_model.authoredLocale() &&
                     m_model.authoredLocale()->compare(change.target.locale, Qt::CaseInsensitive) == 0;
    shown.reworded = m_model.isReworded(change);
    shown.anySavable = anySavable;
    if (const auto found = m_model.saveFailures().constFind(id); found != m_model.saveFailures().cend())
        shown.failure = *found;
    if (shown.editing) shown.editor = editor(id, change.after);
    // Asking through the card makes it keep the texts, which the view's own sidesOf() then finds
    // when syncRowTasks() runs later in the same render.
    const ListingFixCard::Sides& sides = card.sidesOf(change);
    const std::optional<QString> from = sourceLanguage(change.target.locale);
    shown.currentTranslation = translationState(id, from, sides.beforeTexts, false);
    shown.proposedTranslation = translationState(id, from, sides.afterTexts, true);
    card.showChange(change, shown);
}

// Uses the card's kept texts while they still belong to this change and works them out anew
// otherwise. With a repeated id byID knows just the first card, so a later change whose texts
// differ takes the second path.
ListingFixCard::Sides ListingFixView::sidesOf(const ListingFix::Change& change) const {
    if (m_list)
        if (const ListingFixCard* card = m_list->byID.value(change.id()))
            if (const ListingFixCard::Sides* known = card->knownSides(change)) return *known;
    return ListingFixCard::Sides::of(change);
}

// Gives one of three results: a list starting with "in" holding the finished translation, one
// starting with "offer" for the button with whether a run is under way, or an empty list for no
// line. A finished translation comes first, whatever the availability is now.
QVariantList ListingFixView::translationState(const QString& changeID, const std::optional<QString>& from,
                                              const QStringList& texts, bool proposed) const {
    const ListingFixTranslations* translations = m_model.translations();
    if (!translations || !from) return {};
    const auto target = [&] { return ReviewTranslations::languageName(translations->target()); };
    if (const std::optional<QString> translated = translations->translation(texts, *from))
        return {QStringLiteral("in"), target(), *translated, int(ColorRoles::appearanceOf(this))};
    // The offer appears on the proposed side alone, so a card has one button for both texts.
    if (!proposed) return {};
    // An installed language gets no offer because runRowTask() starts it unasked. While the
    // availability is not known yet there is no offer either.
    if (translations->availabilityFrom(*from) != Translator::Availability::supported) return {};
    return {QStringLiteral("offer"), target(), *from, m_translating.contains(changeID)};
}

// No value means there is nothing to translate: the model has no translations object, or the text
// is already in the target language. Callers stop there.
std::optional<QString> ListingFixView::sourceLanguage(const QString& locale) const {
    const ListingFixTranslations* translations = m_model.translations();
    if (!translations || translations->isTargetLanguage(locale)) return std::nullopt;
    return locale;
}

// The model may swap its translations object, so each render checks which one is current.
// Returning early for the same object matters: connecting on each render would pile up duplicate
// connections.
void ListingFixView::watchTranslations() {
    ListingFixTranslations* translations = m_model.translations();
    if (translations == m_watchedTranslations) return;
    if (m_watchedTranslations) disconnect(m_watchedTranslations, nullptr, this, nullptr);
    m_watchedTranslations = translations;
    if (!translations) return;
    connect(translations, &ListingFixTranslations::translatedChanged, this, &ListingFixView::scheduleRender);
    connect(translations, &ListingFixTranslations::availabilityChanged, this,
            &ListingFixView::scheduleRender);
}

// Starts a task for each change whose texts, translations object or availability differ from those
// its last task was started with, and drops the tasks of changes that went.
void ListingFixView::syncRowTasks() {
    ListingFixTranslations* translations = m_model.translations();
    QSet<QString> shown;
    for (const ListingFix::Change& change : m_model.changes()) {
        const QString id = change.id();
        shown.insert(id);
        const ListingFixCard::Sides sides = sidesOf(change);
        const QStringList texts = sides.beforeTexts + sides.afterTexts;
        // Availability is part of the comparison, so a row looked at while it was unknown gets a
        // new task once the answer is in.
        std::optional<int> availability;
        if (const std::optional<QString> from = sourceLanguage(change.target.locale); from && translations) {
            if (const auto known = translations->availabilityFrom(*from)) availability = int(*known);
        }
        const auto known = m_rowTasks.constFind(id);
        // Without this check each render would start the tasks again, and as a translation run
        // asks for renders itself, that could go round without end.
        if (known != m_rowTasks.cend() && known->texts == texts && known->translations == translations &&
            known->availability == availability)
            continue;
        // The counter is shared by the rows and never goes back. If a row had generation 4, left
        // and returned with 7, a timer or callback still carrying 4 finds 7 and stops.
        m_rowTasks.insert(id, {texts, translations, availability, ++m_rowTaskGeneration});
        runRowTask(id, m_rowTaskGeneration, false);
    }
    // A row that went takes its task with it.
    for (auto it = m_rowTasks.begin(); it != m_rowTasks.end();)
        it = shown.contains(it.key()) ? std::next(it) : m_rowTasks.erase(it);
}

// Takes a row from its texts to a translation: note the texts, stop if they are translated
// already, wait if the row had a run before, check the availability, then start the run. A call
// whose generation is no longer the row's does nothing, which is how older tasks are cancelled.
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
        // Noted before any return or wait below, because startTranslationRun() passes translate()
        // the change id and not the texts.
        translations->pending.insert(changeID, task->texts);
        if (translations->untranslated(task->texts, *from).isEmpty()) return;
        // A row translated before waits for the typing to pause.
        if (m_translationRuns.contains(changeID)) {
            // Three edits rendered one after another take generations 5, 6 and 7 and set three
            // timers. Those of 5 and 6 return at the top of this function, so only the last
            // wording goes on to be translated.
            QTimer::singleShot(translationDelayMs, this,
                               [this, changeID, generation] { runRowTask(changeID, generation, true); });
            return;
        }
    }
    // The answer may come after the view is gone, so the callback checks this pointer before it
    // touches a member.
    const QPointer<ListingFixView> self(this);
    translations->checkAvailability(*from, *m_translator,
                                    [self, changeID, generation](Translator::Availability status) {
                                        if (!self) return;
                                        // Checked again because the row may have been edited or
                                        // removed while the availability was being looked up.
                                        const auto now = self->m_rowTasks.constFind(changeID);
                                        if (now == self->m_rowTasks.cend() || now->generation != generation)
                                            return;
                                        // Only an installed language starts by itself; a supported
                                        // one waits for the click on the offer in the card.
                                        if (status == Translator::Availability::installed)
                                            self->startTranslationRun(changeID);
                                    });
}

// Reached from runRowTask() and from a click on the offer. The change is looked up again by id,
// and if it has gone nothing starts.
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
    // A count and not a flag, as runs of one row can overlap: with two under way the first to
    // finish leaves 1 and the row still reads as translating. The second brings it to 0 and
    // removes the entry, which is what translationState() looks for.
    ++m_translating[changeID];
    scheduleRender();
    const QPointer<ListingFixView> self(this);
    translations->translate(changeID, *from, *m_translator, [self, changeID] {
        if (!self) return;
        if (--self->m_translating[changeID] <= 0) self->m_translating.remove(changeID);
        self->scheduleRender();
    });
}

// The platform symbol shows only when the listing has two or more platforms and the change names
// one. As the pixel ratio is part of the frame, a render after a move to a screen with another
// ratio makes new cards.
QVariantList ListingFixView::cardFrame(const ListingFix::Change& change) const {
    const std::optional<ListingFix::Source>& source = m_model.source();
    const bool showsPlatform = source && source->platforms().size() >= 2 && change.target.platform &&
                               !change.target.platform->isEmpty();
    return ListingFixCard::frameFor(showsPlatform, ColorRoles::appearanceOf(this), devicePixelRatioF());
}

// Works in a fixed order: decide whether the present page can stay, build another if not, fill
// cards and notices on whichever it is, and put a new page into the scroll area last.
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
        // Keeps the keys distinct when ids repeat: ids a, a, b give the keys "a", "a#1" and "b".
        const int repeat = repeats[id]++;
        keys.append(repeat == 0 ? id : id + QLatin1Char('#') + QString::number(repeat));
        frames.append(cardFrame(change));
    }
    bool kept =
        m_list && m_list->appearance == int(appearance) && m_list->cards.size() == size_t(keys.size());
    // Compared position by position, so the same cards in another order also lead to a new page.
    for (qsizetype i = 0; kept && i < keys.size(); ++i)
        kept = m_list->cards[size_t(i)].first == keys[i] &&
               m_list->cards[size_t(i)].second->frame() == frames[i];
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
        // The order of these calls is the order on the page: notices, cards, already-fixed line,
        // then the stretch that keeps them at the top.
        made->notices.place(made->layout);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            ListingFixCard* card = makeCard(m_model.changes().at(i));
            made->layout->addWidget(card);
            if (!made->byID.contains(card->changeID())) made->byID.insert(card->changeID(), card);
            made->cards.emplace_back(keys[i], card);
        }
        made->alreadyFixed.place(made->layout);
        made->layout->addStretch();
    }
    ListPage& page = made ? *made : *m_list;
    const bool anySavable = !m_model.savableChanges().isEmpty();
    for (qsizetype i = 0; i < keys.size(); ++i)
        updateCard(*page.cards[size_t(i)].second, m_model.changes().at(i), anySavable);

    // The notices, each as symbol, colour role and message; then whether nothing is to change.
    QVariantList notices;
    const bool demo = m_model.app().isDemo.value_or(false);
    if (!m_model.changes().isEmpty()) {
        const QString status = statusNotice(m_model);
        const bool applied = m_model.phase().kind == Kind::applied;
        // The tests follow the order in statusNotice(), so the colour belongs to the message that
        // was chosen there.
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
    // A skipped change or a writing failure has a notice of its own, so the list does not then
    // also claim that the listing is up to date.
    const bool nothing =
        m_model.changes().isEmpty() && m_model.leftOut().isEmpty() && !m_model.writingFailure();
    // One notice makes a key of four entries, its three values and the flag. On a new page shows()
    // is false even for an empty set, so show() runs once with no content and hides the holder.
    if (const QVariantList key = notices + QVariantList{nothing}; !page.notices.shows(key)) {
        QWidget* shown = nullptr;
        if (!notices.isEmpty() || nothing) {
            shown = new QWidget;
            auto* column = new QVBoxLayout(shown);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            for (qsizetype i = 0; i + 2 < notices.size(); i += 3)
                column->addWidget(notice(notices.at(i).toString(), ColorRole(notices.at(i + 1).toInt()),
                                         notices.at(i + 2).toString()));
            if (nothing) {
                column->addWidget(
                    ListingFixCard::label(QStringLiteral("Nothing to change"), 13, QFont::Medium));
                column->addWidget(ListingFixCard::label(
                    QStringLiteral("Your listing in App Store Connect already has these changes."), 12,
                    QFont::Normal, true));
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
    // With nothing already fixed the key holds an empty string and the content is null, which
    // hides the line.
    if (const QVariantList key{fixed}; !page.alreadyFixed.shows(key))
        page.alreadyFixed.show(
            key, fixed.isEmpty() ? nullptr : ListingFixCard::label(fixed, 11, QFont::Normal, true));

    if (made) {
        // The position carries over from one list to the next. Coming from the loading or failure
        // page there is no m_list, and the new list starts at the top.
        const int scrollValue = m_list ? m_scroll->verticalScrollBar()->value() : 0;
        // takeWidget() gives up the scroll area's ownership, so the old page has to be deleted
        // here; otherwise it would leak.
        if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
        m_list = std::move(made);
        m_scroll->setWidget(m_list->widget);
        m_scroll->verticalScrollBar()->setValue(scrollValue);
    }
}

// Safe to repeat at any time, since it works from the model's present state. The focus is noted
// before the page is touched and given back afterwards, and the row tasks come last.
void ListingFixView::render() {
    using Kind = ListingFixModel::Phase::Kind;
    const ListingFixModel::Phase& phase = m_model.phase();
    watchTranslations();
    m_header->setTexts(m_model.title(), m_model.origin());

    // Should the focused control be made again, the focus follows it into its new self.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // A target set by the Edit button takes precedence. Otherwise the focused control is
    // remembered by its object name and the change id found on the nearest parent that has one, as
    // the control itself may be deleted below. A control without an object name is not followed.
    if (!m_focusAfterRender && focused && m_scroll->widget() && m_scroll->widget()->isAncestorOf(focused) &&
        !focused->objectName().isEmpty())
        for (QWidget* w = focused->parentWidget(); w; w = w->parentWidget())
            if (const QVariant row = w->property("changeID"); row.isValid()) {
                m_focusAfterRender = std::pair(row.toString(), focused->objectName());
                break;
            }

    if (phase.kind == Kind::loading || phase.kind == Kind::failed) {
        // Frees the record of the cards, not the widgets; those go with the page taken out of the
        // scroll area below. Clearing it keeps sidesOf() and the focus code away from cards about
        // to be deleted.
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
            layout->addStretch();
            ListingFixCard::addLoadingRow(layout, phase.text, this);
            layout->addStretch();
        } else {
            layout->addStretch();
            ListingFixCard::addReadFailure(layout, phase.text, this, [this] { m_model.load(); });
            layout->addStretch();
        }
        if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
        m_scroll->setWidget(page);
    } else {
        renderList();
    }
    // The target is cleared even when it cannot be used, so that it does not pull the focus in
    // some later render. A control that is hidden, disabled or takes no focus is passed over.
    if (const auto target = std::exchange(m_focusAfterRender, std::nullopt); target && m_list)
        if (const ListingFixCard* card = m_list->byID.value(target->first))
            if (auto* control = card->findChild<QWidget*>(target->second);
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
    m_back->setVisible(m_model.canGoBack() && phase.kind != Kind::applied);
    const bool readyish = phase.kind == Kind::ready || applying;
    const bool applied = phase.kind == Kind::applied;
    m_close->setText(applied ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    m_main->setVisible(readyish);
    // The same test as in the click handler; the two must stay alike, or the label would promise
    // something other than what the click does.
    if (!m_model.savableChanges().isEmpty()) {
        m_main->setText(QStringLiteral("Apply Changes"));
        m_main->setEnabled(!applying && m_model.hasSavableChanges());
        // While a card is being edited the button is not the default, so Return does not apply the
        // changes in the middle of editing.
        m_main->setDefault(readyish && m_editing.isEmpty());
    } else {
        m_main->setText(m_model.didCopy() ? QStringLiteral("Copied") : QStringLiteral("Copy to Clipboard"));
        m_main->setEnabled(m_model.hasSavableChanges() && !m_model.didCopy());
        m_main->setDefault(readyish);
    }
    // After the main button: a dialog has one default button, the last one made so.
    m_close->setDefault(applied);
    // Once saved, Done is all that is left to press: it takes the focus from the hidden Apply
    // Changes (or wherever it was), once, so Return closes the sheet.
    if (applied && !std::exchange(m_wasApplied, true))
        m_close->setFocus(Qt::OtherFocusReason);
    else if (!applied)
        m_wasApplied = false;
    // Run after the cards were updated, so their kept texts can be used. In the other phases it
    // still runs, and tasks of changes no longer in the model are dropped.
    syncRowTasks();
}

}  // namespace orv
