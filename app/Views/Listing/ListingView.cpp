/*
 * Keeps a page of cards in step with the model by comparing what should be shown with what is
 * there, instead of rebuilding it. Changes of the model or palette go through render(), which
 * updates the header and then calls renderPage(); a resize calls renderPage() only when it crosses
 * the two-column width. renderPage() collects the wanted cards in order, reuses or makes each,
 * discards the rest, and touches the layout and Tab order only if needed. Clicks on thumbnails
 * change the selection, which refreshSelection() shows without another page pass. PageParts holds
 * what one pass leaves for the next.
 */
#include "app/Views/Listing/ListingView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ScrollAreaMemory.h"
#include "app/Views/Listing/ListingAppInfoCard.h"
#include "app/Views/Listing/ListingCard.h"
#include "app/Views/Listing/ListingDescriptionCard.h"
#include "app/Views/Listing/ListingKeywordsCard.h"
#include "app/Views/Listing/ListingNeedsKeyBox.h"
#include "app/Views/Listing/ListingReviewCard.h"
#include "app/Views/Listing/ListingScreenshotsCard.h"
#include "app/Views/Listing/ListingStatusPanel.h"
#include "app/Views/Listing/ListingTextCard.h"
#include "app/Views/Listing/ListingUploadBox.h"

namespace orv {

// Named: the application's sources are compiled in batches that share anonymous namespaces.
namespace listingpage {

// A part leaving the page: out of it at once, deleted once the event that led here is handled (a
// part's own button may have led here).
template <class Part>
void discard(QPointer<Part>& part) {
    // Clears the caller's pointer as well, so the next pass sees the part as missing at once and
    // not only after the deferred delete. Losing its parent also hides the widget and takes it out
    // of the page.
    if (!part) return;
    part->setParent(nullptr);
    part->deleteLater();
    part = nullptr;
}

// The widgets that take the focus with Tab under `root`, in the order its layouts place them.
void focusOrder(QWidget* root, QList<QWidget*>& found) {
    // A std::function, because the lambda has to call itself for nested layouts. Spacers are
    // neither widget nor layout and are skipped.
    const std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* widget = item->widget())
                focusOrder(widget, found);
            else if (QLayout* inner = item->layout())
                walk(inner);
        }
    };
    // isHidden() is true only for widgets hidden explicitly, so the order can be worked out before
    // the page is on screen. A hidden widget takes everything inside it out of the order.
    if (root->isHidden()) return;
    // A widget comes before its own children. Children that are in no layout aren't found.
    if (root->focusPolicy() & Qt::TabFocus) found.append(root);
    if (root->layout()) walk(root->layout());
}

}  // namespace listingpage

// The field cards and the box that arranges them for the width they were made for.
struct ListingView::FieldCards {
    // The arrangement the box was built with. renderPage() compares it with the current width and
    // makes new cards when they differ.
    bool wide = false;
    // Only this pointer clears itself when its widget is deleted; the card pointers below don't.
    // So the box is discarded and the struct reset together.
    QPointer<QWidget> box;
    ListingAppInfoCard* title = nullptr;
    ListingAppInfoCard* subtitle = nullptr;
    ListingKeywordsCard* keywords = nullptr;
    ListingTextCard* promotionalText = nullptr;
    ListingTextCard* whatsNew = nullptr;
    ListingDescriptionCard* description = nullptr;
};

// The page's cards, in the order they are laid out; each is kept while it is shown.
struct ListingView::PageParts {
    // Empty until the first pass, which makes it unequal to both true and false, so that pass
    // always sets the page's colours.
    std::optional<bool> dark;
    QVBoxLayout* layout = nullptr;
    // The cards as last laid out. After a pass it holds every card that is kept, which lets a
    // change of appearance discard them all through this list.
    QList<QWidget*> order;
    QPointer<ListingUploadBox> uploadBox;
    // Used only to compare identity. The box shares ownership of its upload, so while the box
    // lives no other upload can have this address.
    const ScreenshotUploadModel* uploadBoxFor = nullptr;
    QPointer<ListingNeedsKeyBox> needsKeyBox;
    QPointer<ListingReviewCard> reviewCard;
    // What the current review card was made from; a difference means the card is made again.
    std::optional<ListingReviewCard::Shows> reviewCardShows;
    QPointer<ListingStatusPanel> statusPanel;
    std::unique_ptr<FieldCards> fields;
    QPointer<ListingScreenshotsCard> screenshots;
    // A card was made or changed its widgets: the Tab order follows the layout again.
    bool focusOrderChanged = false;
};

QColor ListingView::pageBackground(bool dark) {
    return dark ? QColor(24, 26, 29) : QColor(245, 247, 249);
}

QColor ListingView::cardBackground(bool dark) {
    return ColorRoles::cardBackground(dark ? Appearance::dark : Appearance::light);
}

ListingView::ListingView(ListingModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_parts(std::make_unique<PageParts>()) {
    setObjectName(QStringLiteral("listingView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_header = new ListingHeader(m_model);
    root->addWidget(m_header);

    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setObjectName(QStringLiteral("listing.separator"));
    root->addWidget(line);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("listing.scroll"));
    // A Tab stop of its own (arrows scroll it): named as what it holds.
    m_scroll->setAccessibleName(QStringLiteral("Listing"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_scroll, 1);

    connect(&m_model, &ListingModel::changed, this, &ListingView::render);
    render();
}

// Defaulted here and not in the header, because the unique_ptr member needs the full definition of
// PageParts to delete it.
ListingView::~ListingView() = default;

bool ListingView::isDark() const {
    return ColorRoles::appearanceOf(this) == Appearance::dark;
}

void ListingView::rememberScrollPositions(ScrollPositionTable& table) {
    // The first table stays for good; later calls do nothing. The render() below hands the new
    // follower its key right away instead of at the next change.
    if (m_scrollMemory) return;
    m_scrollMemory = new ScrollPositionFollower(m_scroll, table);
    render();
}

// The appearance follows the palette, so a switch between light and dark arrives here and leads
// renderPage() to make the cards anew.
void ListingView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) render();
}

void ListingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_header->arrangePickers(width());
    // With a threshold of 860, going from 900 to 870 only rearranges the header, while 870 to 850
    // also renders the page. The comparison is with the width of the last page pass, which is
    // enough because only the side of the threshold matters.
    const bool wide = width() >= twoColumnWidth;
    if (m_renderedWidth < 0 || wide != (m_renderedWidth >= twoColumnWidth)) renderPage();
}

void ListingView::render() {
    const std::optional<TrackedApp>& app = m_model.app();
    // The icon closure may be unset; then, as without an app, the header gets a null image.
    m_header->showModel(app && icon ? icon(app->id) : QImage());
    if (QWidget* line = findChild<QWidget*>(QStringLiteral("listing.separator"))) {
        QPalette palette = line->palette();
        palette.setColor(
            QPalette::Window,
            ColorRoles::color(ColorRole::separator, isDark() ? Appearance::dark : Appearance::light));
        line->setPalette(palette);
    }
    m_header->arrangePickers(width());
    renderPage();
    if (m_scrollMemory) {
        // Set after renderPage(), so the page already holds the app's cards when the follower gets
        // its key. Without an app the key stays unset.
        ScrollPositionKeeper::Trigger trigger;
        if (app) trigger.key = QStringLiteral("listing|") + app->id;
        m_scrollMemory->setTrigger(trigger);
    }
}

// One pass from the model's state to the cards on the page. The steps depend on their order:
// appearance first, since it may empty all parts; then the wanted cards; then dropping the others;
// then layout, Tab order and scrolling.
void ListingView::renderPage() {
    m_renderedWidth = width();
    PageParts& parts = *m_parts;
    // The page and its layout are made once and stay for the life of the view. The scroll area
    // takes ownership of the page.
    if (!m_page) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("listing.page"));
        page->setAutoFillBackground(true);
        auto* outer = new QHBoxLayout(page);
        outer->setContentsMargins(20, 18, 20, 40);
        auto* content = new QWidget;
        // On a wider page the spacer after the content takes the rest, so the cards stay at the
        // left.
        content->setMaximumWidth(1000);
        parts.layout = new QVBoxLayout(content);
        parts.layout->setContentsMargins(0, 0, 0, 0);
        parts.layout->setSpacing(16);
        outer->addWidget(content, 1);
        outer->addStretch(0);
        m_scroll->setWidget(page);
        m_page = page;
    }
    // A new appearance: every card is made again in its colours.
    const bool dark = isDark();
    const Appearance appearance = dark ? Appearance::dark : Appearance::light;
    if (parts.dark != dark) {
        QPalette palette = m_page->palette();
        palette.setColor(QPalette::Window, pageBackground(dark));
        m_page->setPalette(palette);
        // discard() needs a QPointer to clear, so each plain pointer gets a temporary one. The
        // typed pointers in `parts` are cleared by the reset below.
        for (QWidget* part : std::as_const(parts.order)) {
            QPointer<QWidget> going(part);
            listingpage::discard(going);
        }
        // The layout belongs to the page, not to the cards, and must survive the reset. The
        // emptied `order` then differs from any cards wanted below, so they are laid out again.
        QVBoxLayout* layout = parts.layout;
        parts = PageParts();
        parts.dark = dark;
        parts.layout = layout;
    }

    QList<QWidget*> wanted;
    const std::shared_ptr<ScreenshotUploadModel> upload = m_model.registeredUpload();
    if (upload && (!parts.uploadBox || parts.uploadBoxFor != upload.get())) {
        listingpage::discard(parts.uploadBox);
        auto* box = new ListingUploadBox(upload);
        connect(box, &ListingUploadBox::detailsRequested, this, [this] { m_model.showUploadDetails(); });
        // Asks the model again at the click instead of capturing the upload, so it finishes the
        // one registered at that time, and does nothing if there is none.
        connect(box, &ListingUploadBox::dismissRequested, this, [this] {
            if (const auto registered = m_model.registeredUpload(); registered && m_model.uploads())
                m_model.uploads()->finish(*registered);
        });
        parts.uploadBox = box;
        parts.uploadBoxFor = upload.get();
    }
    if (upload) wanted.append(parts.uploadBox);
    if (m_model.needsListingKey()) {
        if (!parts.needsKeyBox) parts.needsKeyBox = new ListingNeedsKeyBox(m_model);
        wanted.append(parts.needsKeyBox);
    }
    // The review card is never updated in place: it is compared by what it shows and replaced when
    // that differs, so an unrelated change leaves it alone.
    if (m_model.review().versionID()) {
        ListingReviewCard::Shows shows = ListingReviewCard::shows(m_model);
        if (!parts.reviewCard || parts.reviewCardShows != shows) {
            listingpage::discard(parts.reviewCard);
            parts.reviewCard = new ListingReviewCard(m_model, appearance);
            parts.reviewCardShows = std::move(shows);
        }
        wanted.append(parts.reviewCard);
    }
    // Uses the same measure as fieldCards(), so cards just made always match it and aren't
    // discarded again on the next pass at the same width.
    const bool wide = width() >= twoColumnWidth;
    if (m_model.hasTexts()) {
        // A switch sets the field cards' texts; only another width arranges them anew.
        if (parts.fields && parts.fields->wide != wide) {
            listingpage::discard(parts.fields->box);
            parts.fields.reset();
        }
        if (!parts.fields) parts.fields = fieldCards();
        if (showFields(*parts.fields)) parts.focusOrderChanged = true;
        wanted.append(parts.fields->box);
        if (!m_model.isDemo() && !m_model.needsListingKey()) {
            if (!parts.screenshots) parts.screenshots = screenshotsCard();
            if (parts.screenshots->showScreenshots(devicePixelRatioF())) parts.focusOrderChanged = true;
            // Keep only selected ids still shown.
            if (!parts.screenshots->shownSets().isEmpty()) m_selection.prune(parts.screenshots->shownOrder());
            // Comes after the pruning so that the rings and the Quick Look button match the ids
            // that remain. While no sets are shown the selection is left alone, as pruning against
            // an empty order would lose it.
            refreshSelection();
            wanted.append(parts.screenshots);
        }
    } else if (!m_model.needsListingKey()) {
        // Reached only without texts and without a missing key, so the panel never appears
        // together with the field cards or the needs-key box.
        if (!parts.statusPanel || parts.statusPanel->state() != ListingStatusPanel::shows(m_model)) {
            listingpage::discard(parts.statusPanel);
            parts.statusPanel = new ListingStatusPanel(m_model, appearance);
        }
        wanted.append(parts.statusPanel);
    }
    // Cards no longer shown go.
    const auto drop = [&wanted](auto& part) {
        // Returns true only when it discarded something, so a caller can clear what belongs to
        // that card. It is generic because each part has its own QPointer type.
        if (!part || wanted.contains(part.data())) return false;
        listingpage::discard(part);
        return true;
    };
    drop(parts.uploadBox);
    drop(parts.needsKeyBox);
    if (drop(parts.reviewCard)) parts.reviewCardShows.reset();
    drop(parts.statusPanel);
    // The field cards can't go through drop(): their struct has to go with the box, or its card
    // pointers would dangle.
    if (parts.fields && !wanted.contains(parts.fields->box.data())) {
        listingpage::discard(parts.fields->box);
        parts.fields.reset();
    }
    drop(parts.screenshots);
    // The cards in their order; the layout changes only when the cards shown do.
    if (wanted != parts.order) {
        while (QLayoutItem* item = parts.layout->takeAt(0)) delete item;
        // The loop above deletes only the layout's items, not the widgets, so cards that stay are
        // simply added again. The stretch at the end keeps the cards at the top when the page is
        // taller than they are.
        for (QWidget* part : std::as_const(wanted)) parts.layout->addWidget(part);
        parts.layout->addStretch();
        parts.order = wanted;
        parts.focusOrderChanged = true;
    }
    ListingCard::resolveRoles(m_page);
    if (parts.focusOrderChanged) {
        parts.focusOrderChanged = false;
        QList<QWidget*> focusable;
        listingpage::focusOrder(m_page, focusable);
        // Links neighbours in pairs: for a, b, c it sets b after a, then c after b. With fewer
        // than two widgets there is nothing to link.
        for (qsizetype i = 1; i < focusable.size(); ++i) QWidget::setTabOrder(focusable[i - 1], focusable[i]);
    }
    // A new upload of the same app brings its box into view; switching apps does not scroll.
    const std::optional<QString> appID = m_model.app() ? std::optional(m_model.app()->id) : std::nullopt;
    // If app A is shown without an upload and one starts, the pointer differs and the app is the
    // same, so the page goes to the top. Switching from A to B with an upload of its own changes
    // the app too, and the scroll position is left alone.
    if (upload && upload.get() != m_shownUpload && appID == m_shownUploadApp)
        m_scroll->verticalScrollBar()->setValue(0);
    // Stored on every pass, also when there is no upload, so that the next one counts as new.
    m_shownUpload = upload.get();
    m_shownUploadApp = appID;

    if (m_screenshotsTaskID != m_model.screenshotsTaskID()) {
        // Stored before the load starts, so a pass that the load itself sets off finds equal ids
        // and doesn't load again.
        m_screenshotsTaskID = m_model.screenshotsTaskID();
        m_model.loadScreenshots();
    }
    // What changed is laid out now: the page, then the scroll area sizing it. Left to the event loop
    // these take turns of their own, and a paint between them draws a half-arranged page and then
    // the whole page again.
    QCoreApplication::sendPostedEvents(m_page, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(m_scroll->viewport(), QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(m_scroll, QEvent::LayoutRequest);
}

// Makes all six cards at once and puts them in a box without a parent; renderPage() adds it to the
// page. The width is read here and recorded in `wide`, which must stay true to the layout chosen
// below.
std::unique_ptr<ListingView::FieldCards> ListingView::fieldCards() {
    auto cards = std::make_unique<FieldCards>();
    cards->wide = width() >= twoColumnWidth;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    cards->title = new ListingAppInfoCard(QStringLiteral("Title"), appearance);
    cards->subtitle = new ListingAppInfoCard(QStringLiteral("Subtitle"), appearance);
    cards->keywords = new ListingKeywordsCard(appearance);
    cards->promotionalText = new ListingTextCard(QStringLiteral("Promotional Text"), appearance);
    cards->whatsNew = new ListingTextCard(QStringLiteral("What’s New"), appearance);
    cards->description = new ListingDescriptionCard(appearance);
    QWidget* fields = ListingCard::column(
        16, {cards->title, cards->subtitle, cards->keywords, cards->promotionalText, cards->whatsNew});

    cards->box = new QWidget;
    cards->box->setObjectName(QStringLiteral("listing.fields"));
    if (cards->wide) {
        auto* row = new QHBoxLayout(cards->box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The column stays 330 wide and the description takes the rest. At the threshold of 860,
        // less the margins of 20 on each side, the column and the gap of 16, that leaves 474, or
        // less with a scroll bar.
        fields->setFixedWidth(330);
        row->addWidget(fields, 0, Qt::AlignTop);
        row->addWidget(cards->description, 1, Qt::AlignTop);
    } else {
        auto* stack = new QVBoxLayout(cards->box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        stack->addWidget(fields);
        stack->addWidget(cards->description);
    }
    return cards;
}

// Updates the existing cards in place. Without a selected localization every field is passed as
// absent, so texts of the previous one don't stay behind.
bool ListingView::showFields(FieldCards& cards) {
    const std::optional<ListingLocalization> localization = m_model.selectedLocalization();
    // Takes a pointer to the member, so the check for a missing localization is written once for
    // all fields.
    const auto field = [&](std::optional<QString> ListingLocalization::*member) {
        return localization ? (*localization).*member : std::nullopt;
    };
    bool made = false;
    // Uses |= and not ||, which would skip the remaining cards as soon as one reported a change.
    made |= cards.title->showValue(field(&ListingLocalization::name), m_model.pendingName());
    made |= cards.subtitle->showValue(field(&ListingLocalization::subtitle), m_model.pendingSubtitle());
    made |= cards.keywords->showKeywords(localization ? localization->keywordList() : QStringList(),
                                         field(&ListingLocalization::keywords).value_or(QString()));
    made |= cards.promotionalText->showValue(field(&ListingLocalization::promotionalText));
    made |= cards.whatsNew->showValue(field(&ListingLocalization::whatsNew));
    made |= cards.description->showDescription(field(&ListingLocalization::description));
    return made;
}

ListingScreenshotsCard* ListingView::screenshotsCard() {
    auto* card =
        new ListingScreenshotsCard(m_model, loadThumbnail, m_thumbnails, ColorRoles::appearanceOf(this));
    // The card only reports what the user did; selection and preview are handled in this view, so
    // they outlast a card that is replaced.
    connect(card, &ListingScreenshotsCard::thumbnailClicked, this, &ListingView::thumbnailClicked);
    connect(card, &ListingScreenshotsCard::thumbnailActivated, this, &ListingView::thumbnailActivated);
    connect(card, &ListingScreenshotsCard::quickLookRequested, this, &ListingView::openPreview);
    return card;
}

// The selection is shown before a preview is opened, so the rings are already right when the owner
// starts preparing it.
void ListingView::thumbnailClicked(const QString& id, Qt::KeyboardModifiers modifiers, int clickCount) {
    const QStringList order = m_parts->screenshots ? m_parts->screenshots->shownOrder() : QStringList();
    const bool open = clickScreenshot(id, order, modifiers, clickCount);
    refreshSelection();
    if (open) openPreview();
}

void ListingView::thumbnailActivated(const QString& id) {
    // An id that is already selected keeps the whole selection: activating one of three selected
    // screenshots previews all three. Any other id is first selected alone, as with a plain click;
    // the result of that click is ignored because the preview opens in either case.
    if (!m_selection.ids.contains(id)) {
        const QStringList order = m_parts->screenshots ? m_parts->screenshots->shownOrder() : QStringList();
        clickScreenshot(id, order, Qt::NoModifier, 1);
    }
    refreshSelection();
    openPreview();
}

bool ListingView::clickScreenshot(const QString& id, const QStringList& order,
                                  Qt::KeyboardModifiers modifiers, int clickCount) {
    return m_selection.click(id, order, modifiers, clickCount);
}

// Walks the shown sets instead of the selected ids, because a QSet has no order. A screenshot that
// yields no image URL is left out even when it is selected.
QList<ListingScreenshot> ListingView::previewableSelection() const {
    QList<ListingScreenshot> found;
    if (!m_parts->screenshots) return found;
    for (const ListingScreenshotSet& set : m_parts->screenshots->shownSets())
        for (const ListingScreenshot& shot : set.screenshots)
            if (m_selection.ids.contains(shot.id) && shot.imageURL(1, QStringLiteral("png")))
                found.append(shot);
    return found;
}

void ListingView::openPreview() {
    const QList<ListingScreenshot> selected = previewableSelection();
    // An empty selection also covers a missing Screenshots card, so the card can be used below
    // without another check.
    if (selected.isEmpty() || m_preparingPreview) return;
    const ListingScreenshot start = selected.first();
    QList<ListingScreenshot> shown = selected;
    // A single screenshot is widened to its set: with the third of five selected and the second
    // without an image, four are shown, starting at the third. With two or more selected, only
    // those are shown, starting at the first in display order.
    if (selected.size() == 1) {
        for (const ListingScreenshotSet& set : m_parts->screenshots->shownSets()) {
            const bool holds = std::any_of(set.screenshots.begin(), set.screenshots.end(),
                                           [&](const ListingScreenshot& s) { return s.id == start.id; });
            if (!holds) continue;
            shown.clear();
            for (const ListingScreenshot& shot : set.screenshots)
                if (shot.imageURL(1, QStringLiteral("png"))) shown.append(shot);
            // Stops at the first set that holds the id, so screenshots of other sets are never
            // mixed in.
            break;
        }
    }
    Q_EMIT previewRequested(shown, start.id);
}

void ListingView::setPreparingPreview(bool preparing) {
    // Set before the refresh, which reads it to choose between button and spinner. openPreview()
    // reads it too and does nothing while it is true.
    m_preparingPreview = preparing;
    refreshSelection();
}

QPushButton* ListingView::uploadButton() const {
    return m_parts->screenshots ? m_parts->screenshots->uploadButton() : nullptr;
}

QToolButton* ListingView::quickLookButton() const {
    return m_parts->screenshots ? m_parts->screenshots->quickLookButton() : nullptr;
}

void ListingView::refreshSelection() {
    ListingScreenshotsCard* card = m_parts->screenshots;
    if (!card) return;
    card->showSelection(m_selection.ids);
    using QuickLook = ListingScreenshotsCard::QuickLook;
    // An empty selection comes first: with nothing to preview the slot is empty even while a
    // preview is being prepared.
    const QuickLook wanted = previewableSelection().isEmpty() ? QuickLook::none
                             : m_preparingPreview             ? QuickLook::spinner
                                                              : QuickLook::button;
    QToolButton* button = card->setQuickLook(wanted);
    if (!button) return;
    // The button may have just appeared, after the page's Tab order was set, so it is placed
    // behind the widget that precedes it in the layout. The rest of the chain needs no change.
    QList<QWidget*> focusable;
    listingpage::focusOrder(m_page, focusable);
    // Leaves out both -1, when the button isn't found, and 0, when nothing precedes it.
    if (const qsizetype at = focusable.indexOf(button); at > 0)
        QWidget::setTabOrder(focusable[at - 1], button);
}

}  // namespace orv
