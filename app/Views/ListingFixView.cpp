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

QLabel* fixLabel(const QString& value, qreal size, QFont::Weight weight = QFont::Normal,
                 bool secondary = false) {
    auto* l = qsw::plainLabel(value);
    l->setFont(uiFont(size, weight));
    l->setWordWrap(true);
    if (secondary) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// The changed words on a tinted fill (struck through on the current side), selectable with the mouse.
WrappedText* diffText(const QList<ListingFixDiff::Segment>& segments, bool after, Appearance appearance) {
    QColor fill = ColorRoles::color(after ? ColorRole::systemGreen : ColorRole::systemRed, appearance);
    fill.setAlphaF(0.25f);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const ListingFixDiff::Segment& segment : segments) {
        if (segment.changed && !segment.text.isEmpty()) {
            QTextLayout::FormatRange range;
            range.start = int(text.size());
            range.length = int(segment.text.size());
            range.format.setBackground(fill);
            range.format.setFontStrikeOut(!after);
            formats.append(range);
        }
        text += segment.text;
    }
    auto* view = new WrappedText(text, formats);
    view->setFont(uiFont(13));
    view->setSelectable(true);
    return view;
}

QLabel* capsLabel(const QString& value) {
    QLabel* l = fixLabel(value.toUpper(), 10, QFont::DemiBold, true);
    QFont font = l->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    l->setFont(font);
    return l;
}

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

// The texts a row compares and translates: of a long text whose lines changed one for one, the
// changed lines of each side; otherwise each side's whole text.
struct ChangeSides {
    std::optional<QList<std::pair<QString, QString>>> paragraphs;
    QStringList before;
    QStringList after;
};

ChangeSides changeSidesOf(const ListingFix::Change& change) {
    ChangeSides sides;
    if (ListingFix::isLongText(change.target.field))
        sides.paragraphs = ListingFixDiff::changedLines(change.before, change.after);
    if (sides.paragraphs) {
        for (const auto& [before, after] : *sides.paragraphs) {
            sides.before.append(before);
            sides.after.append(after);
        }
    } else {
        sides.before = {change.before};
        sides.after = {change.after};
    }
    return sides;
}

QString joinSentences(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part.trimmed());
    return kept.join(QLatin1Char(' '));
}

}  // namespace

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
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (!m_model.savableChanges().isEmpty()) {
            m_editing.clear();
            m_model.apply();
            scheduleRender();
            return;
        }
        m_model.copyToClipboard();
        if (m_closeScheduled) return;
        m_closeScheduled = true;
        QTimer::singleShot(700, &m_model, &ListingFixModel::closed);
    });

    for (auto signal : {&ListingFixModel::phaseChanged, &ListingFixModel::changesChanged,
                        &ListingFixModel::alreadyFixedChanged, &ListingFixModel::leftOutChanged,
                        &ListingFixModel::writingFailureChanged, &ListingFixModel::saveFailuresChanged,
                        &ListingFixModel::savedChanged, &ListingFixModel::didCopyChanged,
                        &ListingFixModel::suggestedChanged, &ListingFixModel::excludedChanged,
                        &ListingFixModel::sourceChanged, &ListingFixModel::translationsChanged})
        connect(&m_model, signal, this, &ListingFixView::scheduleRender);
    render();
}

ListingFixView::~ListingFixView() = default;

QWidget* ListingFixView::body() const {
    return m_scroll->widget();
}

QString ListingFixView::countText(const QString& value, int limit) {
    return QStringLiteral("%1 of %2 characters").arg(qsw::characterCount(value)).arg(limit);
}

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
    const bool copyOnlyIncluded =
        std::any_of(included.begin(), included.end(),
                    [](const ListingFix::Change& change) { return !change.resourceID; });
    if (model.savableChanges().size() < model.changes().size() && copyOnlyIncluded)
        return joinSentences(
            {note, QStringLiteral("The ones marked “Copy only” have no version being prepared on "
                                  "their platform, so copy those instead.")});
    return note;
}

void ListingFixView::scheduleRender() {
    m_renderCall.schedule();
}

void ListingFixView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_close->isEnabled()) {
        m_close->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QPlainTextEdit* ListingFixView::editor(const QString& changeID, const QString& value) {
    QPointer<QPlainTextEdit>& known = m_editors[changeID];
    if (!known) {
        known = new QPlainTextEdit;
        known->setObjectName(QStringLiteral("listingFix.editor"));
        known->setAccessibleName(QStringLiteral("Wording"));
        known->setFont(uiFont(13));
        known->setTabChangesFocus(true);
        known->setFixedHeight(90);
        connect(known, &QPlainTextEdit::textChanged, this, [this, changeID, editor = known.data()] {
            m_model.setWording(editor->toPlainText(), changeID);
        });
    }
    if (known->toPlainText() != value) {
        const QSignalBlocker block(known.data());
        known->setPlainText(value);
    }
    known->show();
    return known;
}

QWidget* ListingFixView::changeCard(int index) {
    const ListingFix::Change change = m_model.changes().at(index);
    const QString id = change.id();
    const bool included = !m_model.excluded().contains(id);
    const bool saved = m_model.saved().contains(id);
    const bool locked = saved || m_model.phase().kind != ListingFixModel::Phase::Kind::ready;
    const bool editing = m_editing.contains(id) && !locked;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QString field = ListingFix::title(change.target.field);
    const int limit = ListingFix::limit(change.target.field);

    auto* cardWidget = new RoundedPanel(
        12, [](Appearance appearance) { return ListingView::cardBackground(appearance == Appearance::dark); },
        [](Appearance appearance) {
            QColor stroke = ColorRoles::color(ColorRole::separator, appearance);
            stroke.setAlphaF(0.55f);
            return stroke;
        });
    cardWidget->setObjectName(QStringLiteral("listingFix.change"));
    cardWidget->setProperty("changeID", id);
    auto* layout = new QVBoxLayout(cardWidget);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    auto* include = new QCheckBox(field);
    include->setObjectName(QStringLiteral("listingFix.include"));
    include->setFont(uiFont(13, QFont::Bold));
    include->setChecked(included);
    include->setEnabled(!locked);
    include->setToolTip(included ? QStringLiteral("Leave this change out")
                                 : QStringLiteral("Include this change"));
    connect(include, &QCheckBox::toggled, this, [this, id](bool on) { m_model.setIncluded(on, id); });
    top->addWidget(include);
    top->addStretch(1);
    top->addSpacing(8);
    // The language, after the platform's symbol when the listing has more than one platform.
    const QString language = ListingCheck::languageName(change.target.locale);
    QString whereName = language;
    const std::optional<ListingFix::Source>& source = m_model.source();
    if (source && source->platforms().size() >= 2 && change.target.platform &&
        !change.target.platform->isEmpty()) {
        const AppStorePlatform::Presentation platform =
            AppStorePlatform::presentation(*change.target.platform);
        auto* symbol = new QLabel;
        symbol->setObjectName(QStringLiteral("listingFix.platform"));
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
    auto* body = new QWidget;
    body->setEnabled(included);
    auto* blocks = new QVBoxLayout(body);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(12);
    auto* current = new QVBoxLayout;
    current->setSpacing(4);
    current->addWidget(capsLabel(QStringLiteral("Current")));
    auto* proposed = new QVBoxLayout;
    proposed->setSpacing(4);
    auto* proposedHeader = new QHBoxLayout;
    proposedHeader->setSpacing(10);
    const bool yours = m_model.isReworded(change) ||
                       (m_model.authoredLocale() &&
                        m_model.authoredLocale()->compare(change.target.locale, Qt::CaseInsensitive) == 0);
    proposedHeader->addWidget(
        capsLabel(yours ? QStringLiteral("Your version") : QStringLiteral("Suggested")));
    proposedHeader->addStretch();
    if (!locked) {
        if (m_model.isReworded(change)) {
            auto* revert = new QPushButton(QStringLiteral("Revert"));
            revert->setObjectName(QStringLiteral("listingFix.revert"));
            revert->setToolTip(m_model.authoredLocale() && m_model.authoredLocale()->compare(
                                                               change.target.locale, Qt::CaseInsensitive) == 0
                                   ? QStringLiteral("Go back to the text you wrote")
                                   : QStringLiteral("Go back to Orvenna’s suggestion"));
            connect(revert, &QPushButton::clicked, this, [this, id] { m_model.restoreSuggestion(id); });
            proposedHeader->addWidget(revert);
        }
        auto* edit = new QPushButton(editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("listingFix.edit"));
        edit->setToolTip(editing ? QStringLiteral("Show the changes marked")
                                 : QStringLiteral("Change the wording"));
        connect(edit, &QPushButton::clicked, this, [this, id] {
            // Edit types at once; Done leaves the focus on the button that reads Edit again.
            const bool opening = !m_editing.remove(id);
            if (opening) m_editing.insert(id);
            m_focusAfterRender = std::pair(
                id, opening ? QStringLiteral("listingFix.editor") : QStringLiteral("listingFix.edit"));
            scheduleRender();
        });
        proposedHeader->addWidget(edit);
    }
    proposed->addLayout(proposedHeader);

    const auto notSet = [] {
        QLabel* l = fixLabel(QStringLiteral("Not set"), 13);
        l->setForegroundRole(QPalette::PlaceholderText);
        return l;
    };
    const ChangeSides sides = changeSidesOf(change);
    if (editing) {
        current->addWidget(change.before.isEmpty() ? notSet() : fixLabel(change.before, 13));
        proposed->addWidget(editor(id, change.after));
    } else if (sides.paragraphs) {
        // Only the lines that changed, each marked on its own, "…" between them.
        auto* beforeLines = new QVBoxLayout;
        auto* afterLines = new QVBoxLayout;
        for (QVBoxLayout* lines : {beforeLines, afterLines}) lines->setSpacing(6);
        for (qsizetype i = 0; i < sides.paragraphs->size(); ++i) {
            const auto& [before, after] = sides.paragraphs->at(i);
            if (i > 0) {
                for (QVBoxLayout* lines : {beforeLines, afterLines}) {
                    QLabel* gap = fixLabel(QStringLiteral("…"), 13);
                    QPalette palette = gap->palette();
                    palette.setColor(QPalette::WindowText,
                                     ColorRoles::color(ColorRole::tertiaryLabel, appearance));
                    gap->setPalette(palette);
                    lines->addWidget(gap);
                }
            }
            const auto [beforeSegments, afterSegments] = ListingFixDiff::segments(before, after);
            beforeLines->addWidget(diffText(beforeSegments, false, appearance));
            afterLines->addWidget(diffText(afterSegments, true, appearance));
        }
        current->addLayout(beforeLines);
        proposed->addLayout(afterLines);
    } else {
        const auto [before, after] = ListingFixDiff::segments(change.before, change.after);
        current->addWidget(change.before.isEmpty() ? static_cast<QWidget*>(notSet())
                                                   : diffText(before, false, appearance));
        proposed->addWidget(change.after.isEmpty() ? static_cast<QWidget*>(notSet())
                                                   : diffText(after, true, appearance));
    }
    if (QWidget* line = translationLine(id, change.target.locale, sides.before, false))
        current->addWidget(line);
    if (QWidget* line = translationLine(id, change.target.locale, sides.after, true))
        proposed->addWidget(line);
    blocks->addLayout(current);
    blocks->addLayout(proposed);
    layout->addWidget(body);

    auto* bottom = new QHBoxLayout;
    const qsizetype count = qsw::characterCount(change.after);
    QLabel* counter =
        fixLabel(countText(change.after, limit) +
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
    if (saved) {
        QLabel* done = fixLabel(QStringLiteral("Saved"), 11, QFont::Medium);
        done->setObjectName(QStringLiteral("listingFix.saved"));
        QPalette palette = done->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemGreen, appearance));
        done->setPalette(palette);
        bottom->addWidget(done);
    } else if (const auto failure = m_model.saveFailures().constFind(id);
               failure != m_model.saveFailures().cend()) {
        QLabel* failed = fixLabel(QStringLiteral("Couldn’t save: ") + *failure, 11);
        failed->setObjectName(QStringLiteral("listingFix.failure"));
        failed->setToolTip(qsw::plainToolTip(*failure));
        QPalette palette = failed->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemRed, appearance));
        failed->setPalette(palette);
        bottom->addWidget(failed, 1);
    } else if (!change.resourceID && !m_model.savableChanges().isEmpty()) {
        bottom->addWidget(fixLabel(QStringLiteral("Copy only"), 11, QFont::Normal, true));
        auto* copy = new QToolButton;
        copy->setAutoRaise(true);
        copy->setIcon(SymbolIcons::icon(QStringLiteral("doc.on.doc")));
        copy->setToolTip(QStringLiteral("Copy this text"));
        copy->setAccessibleName(QStringLiteral("Copy ") + field.toLower());
        const QString after = change.after;
        connect(copy, &QToolButton::clicked, this, [after] { QApplication::clipboard()->setText(after); });
        bottom->addWidget(copy);
    }
    layout->addLayout(bottom);
    return cardWidget;
}

std::optional<QString> ListingFixView::sourceLanguage(const QString& locale) const {
    const ListingFixTranslations* translations = m_model.translations();
    if (!translations || translations->isTargetLanguage(locale)) return std::nullopt;
    return locale;
}

QWidget* ListingFixView::translationLine(const QString& changeID, const QString& locale,
                                         const QStringList& texts, bool proposed) {
    const ListingFixTranslations* translations = m_model.translations();
    const std::optional<QString> from = sourceLanguage(locale);
    if (!translations || !from) return nullptr;
    const QString target = ReviewTranslations::languageName(translations->target());
    if (const std::optional<QString> translated = translations->translation(texts, *from)) {
        const QString prefix = QStringLiteral("In ") + target + QLatin1Char(':');
        QTextLayout::FormatRange medium;
        medium.start = 0;
        medium.length = int(prefix.size());
        medium.format.setFontWeight(QFont::Medium);
        auto* line = new WrappedText(prefix + QLatin1Char(' ') + *translated, {medium});
        line->setObjectName(QStringLiteral("listingFix.translation"));
        line->setFont(uiFont(12));
        line->setSelectable(true);
        line->setContentsMargins(0, 2, 0, 0);
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
        line->setPalette(palette);
        return line;
    }
    if (!proposed) return nullptr;
    if (translations->availabilityFrom(*from) != Translator::Availability::supported) return nullptr;
    const bool running = m_translating.contains(changeID);
    QPushButton* show = ReviewsPalette::linkButton(
        running ? QStringLiteral("Translating…") : QStringLiteral("Show in ") + target, 11, nullptr);
    show->setObjectName(QStringLiteral("listingFix.showTranslation"));
    show->setFocusPolicy(Qt::StrongFocus);
    show->setEnabled(!running);
    // The translator is the user's AI agent: the text leaves this computer when asked.
    show->setToolTip(QStringLiteral("Translate this card’s text from ") +
                     ReviewTranslations::languageName(*from) + QStringLiteral(" with your AI agent"));
    connect(show, &QPushButton::clicked, this, [this, changeID] { startTranslationRun(changeID); });
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 0);
    row->addWidget(show);
    row->addStretch();
    return line;
}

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

void ListingFixView::syncRowTasks() {
    ListingFixTranslations* translations = m_model.translations();
    QSet<QString> shown;
    for (const ListingFix::Change& change : m_model.changes()) {
        const QString id = change.id();
        shown.insert(id);
        const ChangeSides sides = changeSidesOf(change);
        const QStringList texts = sides.before + sides.after;
        std::optional<int> availability;
        if (const std::optional<QString> from = sourceLanguage(change.target.locale); from && translations) {
            if (const auto known = translations->availabilityFrom(*from)) availability = int(*known);
        }
        const auto known = m_rowTasks.constFind(id);
        if (known != m_rowTasks.cend() && known->texts == texts && known->translations == translations &&
            known->availability == availability)
            continue;
        m_rowTasks.insert(id, {texts, translations, availability, ++m_rowTaskGeneration});
        runRowTask(id, m_rowTaskGeneration, false);
    }
    // A row that went takes its task with it.
    for (auto it = m_rowTasks.begin(); it != m_rowTasks.end();)
        it = shown.contains(it.key()) ? std::next(it) : m_rowTasks.erase(it);
}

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
        translations->pending.insert(changeID, task->texts);
        if (translations->untranslated(task->texts, *from).isEmpty()) return;
        // A row translated before waits for the typing to pause.
        if (m_translationRuns.contains(changeID)) {
            QTimer::singleShot(translationDelayMs, this,
                               [this, changeID, generation] { runRowTask(changeID, generation, true); });
            return;
        }
    }
    const QPointer<ListingFixView> self(this);
    translations->checkAvailability(*from, *m_translator,
                                    [self, changeID, generation](Translator::Availability status) {
                                        if (!self) return;
                                        const auto now = self->m_rowTasks.constFind(changeID);
                                        if (now == self->m_rowTasks.cend() || now->generation != generation)
                                            return;
                                        if (status == Translator::Availability::installed)
                                            self->startTranslationRun(changeID);
                                    });
}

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
    ++m_translating[changeID];
    scheduleRender();
    const QPointer<ListingFixView> self(this);
    translations->translate(changeID, *from, *m_translator, [self, changeID] {
        if (!self) return;
        if (--self->m_translating[changeID] <= 0) self->m_translating.remove(changeID);
        self->scheduleRender();
    });
}

void ListingFixView::render() {
    using Kind = ListingFixModel::Phase::Kind;
    const ListingFixModel::Phase& phase = m_model.phase();
    watchTranslations();
    m_header->setTexts(m_model.title(), m_model.origin());

    // The rows are built anew: the focus follows its control into the new row.
    QWidget* focused = QApplication::focusWidget();
    if (!m_focusAfterRender && focused && m_scroll->widget() && m_scroll->widget()->isAncestorOf(focused) &&
        !focused->objectName().isEmpty())
        for (QWidget* w = focused->parentWidget(); w; w = w->parentWidget())
            if (const QVariant row = w->property("changeID"); row.isValid()) {
                m_focusAfterRender = std::pair(row.toString(), focused->objectName());
                break;
            }
    for (const auto& editorWidget : std::as_const(m_editors))
        if (editorWidget) editorWidget->setParent(this), editorWidget->hide();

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
    } else if (phase.kind == Kind::failed) {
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
    } else {
        const bool demo = m_model.app().isDemo.value_or(false);
        if (!m_model.changes().isEmpty()) {
            const QString status = statusNotice(m_model);
            const bool applied = phase.kind == Kind::applied;
            const ColorRole role = applied                              ? ColorRole::systemGreen
                                   : demo                               ? ColorRole::secondaryLabel
                                   : m_model.savableChanges().isEmpty() ? ColorRole::systemOrange
                                                                        : ColorRole::systemBlue;
            if (!status.isEmpty())
                layout->addWidget(
                    notice(applied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle"),
                           role, status, this));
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
            layout->addWidget(notice(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                                     message, this));
        }
        if (m_model.writingFailure())
            layout->addWidget(notice(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                                     *m_model.writingFailure(), this));
        if (m_model.changes().isEmpty() && m_model.leftOut().isEmpty() && !m_model.writingFailure()) {
            layout->addWidget(fixLabel(QStringLiteral("Nothing to change"), 13, QFont::Medium));
            layout->addWidget(
                fixLabel(QStringLiteral("Your listing in App Store Connect already has these changes."), 12,
                         QFont::Normal, true));
        }
        for (int i = 0; i < m_model.changes().size(); ++i) layout->addWidget(changeCard(i));
        if (!m_model.alreadyFixed().isEmpty()) {
            QStringList labels;
            for (const ListingFix::Target& target : m_model.alreadyFixed())
                labels.append(target.label(false));
            layout->addWidget(fixLabel(QStringLiteral("Already up to date in App Store Connect: ") +
                                           labels.join(QStringLiteral("; ")) + QLatin1Char('.'),
                                       11, QFont::Normal, true));
        }
        layout->addStretch();
    }
    const int scrollValue = m_scroll->widget() ? m_scroll->verticalScrollBar()->value() : 0;
    if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
    m_scroll->setWidget(page);
    m_scroll->verticalScrollBar()->setValue(scrollValue);
    for (const auto& editorWidget : std::as_const(m_editors))
        if (editorWidget && editorWidget->parent() == this) editorWidget->deleteLater();
    if (const auto target = std::exchange(m_focusAfterRender, std::nullopt)) {
        for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("listingFix.change")))
            if (row->property("changeID").toString() == target->first)
                if (auto* control = row->findChild<QWidget*>(target->second);
                    control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
                    control->setFocus(Qt::OtherFocusReason);
                    if (auto* editing = qobject_cast<QPlainTextEdit*>(control); editing && editing != focused)
                        editing->moveCursor(QTextCursor::End);
                }
    } else if (focused && qobject_cast<QPlainTextEdit*>(focused) && focused->parent() != this) {
        focused->setFocus();
    }

    // Footer.
    const bool applying = phase.kind == Kind::applying;
    m_saving->setVisible(applying);
    m_back->setVisible(m_model.canGoBack() && phase.kind != Kind::applied);
    const bool readyish = phase.kind == Kind::ready || applying;
    m_close->setText(phase.kind == Kind::applied ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    m_close->setDefault(phase.kind == Kind::applied);
    m_main->setVisible(readyish);
    if (!m_model.savableChanges().isEmpty()) {
        m_main->setText(QStringLiteral("Apply Changes"));
        m_main->setEnabled(!applying && m_model.hasSavableChanges());
        m_main->setDefault(m_editing.isEmpty());
    } else {
        m_main->setText(m_model.didCopy() ? QStringLiteral("Copied") : QStringLiteral("Copy to Clipboard"));
        m_main->setEnabled(m_model.hasSavableChanges() && !m_model.didCopy());
        m_main->setDefault(true);
    }
    syncRowTasks();
}

}  // namespace orv
