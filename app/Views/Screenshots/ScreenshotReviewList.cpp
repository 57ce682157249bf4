/*
 * Builds the widgets that show an upload plan and its progress, reading everything from the model.
 * render() discards the old sections and builds new ones, while showSelection() only updates the
 * cells already there. The text functions work from their arguments alone and supply the wording
 * for the builders. Clicks leave as signals, but a language choice is written straight to the
 * model, which then rebuilds its plan. m_unplacedOpen lives in the list itself, so the disclosure
 * keeps its state from one render to the next.
 */
#include "app/Views/Screenshots/ScreenshotReviewList.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/ListingCheck.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Screenshots/ScreenshotThumbnailCell.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

using Row = ScreenshotUploadPlan::Row;
using RowState = ScreenshotUploadModel::RowState;

// Only 1 takes the singular, so 0 reads “images”.
QString plural(qsizetype n, const QString& one, const QString& many) {
    return n == 1 ? one : many;
}

RoleLabel* reviewLabel(const QString& value, qreal size, ColorRole role,
                       QFont::Weight weight = QFont::Normal) {
    auto* label = new RoleLabel(value, uiFont(size, weight), ColorRoles::dynamic(role));
    return label;
}

// Returns a function of the appearance instead of a fixed colour, so the border can be worked out
// again for light or dark.
DynamicColor separatorColor() {
    return [](Appearance a) {
        return ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, a), 0.55);
    };
}

// A row's horizontal strip of thumbnails: as tall as the cells, plus the scroll bar when they do not
// fit.
class ThumbnailStrip : public QScrollArea {
public:
    // The content must already have its final size: with widgetResizable off, the scroll area
    // leaves it as it is. row() calls adjustSize() for this reason.
    explicit ThumbnailStrip(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        setWidget(content);
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        // setWidget() turns on the content's background fill, so this has to come after it.
        content->setAutoFillBackground(false);
        // Keeps the scroll area itself from being an extra stop in the tab order.
        setFocusPolicy(Qt::NoFocus);
        fitHeight();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }

private:
    // The height depends on the width, which is why each resize runs this again. Content 600 wide
    // in a strip of 500 adds the scroll bar's height; at 600 or more the strip is just as tall as
    // the content. Changing the height causes another resize, but overflow looks at the width
    // alone, so it settles.
    void fitHeight() {
        const bool overflow = widget()->sizeHint().width() > width();
        const int bar = overflow ? horizontalScrollBar()->sizeHint().height() : 0;
        setFixedHeight(widget()->sizeHint().height() + bar);
    }
};

}  // namespace

// Only a reference to the model is kept, so the model must outlive the list. The list stays empty
// until render() is called.
ScreenshotReviewList::ScreenshotReviewList(ScreenshotUploadModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("screenshotUpload.reviewList"));
    m_layout->setContentsMargins(20, 20, 20, 20);
    m_layout->setSpacing(16);
    m_layout->setAlignment(Qt::AlignTop);
}

// ---- texts ----

QString ScreenshotReviewList::languageDisplayName(const QString& locale) {
    return ListingCheck::languageName(locale);
}

// The second value of each result is the warning flag, which row() turns into orange text.
ScreenshotReviewList::Status ScreenshotReviewList::rowStateText(const RowState& state) {
    switch (state.kind) {
        case RowState::Kind::sending: {
            // done counts finished images, so the one being sent is the next: 0 of 5 reads
            // “Sending 1 of 5…”. The minimum keeps 5 of 5 from reading “Sending 6 of 5…”.
            const int shown = std::min(state.done + 1, state.total);
            return {QStringLiteral("Sending %1 of %2…").arg(shown).arg(state.total), false};
        }
        case RowState::Kind::waiting:
            return {QStringLiteral("Waiting"), false};
        case RowState::Kind::preparing:
            return {QStringLiteral("Getting ready…"), false};
        case RowState::Kind::processing:
            return {QStringLiteral("Apple is processing…"), false};
        case RowState::Kind::skipped:
            return {QStringLiteral("Not sent"), true};
        case RowState::Kind::finished:
            break;
    }
    // A finished row without an outcome is read as a default one, so the checks below need no null
    // case.
    const ScreenshotSyncOutcome outcome = state.outcome.value_or(ScreenshotSyncOutcome());
    // The first match wins, from the most serious down. An outcome with two rejections that was
    // also stopped reads “2 rejected by Apple”.
    if (outcome.failure) return {QStringLiteral("Didn’t finish"), true};
    if (!outcome.rejected.isEmpty())
        return {QStringLiteral("%1 rejected by Apple").arg(outcome.rejected.size()), true};
    if (outcome.stopped) return {QStringLiteral("Stopped partway"), true};
    if (outcome.stillProcessing >= 1) return {QStringLiteral("Apple is still processing"), false};
    return {QStringLiteral("Done"), false};
}

// Gives the status of a row that has no upload state yet. Problems found in the plan show at once,
// whereas a verdict that compares with the current images reads “Checking…” until read is true.
ScreenshotReviewList::Status ScreenshotReviewList::planStatusText(const Row& row, bool read) {
    // One repeated position, say 3, gives “Two images numbered 3”; positions 2 and 4 give
    // “Repeated numbers: 2, 4”.
    if (const auto* repeated = std::get_if<Row::DuplicatePositions>(&row.status)) {
        if (repeated->positions.size() == 1)
            return {QStringLiteral("Two images numbered %1").arg(repeated->positions.first()), true};
        QStringList numbers;
        for (const int position : repeated->positions) numbers.append(QString::number(position));
        return {QStringLiteral("Repeated numbers: ") + numbers.join(QStringLiteral(", ")), true};
    }
    // std::get throws if the variant holds another type, so a new alternative in the status needs
    // its own branch before this line.
    switch (std::get<Row::Simple>(row.status)) {
        case Row::Simple::notOnVersion:
            return {QStringLiteral("Not on this version"), true};
        case Row::Simple::tooMany:
            return {QStringLiteral("More than 10 images"), true};
        case Row::Simple::upToDate:
            return {read ? QStringLiteral("Up to date") : QStringLiteral("Checking…"), false};
        case Row::Simple::changes:
            break;
    }
    if (!read) return {QStringLiteral("Checking…"), false};
    const qsizetype current = row.current.size();
    // With nothing there yet, all the files are new: 4 files read “4 new”. With 5 current images
    // and 2 new files the text is “Will replace 5 (2 new)”, and with no new file “Will reorder 5”.
    if (current == 0) return {QStringLiteral("%1 new").arg(row.files.size()), false};
    const int fresh = row.newFileCount();
    if (fresh > 0) return {QStringLiteral("Will replace %1 (%2 new)").arg(current).arg(fresh), false};
    return {QStringLiteral("Will reorder %1").arg(current), false};
}

QString ScreenshotReviewList::rowHelpText(const Row& row, const std::optional<RowState>& state) {
    // A finished row returns from this branch whatever its plan status: first the failure, then a
    // line for each rejection. With neither, the result is empty.
    if (state && state->kind == RowState::Kind::finished) {
        const ScreenshotSyncOutcome outcome = state->outcome.value_or(ScreenshotSyncOutcome());
        QStringList lines;
        if (outcome.failure) lines.append(*outcome.failure);
        for (const ScreenshotSyncOutcome::Rejection& rejection : outcome.rejected)
            lines.append(rejection.fileName + QStringLiteral(": ") + rejection.reason);
        return lines.join(QLatin1Char('\n'));
    }
    // Also reached by rows whose upload state is not finished yet.
    if (row.is(Row::Simple::notOnVersion))
        return QStringLiteral("Add this language with New Language… first.");
    return {};
}

QString ScreenshotReviewList::unplacedReasonText(const ScreenshotUploadPlan::Unplaced::Reason& reason,
                                                 const QString& platform) {
    using Unplaced = ScreenshotUploadPlan::Unplaced;
    // The two alternatives that carry data are tested first; std::get below throws for anything
    // but a Simple reason.
    if (const auto* unknown = std::get_if<Unplaced::UnknownLanguage>(&reason))
        return QStringLiteral("“%1” isn’t an App Store language").arg(unknown->token);
    if (const auto* size = std::get_if<Unplaced::NoSlot>(&reason))
        return QStringLiteral("%1×%2 isn’t a screenshot size for %3")
            .arg(size->width)
            .arg(size->height)
            .arg(AppStorePlatform::presentation(platform).displayName);
    switch (std::get<Unplaced::Simple>(reason)) {
        case Unplaced::Simple::unreadable:
            return QStringLiteral("Couldn’t be read");
        case Unplaced::Simple::unsupportedFormat:
            return QStringLiteral("Save it as PNG or JPEG");
        case Unplaced::Simple::noLanguage:
            return QStringLiteral("No language in its name or folder");
    }
    return {};
}

QString ScreenshotReviewList::ambiguousLabel(const ScreenshotUploadPlan::AmbiguousCode& code) {
    return QStringLiteral("“%1” (%2 %3)")
        .arg(code.code)
        .arg(code.fileCount)
        .arg(plural(code.fileCount, QStringLiteral("image"), QStringLiteral("images")));
}

QString ScreenshotReviewList::ambiguousMenuTitle(const ScreenshotUploadPlan::AmbiguousCode& code) {
    // An unset choice is different from a list of names. Once “All of Them” is picked, the title
    // holds all the candidates, joined by commas.
    if (!code.chosen) return QStringLiteral("Choose…");
    QStringList names;
    for (const QString& locale : *code.chosen) names.append(languageDisplayName(locale));
    return names.join(QStringLiteral(", "));
}

QString ScreenshotReviewList::unplacedTitle(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file won’t be uploaded")
                      : QStringLiteral("%1 files won’t be uploaded").arg(count);
}

// ---- building ----

void ScreenshotReviewList::render(const ThumbnailSelection& selection, const QList<Row>& visibleRows) {
    // takeAt() hands over the layout item but not its widget, so both need to be disposed of.
    // deleteLater() lets a render that starts inside a signal of one of these widgets finish
    // before that widget goes. Until then it is still a child of the list, and hide() is what
    // makes cells() pass over it.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The sections go in from top to bottom, and one with nothing to show is left out entirely.
    // The builders return widgets without a parent; adding them to the layout makes them children
    // of the list.
    if (!m_model.summary().isEmpty()) m_layout->addWidget(summaryBox());
    const ScreenshotUploadPlan& plan = m_model.plan();
    if (!plan.ambiguous.isEmpty()) m_layout->addWidget(languageChoices());
    if (!visibleRows.isEmpty()) {
        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("screenshotUpload.rows"));
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (const Row& each : visibleRows) column->addWidget(row(each, selection));
        m_layout->addWidget(rows);
    } else {
        // While a language code still waits for a choice, its files may yet become rows, so the
        // “no rows” text is held back. It appears once every ambiguous code has a choice, or when
        // there are none.
        const bool waiting = std::any_of(plan.ambiguous.begin(), plan.ambiguous.end(),
                                         [](const auto& code) { return !code.chosen; });
        if (!waiting) {
            auto* none = reviewLabel(QString::fromUtf8(noRowsText), 13, ColorRole::secondaryLabel);
            none->setObjectName(QStringLiteral("screenshotUpload.noRows"));
            m_layout->addWidget(none);
        }
    }
    if (!plan.unplaced.isEmpty()) m_layout->addWidget(unplacedFiles());
}

void ScreenshotReviewList::showSelection(const ThumbnailSelection& selection) {
    // Updates the cells in place, so scroll positions and focus survive a change of selection. The
    // ids are relative paths, the same key row() uses when it builds a cell.
    for (ScreenshotThumbnailCell* cell : cells()) cell->setSelected(selection.ids.contains(cell->id()));
}

QList<ScreenshotThumbnailCell*> ScreenshotReviewList::cells() const {
    QList<ScreenshotThumbnailCell*> found;
    // Rows replaced by a render are hidden until they are deleted.
    for (ScreenshotThumbnailCell* cell : findChildren<ScreenshotThumbnailCell*>())
        if (cell->isVisibleTo(this)) found.append(cell);
    return found;
}

// Qt paints a parent before its children, so pictures prepared here are ready when the cells paint
// in the same pass. Only cells that touch the exposed region and lack a picture for this ratio are
// taken, which keeps the cost of a long list to the part in view.
void ScreenshotReviewList::paintEvent(QPaintEvent* event) {
    const qreal ratio = ColorRoles::devicePixelRatio(QPainter(this));
    QList<ScreenshotThumbnailCell*> exposed;
    for (ScreenshotThumbnailCell* cell : cells())
        if (!cell->hasPicture(ratio) &&
            event->region().intersects(QRect(cell->mapTo(this, QPoint(0, 0)), cell->size())))
            exposed.append(cell);
    ScreenshotThumbnailCell::preparePictures(exposed, ratio);
}

void ScreenshotReviewList::mousePressEvent(QMouseEvent* event) {
    // A press that a child ignores travels up to here, so gaps between the thumbnails count as
    // background as well. The base class then ignores it in turn and passes it to the parent.
    if (event->button() == Qt::LeftButton) Q_EMIT backgroundClicked();
    QWidget::mousePressEvent(event);
}

QWidget* ScreenshotReviewList::summaryBox() {
    // The background is a function of the appearance for the same reason as separatorColor().
    auto* box =
        new TintedView([](Appearance a) { return ListingView::cardBackground(a == Appearance::dark); },
                       separatorColor(), 10);
    box->setObjectName(QStringLiteral("screenshotUpload.summary"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    for (const QString& line : m_model.summary()) {
        auto* label = reviewLabel(line, 12, ColorRole::label);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(label);
    }
    return box;
}

QWidget* ScreenshotReviewList::languageChoices() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("screenshotUpload.choices"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(reviewLabel(QStringLiteral("Choose a language"), 13, ColorRole::label, QFont::Bold));
    // One line for each ambiguous code: its label and a button whose menu offers the candidates.
    for (const ScreenshotUploadPlan::AmbiguousCode& code : m_model.plan().ambiguous) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        auto* label = reviewLabel(ambiguousLabel(code), 13, ColorRole::label);
        label->setFixedWidth(180);
        line->addWidget(label, 0, Qt::AlignVCenter);
        auto* menuButton = new QToolButton;
        menuButton->setObjectName(QStringLiteral("screenshotUpload.choose.") + code.code);
        menuButton->setText(ambiguousMenuTitle(code));
        menuButton->setAccessibleName(QStringLiteral("Language for “%1”").arg(code.code));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        menuButton->setFocusPolicy(Qt::StrongFocus);
        auto* menu = new QMenu(menuButton);
        const QPointer<ScreenshotReviewList> self(this);
        // Everything the action needs is captured by value, because rebuilding the plan can
        // replace the entry that code refers to. The key is in lower case, so “PT” and “pt” share
        // one choice.
        const auto choose = [self, key = code.code.toLower()](const QStringList& locales) {
            if (!self) return;
            // Works on a copy of the whole map, so choices for other codes are kept and an earlier
            // one for this code is overwritten. They are stored before the plan is rebuilt.
            QMap<QString, QStringList> choices = self->m_model.choices();
            choices.insert(key, locales);
            self->m_model.setChoices(choices);
            self->m_model.rebuildPlan();
        };
        // A single language is passed as a list of one, so it takes the same path as “All of
        // Them”.
        for (const QString& candidate : code.candidates)
            menu->addAction(languageDisplayName(candidate), this,
                            [choose, candidate] { choose({candidate}); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("All of Them"), this,
                        [choose, candidates = code.candidates] { choose(candidates); });
        menuButton->setMenu(menu);
        line->addWidget(menuButton, 0, Qt::AlignVCenter);
        line->addStretch();
        column->addLayout(line);
    }
    // The phase is read once, while building, so a change of phase shows here only after another
    // render().
    section->setEnabled(m_model.phase() != ScreenshotUploadModel::Phase::uploading);
    return section;
}

QWidget* ScreenshotReviewList::row(const Row& planRow, const ThumbnailSelection& selection) {
    // An upload state, when there is one, takes the place of the plan status in the text and the
    // help below. The optional tells “no state” apart from a state with default values.
    const std::optional<RowState> state =
        m_model.rowStates().contains(planRow.id())
            ? std::optional<RowState>(m_model.rowStates().value(planRow.id()))
            : std::nullopt;
    // Until the current images have been read, unsent rows may say “Checking…” and no cell gets a
    // badge.
    const bool read = m_model.currentRead().kind == ScreenshotUploadModel::CurrentRead::Kind::read;
    const Status status = state ? rowStateText(*state) : planStatusText(planRow, read);

    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("screenshotUpload.row.") + planRow.id());
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);

    auto* language = new QWidget;
    language->setObjectName(QStringLiteral("screenshotUpload.language"));
    language->setFixedWidth(180);
    const QString help = rowHelpText(planRow, state);
    language->setToolTip(qsw::plainToolTip(help));
    auto* column = new QVBoxLayout(language);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* name = new ElidedLabel(languageDisplayName(planRow.locale), ColorRoles::dynamic(ColorRole::label));
    name->setFont(uiFont(13, QFont::DemiBold));
    name->setObjectName(QStringLiteral("screenshotUpload.languageName"));
    column->addWidget(name);
    auto* statusLabel =
        reviewLabel(status.text, 11, status.warning ? ColorRole::systemOrange : ColorRole::secondaryLabel);
    statusLabel->setObjectName(QStringLiteral("screenshotUpload.status"));
    statusLabel->setWordWrap(true);
    column->addWidget(statusLabel);
    // Takes up the spare height, so the name and status stay together at the top.
    column->addStretch();
    line->addWidget(language, 0, Qt::AlignTop);

    auto* strip = new QWidget;
    auto* cells = new QHBoxLayout(strip);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(6);
    const QMap<QString, ScreenshotThumbnail>& thumbnails = m_model.thumbnails();
    const QList<ScreenshotFile> files = planRow.files;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const ScreenshotFile& file = files[i];
        // isUnchanged() goes by position in the row, so i must be the index in planRow.files, in
        // the same order.
        const bool badge = read && planRow.isUnchanged(int(i));
        // value() returns a default thumbnail for a path that has no entry, so a row can be built
        // before its thumbnails exist.
        auto* cell = new ScreenshotThumbnailCell(
            file, ScreenshotThumbnailCell::image(thumbnails.value(file.relativePath)), badge);
        cell->setSelected(selection.ids.contains(file.relativePath));
        // The file is captured by value, as the local list it comes from is gone when the click
        // arrives.
        connect(cell, &ScreenshotThumbnailCell::clicked, this,
                [this, file](Qt::KeyboardModifiers modifiers, int count) {
                    Q_EMIT thumbnailClicked(file, modifiers, count);
                });
        cells->addWidget(cell, 0, Qt::AlignTop);
    }
    // Gives the strip its size before the scroll area takes it over, since ThumbnailStrip does not
    // resize its content.
    strip->adjustSize();
    line->addWidget(new ThumbnailStrip(strip), 1, Qt::AlignTop);

    // Rows with work to do or an upload state show at full strength. An up-to-date row without a
    // state, for instance, is dimmed to 0.6.
    const bool full = state.has_value() || planRow.is(Row::Simple::changes);
    if (!full) {
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(0.6);
        widget->setGraphicsEffect(effect);
    }
    // Repeats the opacity as a property, which full rows also have although they carry no effect
    // to ask.
    widget->setProperty("rowOpacity", full ? 1.0 : 0.6);
    return widget;
}

QWidget* ScreenshotReviewList::unplacedFiles() {
    const QList<ScreenshotUploadPlan::Unplaced>& unplaced = m_model.plan().unplaced;
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("screenshotUpload.unplaced"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* disclosure = new QToolButton;
    disclosure->setObjectName(QStringLiteral("screenshotUpload.unplacedDisclosure"));
    disclosure->setText(unplacedTitle(unplaced.size()));
    disclosure->setAccessibleName(disclosure->text());
    disclosure->setFont(uiFont(13, QFont::Bold));
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Starts from the remembered state, so an open list is still open after a render.
    disclosure->setArrowType(m_unplacedOpen ? Qt::DownArrow : Qt::RightArrow);
    disclosure->setFocusPolicy(Qt::StrongFocus);
    m_disclosure = disclosure;
    column->addWidget(disclosure, 0, Qt::AlignLeft);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("screenshotUpload.unplacedList"));
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    for (const ScreenshotUploadPlan::Unplaced& entry : unplaced) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        auto* path = qsw::plainLabel();
        path->setFont(uiFont(12));
        path->setFixedWidth(300);
        // The font is set first because the text is measured with it, and 300 matches the fixed
        // width above. The middle is cut, so the start of the path and the file name's end stay
        // readable; the tooltip and accessible name hold the full path.
        path->setText(path->fontMetrics().elidedText(entry.file.relativePath, Qt::ElideMiddle, 300));
        path->setToolTip(qsw::plainToolTip(entry.file.relativePath));
        path->setAccessibleName(entry.file.relativePath);
        line->addWidget(path, 0, Qt::AlignTop);
        auto* reason =
            reviewLabel(unplacedReasonText(entry.reason, m_model.platform()), 12, ColorRole::secondaryLabel);
        reason->setWordWrap(true);
        line->addWidget(reason, 1, Qt::AlignTop);
        lines->addLayout(line);
    }
    list->setVisible(m_unplacedOpen);
    column->addWidget(list);
    disclosure->setAccessibleDescription(m_unplacedOpen ? QStringLiteral("Expanded")
                                                        : QStringLiteral("Collapsed"));
    // Toggles in place without a render. The captured button and list belong to the same section
    // and go away together, and the connection ends with the button. The arrow, the accessible
    // description and the visibility must change together, as each of them tells the same state.
    connect(disclosure, &QToolButton::clicked, this, [this, disclosure, list] {
        m_unplacedOpen = !m_unplacedOpen;
        disclosure->setArrowType(m_unplacedOpen ? Qt::DownArrow : Qt::RightArrow);
        disclosure->setAccessibleDescription(m_unplacedOpen ? QStringLiteral("Expanded")
                                                            : QStringLiteral("Collapsed"));
        list->setVisible(m_unplacedOpen);
    });
    return section;
}

}  // namespace orv
