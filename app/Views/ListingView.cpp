/*
 * Builds and keeps up to date the page that shows one app's store listing: a header with pickers
 * and buttons, and below it a scrolling column of parts. Data flows one way: a control calls the
 * model, the model's changed signal runs render, and render reads the model again and writes into
 * the widgets. Parts are kept in PageParts and reused when what they show is unchanged; a new
 * appearance discards them all. Widgets belong to their Qt parents, and the structs here hold
 * plain pointers to them, so discarding a widget and clearing its pointer go together.
 */
#include "app/Views/ListingView.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Model/Insights/ListingCheck.h"
#include "Model/Insights/ListingText.h"
#include "app/Models/Listing/ListingProse.h"
#include "app/Models/ScreenshotUploads.h"
#include "app/Views/CircularSpinner.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/ElidedLabel.h"
#include "app/Views/FlowLayout.h"
#include "app/Views/ListingReviewCard.h"
#include "app/Views/ListingUploadBox.h"
#include "app/Views/ReviewCard.h"
#include "app/Views/RoundedPanel.h"
#include "app/Views/ScrollAreaMemory.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/Typography.h"
#include "app/Views/WrappedText.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Sets the alpha outright instead of scaling it: a colour that comes in with alpha 0.1 and is
// given 0.55 leaves with 0.55. The colour is taken by value, so the caller's stays as it was.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// The light colour set here is provisional, because a label has no parent yet and so no appearance
// to ask for. The role is stored as a property, and resolveRoles sets the final colour once the
// label is in the page. A label made without a role is left out of that pass and keeps its
// palette.
QLabel* label(const QString& text, qreal size, QFont::Weight weight = QFont::Normal,
              std::optional<ColorRole> role = std::nullopt, bool selectable = false) {
    auto* l = qsw::plainLabel(text);
    l->setFont(uiFont(size, weight));
    l->setWordWrap(true);
    if (role) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(*role, Appearance::light));
        l->setPalette(palette);
        l->setProperty("orvColorRole", int(*role));
    }
    if (selectable) l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

// A keyword chip: a selectable one-line label whose size is worked out once per keyword and font
// (a selectable label measures through a text document, and a switch gives the chips new keywords).
class KeywordChip : public QLabel {
public:
    explicit KeywordChip(const QString& keyword) {
        setTextFormat(Qt::PlainText);
        setText(keyword);
    }

    QSize sizeHint() const override { return hint(false); }
    QSize minimumSizeHint() const override { return hint(true); }

private:
    // The cache is shared by all chips and keyed by what the chip itself contributes to its size:
    // text, font and its own style sheet. Both hints are computed on a miss, so asking for the
    // minimum after the preferred size costs one lookup.
    QSize hint(bool minimum) const {
        // Polishing applies an inherited style sheet and its font first; otherwise the key and the
        // measured size could come from the font the chip had before.
        ensurePolished();
        static QHash<QString, std::pair<QSize, QSize>> known;
        // The 0x1f control character keeps the three parts apart, so that the end of a keyword
        // cannot run into the font key and match another entry.
        const QString key = text() + QChar(0x1f) + font().key() + QChar(0x1f) + styleSheet();
        auto found = known.constFind(key);
        if (found == known.cend()) {
            // The whole cache goes when a miss finds more than 5000 entries, so it holds 5001 at
            // most. Clearing invalidates iterators, which is why it comes before the insert that
            // gives `found` its new value.
            if (known.size() > 5000) known.clear();
            found = known.insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
        }
        return minimum ? found->second : found->first;
    }
};

// Labels carry their colour role; resolved for the page's appearance after they are placed.
void resolveRoles(QWidget* root) {
    // The root's appearance is asked for once and used for every label below it. Call this after
    // new labels are placed or after a stored role changes, since nothing else turns a role into
    // its final colour.
    const Appearance appearance = ColorRoles::appearanceOf(root);
    for (QLabel* l : root->findChildren<QLabel*>()) {
        const QVariant role = l->property("orvColorRole");
        // A label without the property gives an invalid variant; reading it as 0 would colour it
        // with whichever role has that value.
        if (!role.isValid()) continue;
        const QColor color = ColorRoles::color(ColorRole(role.toInt()), appearance);
        if (l->palette().color(QPalette::WindowText) == color) continue;  // kept labels are already set
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, color);
        l->setPalette(palette);
    }
}

// setFieldValue tells this state from a filled one by the widget's type: this is a QLabel, a text
// is a WrappedText. Keep the two types apart if either changes.
QLabel* notSet() {
    return label(QStringLiteral("Not set"), 13, QFont::Normal, ColorRole::tertiaryLabel);
}

// A listing's own text, selectable, laid out once per width (descriptions run to thousands of
// characters).
WrappedText* prose(const QString& text, qreal size, QFont::Weight weight = QFont::Normal) {
    auto* view = new WrappedText(text);
    view->setFont(uiFont(size, weight));
    view->setSelectable(true, true);
    return view;
}

// An absent value and an empty one look the same to the reader: both give "Not set".
QWidget* fieldValue(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return notSet();
    return prose(*value, 13);
}

// The parts become children of the returned box, which deletes them with itself. An empty list is
// allowed and gives a container to be filled later, as for the description's blocks and the
// screenshot sets.
QWidget* column(int spacing, const QList<QWidget*>& parts) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) layout->addWidget(part);
    return box;
}

// Joins the version and its state, for example "2.1 — " followed by the state's label. A version
// without a version string is listed by its state alone.
QString versionItemTitle(const ListingModel& model, const ListingVersion& version) {
    const QString state = model.versionLabel(version);
    return version.versionString ? *version.versionString + QStringLiteral(" — ") + state : state;
}

// A single ampersand in a button's text marks a shortcut letter and is not drawn, so "A & B" is
// set as "A && B". The accessible name takes the text as it came, without the doubling and without
// the arrow.
void setPill(QToolButton* button, const QString& text) {
    QString shown = text;
    button->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")) + QStringLiteral("  ▾"));
    button->setAccessibleName(text);
}

// Whether a picker's menu already holds the items `key` describes; then only the checked item is
// brought up to date (each checkable item carries its value as data) and the menu is not rebuilt.
bool menuUnchanged(QMenu* menu, const QString& key, const std::function<bool(const QString&)>& checked) {
    // The test for an empty menu covers a key that is itself empty, as with one platform group
    // that has no code: a menu that was never filled also reads back an empty property and would
    // count as up to date.
    if (menu->property("orv.items").toString() != key || menu->actions().isEmpty()) {
        menu->setProperty("orv.items", key);
        return false;
    }
    // A click toggles a checkable action by itself, so the check marks are set from the model's
    // selection here. Separators and the "New…" items are not checkable and are passed over.
    for (QAction* action : menu->actions())
        if (action->isCheckable()) action->setChecked(checked(action->data().toString()));
    return true;
}

// The menu is a child of the button and is refilled in place by the fill methods. The style sheet
// removes the built-in menu indicator because setPill puts an arrow into the text.
QToolButton* picker(const QString& name, const QString& help) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMenu(new QMenu(button));
    button->setToolTip(help);
    button->setFont(uiFont(11));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 7px; padding: 4px 9px;"
                       " background: rgba(128,128,128,0.14); }"
                       " QToolButton::menu-indicator { image: none; width: 0; }"
                       " QToolButton:focus { border: 1px solid palette(highlight); }"));
    return button;
}

// Puts `replacement` in `shown`'s place in its parent's layout and deletes `shown`.
void replaceWidget(QWidget*& shown, QWidget* replacement) {
    // The layout hands back the item that held the old widget, and that item now belongs to the
    // caller, hence the delete. Only the parent's own top layout is searched, so `shown` must sit
    // there directly and not in a nested layout.
    delete shown->parentWidget()->layout()->replaceWidget(shown, replacement, Qt::FindDirectChildrenOnly);
    // The old widget is gone at once, together with its children. Pointers to it or into it must
    // be reset by the caller; `shown` is a reference and is set here.
    delete shown;
    shown = replacement;
}

// Deletes the widgets of `layout` from `index` on.
void dropFrom(QLayout* layout, int index) {
    // Each item is taken out before its widget is deleted, so the layout never holds an item whose
    // widget is gone. Working from the end leaves the positions before `index` untouched, and a
    // layout with `index` items or fewer is left alone.
    while (layout->count() > index) {
        QLayoutItem* item = layout->takeAt(layout->count() - 1);
        delete item->widget();
        delete item;
    }
}

// A field card's value in `shown`: its text, or "Not set"; the text's widget is kept when it stays.
void setFieldValue(QWidget*& shown, const std::optional<QString>& value) {
    // Four cases follow: text over text is set in place, text over "Not set" and "Not set" over
    // text swap the widget, and "Not set" over "Not set" does nothing.
    const bool set = value && !value->isEmpty();
    auto* text = qobject_cast<WrappedText*>(shown);
    if (set && text)
        text->setText(*value);
    else if (set || text)
        replaceWidget(shown, fieldValue(value));
}

// A part leaving the page: out of it at once, deleted once the event that led here is handled.
void discard(QWidget* part) {
    // Losing its parent hides the part and takes it out of the layout now, while the object lives
    // on until control returns to the event loop. That matters when a click inside the part led to
    // its removal. It also keeps the old address in use, so a replacement made meanwhile has
    // another one and differs from the entry in the page's order.
    if (!part) return;
    part->setParent(nullptr);
    part->deleteLater();
}

// The widgets that take the focus with Tab under `root`, in the order its layouts place them.
void focusOrder(QWidget* root, QList<QWidget*>& found) {
    // Nested layouts have no widget of their own, so they are walked by this inner function, while
    // a widget starts a new focusOrder call with its own hidden test. The result is depth first, a
    // widget before its contents.
    const std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* widget = item->widget())
                focusOrder(widget, found);
            else if (QLayout* inner = item->layout())
                walk(inner);
        }
    };
    // isHidden is about this widget's own state, not whether it is on screen. The order therefore
    // also comes out right before the page is first shown, while a status line or badge that was
    // hidden on purpose is left out with its contents.
    if (root->isHidden()) return;
    if (root->focusPolicy() & Qt::TabFocus) found.append(root);
    if (root->layout()) walk(root->layout());
}

}  // namespace

// The page's own widgets and values (named: the parts below keep them).
namespace listingpage {

// One thumbnail: a rounded image of a fixed height, or a placeholder with what keeps the image away
// (rejected, still processing, failed to load; nothing while it loads). A switch shows another
// screenshot in the same thumbnail.
class Thumbnail : public QWidget {
public:
    Thumbnail() { setFocusPolicy(Qt::StrongFocus); }

    // Takes `screenshot`'s id, size, tooltip and name, and its image address at the thumbnail's pixel
    // height (none: no image to load). True when the caller should load the image at `imageKey`.
    bool present(const ListingScreenshot& screenshot, const std::optional<QUrl>& url) {
        // The empty object name marks the first call, when the id alone could already match and
        // the name would stay unset.
        if (id != screenshot.id || objectName().isEmpty()) {
            id = screenshot.id;
            setObjectName(QStringLiteral("listing.thumbnail.") + id);
        }
        // Without usable dimensions the shape is that of an upright phone: 150 × 0.46 gives a
        // width of 69. A screenshot of 2796 by 1290 has the ratio 2.167 and becomes 325 by 150.
        const double ratio =
            screenshot.width && screenshot.height && *screenshot.height > 0 && *screenshot.width > 0
                ? double(*screenshot.width) / double(*screenshot.height)
                : 0.46;
        const QSize size(int(std::lround(150 * ratio)), 150);
        // Setting a fixed size asks the surrounding layout to run again, so it is skipped when the
        // size stays the same. The other setters below are guarded in the same way.
        if (minimumSize() != size || maximumSize() != size) setFixedSize(size);
        QStringList tip;
        if (screenshot.fileName) tip.append(*screenshot.fileName);
        tip.append(screenshot.deliveryErrors);
        const QString joined = qsw::plainToolTip(tip.join(QLatin1Char('\n')));
        if (toolTip() != joined) setToolTip(joined);
        const QString name = screenshot.fileName.value_or(QStringLiteral("Screenshot"));
        if (accessibleName() != name) setAccessibleName(name);
        // A rejected screenshot shows so even when App Store Connect still offers an image.
        const bool rejected = screenshot.deliveryState == QStringLiteral("FAILED");
        // The key is empty for both placeholders, rejected and processing. That is why the test
        // below also compares the phase: going from one to the other changes nothing in the key.
        const QString key = rejected || !url ? QString() : url->toString();
        const Phase phase = rejected ? Phase::rejected : !url ? Phase::processing : Phase::loading;
        // Already loading, loaded or failed at this address; or the same placeholder.
        if (key == imageKey && (!key.isEmpty() || phase == m_phase)) return false;
        // The new key is stored before the caller starts loading, so that imageArrived accepts the
        // matching image. The previous image is dropped here and cannot appear under the new
        // screenshot.
        imageKey = key;
        image = QImage();
        setPhase(phase);
        return !key.isEmpty();
    }
    // The image at `key` arrived (a null image: it could not be loaded).
    void imageArrived(const QString& key, const QImage& arrived) {
        // Thumbnails are reused, so an image asked for earlier can arrive after the thumbnail
        // moved on. With A asked for and B now shown, A's key no longer matches and the call has
        // no effect.
        if (key != imageKey || key.isEmpty()) return;  // another screenshot by now
        image = arrived;
        setPhase(arrived.isNull() ? Phase::failed : Phase::loaded);
    }

    // The screenshot now shown. It changes when the thumbnail is reused, so handlers read it at
    // the time of the click instead of keeping a copy.
    QString id;
    // The address of the image shown or being loaded; empty without one.
    QString imageKey;
    QImage image;
    bool selected = false;
    // Called with the modifiers and 1 for a press or 2 for a double click. Qt sends the press of a
    // double click first, so a double click arrives as 1 and then 2.
    std::function<void(Qt::KeyboardModifiers, int)> clicked;
    // Space on the focused thumbnail: Quick Look.
    std::function<void()> activated;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (m_phase == Phase::loaded) {
            // Filled, in proportion, the overflow cut by the rounded clip.
            painter.setClipPath(path);
            // The image is scaled until it covers the thumbnail on both sides and is then centred.
            // An image of 200 by 300 in a thumbnail of 69 by 150 is scaled by 0.5 to 100 by 150,
            // starts at x = -15.5 and loses 15.5 on the left and on the right.
            const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                                scaled);
            painter.drawImage(target, image);
            // The clip has to end before the border is drawn, or the outer half of the border's
            // stroke would be cut away along the same path.
            painter.setClipping(false);
        } else {
            painter.fillPath(path, ColorRoles::withAlphaScaled(
                                       ColorRoles::color(ColorRole::quaternaryLabel, appearance), 0.35));
            const QString message = phaseMessage();
            if (!message.isEmpty()) {
                painter.setPen(ColorRoles::color(ColorRole::secondaryLabel, appearance));
                painter.setFont(uiFont(11));
                painter.drawText(QRectF(rect()).adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                                 message);
            }
        }
        // The selection wins over the focus ring, so a focused and selected thumbnail shows the
        // thick border. A stroke is centred on its path: 3 wide and inset by 1.5, it ends exactly
        // at the widget's edge.
        if (selected) {
            const QPainterPath inner = [this] {
                QPainterPath p;
                p.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6.5, 6.5);
                return p;
            }();
            painter.setPen(QPen(ColorRoles::color(ColorRole::systemBlue, appearance), 3));
            painter.drawPath(inner);
        } else if (hasFocus()) {
            painter.setPen(QPen(ColorRoles::color(ColorRole::systemBlue, appearance), 1.5));
            painter.drawPath(path);
        } else {
            painter.setPen(QPen(
                ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 0.55), 1));
            painter.drawPath(path);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (clicked) clicked(event->modifiers(), 1);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (clicked) clicked(event->modifiers(), 2);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Other keys, and Space without a handler, go to the base class, which leaves them
        // unaccepted so that they reach the parent widgets.
        if (event->key() == Qt::Key_Space && activated)
            activated();
        else
            QWidget::keyPressEvent(event);
    }

private:
    enum class Phase { rejected, processing, loading, loaded, failed };

    // An empty result means there is nothing to say: a loading thumbnail shows the plain fill and
    // a loaded one its image. The same text is painted and given to screen readers, so both change
    // together.
    QString phaseMessage() const {
        switch (m_phase) {
            case Phase::rejected:
                return QStringLiteral("Rejected by Apple");
            case Phase::processing:
                return QStringLiteral("Processing");
            case Phase::failed:
                return QStringLiteral("Couldn’t load");
            case Phase::loading:
            case Phase::loaded:
                break;
        }
        return {};
    }
    void setPhase(Phase phase) {
        m_phase = phase;
        // Screen readers hear what the placeholder says.
        const QString message = phaseMessage();
        if (accessibleDescription() != message) setAccessibleDescription(message);
        // Repaints even when the phase is the same as before, because the image may have been
        // replaced.
        update();
    }

    Phase m_phase = Phase::loading;
};

// What the review card shows; the page keeps the card while this stays the same.
struct ReviewCardState {
    // The whole struct is compared, so whatever influences the review card has to have a field
    // here. Something the card shows but this lacks would stay stale until another field changes.
    QList<Insight> findings;
    QSet<QString> ignored;
    bool showsIgnored = false;
    ListingReviewModel::AIState ai;
    std::optional<QString> versionTitle;
    std::optional<QString> newerVersion;
    bool outdated = false;
    bool handlesFix = false;
    // "Try Again" under a failed AI check follows it.
    bool canReview = false;
    bool operator==(const ReviewCardState&) const = default;
};

ReviewCardState reviewCardState(const ListingModel& model) {
    const ListingReviewModel& review = model.review();
    const std::optional<ListingVersion> newer = model.newerVersionForReview();
    // The values are matched to the fields by position. The two optional titles and the booleans
    // at the end have the same types as their neighbours, so a swapped pair would compile; keep
    // this list and the struct in the same order.
    return {review.findings(),
            review.ignored(),
            review.showsIgnored(),
            review.aiState(),
            review.versionTitle(),
            newer ? newer->versionString : std::nullopt,
            model.reviewedVersionIsOutdated(),
            model.handlesFix(),
            model.canReview()};
}

}  // namespace listingpage

using listingpage::ReviewCardState;
using listingpage::reviewCardState;
using listingpage::Thumbnail;

// The field cards' widgets; a switch sets their texts in place.
struct ListingView::FieldCards {
    // The value widget is swapped between a label and a text, while the badge and the line with
    // the previous value are made once and are shown or hidden.
    struct AppInfo {
        QLabel* badge = nullptr;
        QWidget* value = nullptr;
        QLabel* previous = nullptr;
    };
    // The arrangement these cards were built for. renderPage compares it with the present width
    // and builds the cards anew when they differ.
    bool wide = false;
    QWidget* box = nullptr;
    AppInfo title, subtitle;
    // "Not set", or the chips over their count.
    QWidget* keywords = nullptr;
    // Set exactly while the keyword card shows chips, together with the count below. Both live
    // inside `keywords`, so they must be nulled when that widget is replaced by "Not set".
    QWidget* chips = nullptr;
    QLabel* keywordCount = nullptr;
    QWidget* promotionalText = nullptr;
    QWidget* whatsNew = nullptr;
    // "Not set", or a column of the description's blocks.
    QWidget* description = nullptr;
};

// The Screenshots card's widgets: a status line (fetching, failed, no sets) or one row per set; a
// switch shows the new sets in the rows and thumbnails it has.
struct ListingView::ScreenshotsCard {
    enum class Status { none, fetching, failed, notSet, usesPrimary };
    struct Row {
        QWidget* row = nullptr;
        QLabel* title = nullptr;
        QWidget* strip = nullptr;
        QList<Thumbnail*> thumbnails;
    };
    // The card as placed in the page; discarding it takes the other widgets along.
    QWidget* panel = nullptr;
    // The status line: a spinner while fetching, the message, "Try Again" after a failure.
    QWidget* status = nullptr;
    CircularSpinner* spinner = nullptr;
    QLabel* message = nullptr;
    QPushButton* tryAgain = nullptr;
    // The status whose spinner and button are set up now. It is compared with the next status so
    // that the visibility and Tab order change only on a real change.
    Status shows = Status::none;
    QWidget* sets = nullptr;
    QList<Row> rows;
    // What the rows show, and at which scale their images were asked for.
    QList<ListingScreenshotSet> shown;
    qreal scale = 0;
    QPushButton* upload = nullptr;
    enum class QuickLook { unknown, none, spinner, button };
    // Starts as unknown, which equals none of the wanted states, so the first refreshSelection
    // always sets the slot up.
    QuickLook quickLook = QuickLook::unknown;
};

// The page's parts, in the order they are laid out; each is kept while what it shows stays the same.
struct ListingView::PageParts {
    // Empty until the first render. An empty optional differs from both true and false, so the
    // first pass also goes through the branch that sets the page's background.
    std::optional<bool> dark;
    QVBoxLayout* layout = nullptr;
    // The parts placed by the last render. It serves to find out whether the layout has to change
    // and, on a new appearance, to discard everything that was placed.
    QList<QWidget*> order;
    QPointer<QWidget> uploadBox;
    // Kept for comparing identity only; the upload is reached through the model instead.
    const ScreenshotUploadModel* uploadBoxFor = nullptr;
    QPointer<QWidget> needsKeyBox;
    QPointer<QWidget> reviewCard;
    std::optional<ReviewCardState> reviewCardShows;
    QPointer<QWidget> statusSlot;
    // The value 0 stands for refreshing, 1 for a failure and 2 for an empty listing; -1 means
    // there is no slot.
    int statusSlotShows = -1;
    std::unique_ptr<FieldCards> fields;
    std::unique_ptr<ScreenshotsCard> screenshots;
    // A part was made or changed its widgets: the Tab order follows the layout again.
    bool focusOrderChanged = false;
};

QColor ListingView::pageBackground(bool dark) {
    return dark ? QColor(24, 26, 29) : QColor(245, 247, 249);
}

QColor ListingView::cardBackground(bool dark) {
    return ColorRoles::cardBackground(dark ? Appearance::dark : Appearance::light);
}

// Builds the fixed frame only: header, separator line and scroll area. The scroll area's contents
// come from renderPage, so the first render has to wait until all the widgets above it exist.
ListingView::ListingView(ListingModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_parts(std::make_unique<PageParts>()) {
    setObjectName(QStringLiteral("listingView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("listing.header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 14, 20, 14);
    headerRow->setSpacing(12);
    m_iconLabel = new QLabel;
    m_iconLabel->setFixedSize(34, 34);
    m_iconLabel->setScaledContents(true);
    headerRow->addWidget(m_iconLabel);

    // Name and status cut with an ellipsis when the header is narrow.
    m_nameLabel = new ElidedLabel({}, ColorRoles::dynamic(ColorRole::label));
    m_nameLabel->setFont(uiFont(15, QFont::DemiBold));
    m_nameLabel->setMinimumWidth(60);  // the name gives way to the pickers
    m_spinner = new CircularSpinner(9, 1.2, ColorRoles::color(ColorRole::secondaryLabel, Appearance::light));
    m_statusLabel = new ElidedLabel({}, ColorRoles::dynamic(ColorRole::secondaryLabel));
    m_statusLabel->setFont(uiFont(11));
    m_statusLabel->setMinimumWidth(60);
    m_statusLabel->setObjectName(QStringLiteral("listing.status"));
    m_refreshButton = new QToolButton;
    m_refreshButton->setObjectName(QStringLiteral("listing.refresh"));
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setIcon(SymbolIcons::icon(QStringLiteral("arrow.clockwise")));
    m_refreshButton->setIconSize(QSize(12, 12));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    m_refreshButton->setToolTip(QStringLiteral("Check App Store Connect for changes"));
    m_refreshButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { m_model.refresh(); });
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    statusRow->addWidget(m_spinner);
    statusRow->addWidget(m_statusLabel);
    statusRow->addWidget(m_refreshButton);
    statusRow->addStretch();
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(2);
    nameColumn->addWidget(m_nameLabel);
    nameColumn->addLayout(statusRow);
    headerRow->addLayout(nameColumn, 1);
    headerRow->addSpacing(12);

    m_platformPicker =
        picker(QStringLiteral("listing.platform"), QStringLiteral("Choose which platform’s listing to read"));
    m_versionPicker =
        picker(QStringLiteral("listing.version"), QStringLiteral("Choose which version’s listing to read"));
    m_localePicker =
        picker(QStringLiteral("listing.locale"), QStringLiteral("Choose which localization to read"));
    auto* pickerGroup = new QWidget;
    pickerGroup->setObjectName(QStringLiteral("listing.pickers"));
    m_pickers = new QGridLayout(pickerGroup);
    m_pickers->setContentsMargins(0, 0, 0, 0);
    m_pickers->setHorizontalSpacing(8);
    m_pickers->setVerticalSpacing(6);
    m_pickers->addWidget(m_platformPicker, 0, 0);
    m_pickers->addWidget(m_versionPicker, 0, 1);
    m_pickers->addWidget(m_localePicker, 0, 2);
    headerRow->addWidget(pickerGroup);

    m_editButton = new QPushButton(QStringLiteral("Edit…"));
    m_editButton->setObjectName(QStringLiteral("listing.edit"));
    connect(m_editButton, &QPushButton::clicked, this, [this] { m_model.edit(); });
    m_reviewButton = new QPushButton(QStringLiteral("Review Listing"));
    m_reviewButton->setObjectName(QStringLiteral("listing.review"));
    m_reviewButton->setToolTip(QStringLiteral("Check this version’s listing for problems"));
    connect(m_reviewButton, &QPushButton::clicked, this, [this] { m_model.startReview(); });
    headerRow->addWidget(m_editButton);
    headerRow->addWidget(m_reviewButton);
    root->addWidget(header);

    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setObjectName(QStringLiteral("listing.separator"));
    root->addWidget(line);

    // A resizable widget in the scroll area follows the viewport's width, so the page wraps its
    // texts instead of scrolling sideways where it can.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("listing.scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_scroll, 1);

    connect(&m_model, &ListingModel::changed, this, &ListingView::render);
    render();
}

// Defaulted here and not in the class because the structs held by unique pointers are defined in
// this file, and deleting them needs their complete types.
ListingView::~ListingView() = default;

bool ListingView::isDark() const {
    return ColorRoles::appearanceOf(this) == Appearance::dark;
}

// Takes effect once; later calls return without looking at their table. The follower has to be in
// place before render runs, because render gives it its key.
void ListingView::rememberScrollPositions(ScrollPositionTable& table) {
    if (m_scrollMemory) return;
    m_scrollMemory = new ScrollPositionFollower(m_scroll, table);
    render();
}

void ListingView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Render sets palettes on widgets below this one and not on the view itself, so handling this
    // event does not lead to another one here.
    if (event->type() == QEvent::PaletteChange) render();
}

// Decides from the size hints whether the three pickers fit in one row beside the rest of the
// header, and otherwise puts the platform picker above the other two. The result depends on widths
// and visibility but not on the present arrangement, so it does not flip back and forth.
void ListingView::arrangePickers() {
    // The name column gives way first, down to this width.
    constexpr int nameMinimum = 120;
    // Asks whether the widget would be visible inside its parent, which also works before the
    // window is shown. A hidden widget counts as 0 and so do the gaps that belong to it.
    const auto shown = [](QWidget* w) {
        return w->isVisibleTo(w->parentWidget()) ? w->sizeHint().width() : 0;
    };
    const int row = shown(m_platformPicker) + (shown(m_platformPicker) ? 8 : 0) + shown(m_versionPicker) + 8 +
                    shown(m_localePicker);
    // The width the rest needs: margins, icon, name, gaps and buttons. With pickers of 90, 80 and
    // 110 the row takes 296; without icon and edit button and with a review button of 110 the rest
    // takes 306. Together that is 602, so a view 600 wide stacks them. Without a platform picker
    // there is nothing to stack.
    const int fixed = 20 + 20 + (shown(m_iconLabel) ? shown(m_iconLabel) + 12 : 0) + nameMinimum + 12 + 12 +
                      (shown(m_editButton) ? shown(m_editButton) + 12 : 0) + shown(m_reviewButton) + 12;
    const bool stacked = shown(m_platformPicker) > 0 && fixed + row > width();
    // The group may always narrow to its stacked form, so the tab can shrink into it.
    m_pickers->parentWidget()->setMinimumWidth(
        std::max(shown(m_platformPicker), shown(m_versionPicker) + 8 + shown(m_localePicker)));
    // Also leaves when the arrangement is unchanged, since this runs on each resize and each
    // header render. Moving widgets in the grid would start a new layout pass every time.
    if (stacked == m_pickersStacked && m_pickers->count() == 3) return;
    m_pickersStacked = stacked;
    // Removing a widget from the grid does not delete it or change its parent, so the pickers keep
    // their menus and state while they move.
    m_pickers->removeWidget(m_platformPicker);
    m_pickers->removeWidget(m_versionPicker);
    m_pickers->removeWidget(m_localePicker);
    if (stacked) {
        m_pickers->addWidget(m_platformPicker, 0, 0, 1, 2, Qt::AlignLeft);
        m_pickers->addWidget(m_versionPicker, 1, 0);
        m_pickers->addWidget(m_localePicker, 1, 1);
    } else {
        m_pickers->addWidget(m_platformPicker, 0, 0);
        m_pickers->addWidget(m_versionPicker, 0, 1);
        m_pickers->addWidget(m_localePicker, 0, 2);
    }
}

void ListingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangePickers();
    // A resize matters to the page only when it crosses the two-column width; within one
    // arrangement the layouts do the work.
    const bool wide = width() >= twoColumnWidth;
    if (m_renderedWidth < 0 || wide != (m_renderedWidth >= twoColumnWidth)) renderPage();
}

// Runs on every change of the model and must stay cheap when little changed, which is why the
// helpers compare before they set. The header comes first and the scroll key last, when the page
// already has its new contents.
void ListingView::render() {
    renderHeader();
    renderPage();
    if (m_scrollMemory) {
        ScrollPositionKeeper::Trigger trigger;
        // The key names the app alone, so choosing another version or locale of the same app keeps
        // the key, while another app gets its own. Without an app the trigger keeps its default
        // key.
        if (m_model.app()) trigger.key = QStringLiteral("listing|") + m_model.app()->id;
        m_scrollMemory->setTrigger(trigger);
    }
}

// Fills the header from the model. Texts, icons and visibility are set first and the pickers
// arranged last, because arrangePickers measures the widgets as they are then.
void ListingView::renderHeader() {
    const std::optional<TrackedApp>& app = m_model.app();
    // The icon callback is optional. Without it, without an app or with a null image the label is
    // hidden and takes no room in the header.
    QImage image = app && icon ? icon(app->id) : QImage();
    m_iconLabel->setVisible(!image.isNull());
    if (!image.isNull()) m_iconLabel->setPixmap(QPixmap::fromImage(image));
    m_nameLabel->setText(app ? app->name : QString());

    // A refresh shows here only when there are texts on the page. During the first read the page
    // itself has a line with a spinner, and a second one here would say the same.
    const bool refreshing = m_model.isRefreshing() && m_model.hasTexts();
    m_spinner->setVisible(refreshing);
    m_statusLabel->setText(refreshing ? QStringLiteral("Refreshing…") : m_model.versionSummary());
    m_refreshButton->setVisible(!refreshing && m_model.snapshot() && !m_model.needsListingKey() &&
                                !m_model.isDemo());

    const QList<ListingSnapshot::VersionGroup> groups = m_model.versionGroups();
    // A choice needs at least two groups; with one platform the picker would offer nothing else.
    m_platformPicker->setVisible(groups.size() >= 2);
    const AppStorePlatform::Presentation platform = m_model.selectedPlatformPresentation();
    setPill(m_platformPicker, platform.displayName);
    m_platformPicker->setIcon(
        SymbolIcons::tintedIcon(platform.symbolName, 14, ColorRoles::color(ColorRole::label, this)));
    fillPlatformMenu();

    const std::optional<ListingVersion> version = m_model.selectedVersion();
    setPill(m_versionPicker,
            version && version->versionString ? *version->versionString : QStringLiteral("Version"));
    m_versionPicker->setEnabled(!m_model.platformVersions().isEmpty());
    fillVersionMenu();

    const std::optional<QString>& locale = m_model.selectedLocale();
    setPill(m_localePicker, locale ? ListingCheck::languageName(*locale) : QStringLiteral("Locale"));
    m_localePicker->setEnabled(!m_model.localeOptions().isEmpty());
    fillLocaleMenu();

    // Visibility and enabling answer different questions: the button is there for a version that
    // can be edited, and it is greyed, with the model's explanation as its tooltip, while editing
    // is not possible now.
    m_editButton->setVisible(version && !m_model.isDemo() && m_model.isEditableVersion(*version));
    m_editButton->setEnabled(m_model.canEdit());
    m_editButton->setToolTip(m_model.editHelp());
    m_reviewButton->setEnabled(m_model.canReview());

    const bool dark = isDark();
    if (QWidget* line = findChild<QWidget*>(QStringLiteral("listing.separator"))) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, ColorRoles::color(ColorRole::separator,
                                                             dark ? Appearance::dark : Appearance::light));
        line->setPalette(palette);
    }
    // Labels in the whole view are covered here. Parts that renderPage makes afterwards are not
    // there yet, so it resolves the page's labels once more.
    resolveRoles(this);
    arrangePickers();
}

void ListingView::fillPlatformMenu() {
    QMenu* menu = m_platformPicker->menu();
    const QList<ListingSnapshot::VersionGroup> groups = m_model.versionGroups();
    // A group without a platform is represented by an empty code. That code is stored in the
    // action and given to selectPlatform, while the menu shows "Unknown platform" for it.
    QStringList codes;
    for (const ListingSnapshot::VersionGroup& group : groups)
        codes.append(group.platform.value_or(QString()));
    const auto checked = [this](const QString& code) { return m_model.selectedPlatform() == code; };
    if (menuUnchanged(menu, codes.join(QChar(0x1f)), checked)) return;
    menu->clear();
    for (const QString& code : codes) {
        const AppStorePlatform::Presentation shown =
            AppStorePlatform::presentation(code.isEmpty() ? QStringLiteral("Unknown platform") : code);
        QAction* action =
            menu->addAction(SymbolIcons::icon(shown.symbolName),
                            QString(shown.displayName).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        action->setData(code);
        action->setChecked(checked(code));
        // The code is captured by value, because the loop's variable is gone by the time the user
        // picks an item.
        connect(action, &QAction::triggered, this, [this, code] { m_model.selectPlatform(code); });
    }
}

void ListingView::fillVersionMenu() {
    QMenu* menu = m_versionPicker->menu();
    const std::optional<QString> blocked = m_model.newVersionBlockedReason();
    // The item needs both a handler and no reason against it. A reason takes the place of the
    // usual help text, so a greyed item tells why.
    const bool addEnabled = m_model.handlesNewVersion() && !blocked;
    const QString addHelp = blocked.value_or(QStringLiteral("Add the next version in App Store Connect"));
    const QList<ListingVersion> versions = m_model.platformVersions();
    // The key holds everything the menu displays: whether the first item is enabled, its help
    // text, and each version's id and title. A version that changes its state changes its title
    // and so has the menu built again.
    QStringList items{addEnabled ? QStringLiteral("1") : QStringLiteral("0"), addHelp};
    for (const ListingVersion& version : versions) items << version.id << versionItemTitle(m_model, version);
    const auto checked = [this](const QString& id) { return m_model.selectedVersionID() == id; };
    if (menuUnchanged(menu, items.join(QChar(0x1f)), checked)) return;
    menu->clear();
    QAction* add = menu->addAction(QStringLiteral("New Version…"));
    add->setEnabled(addEnabled);
    add->setToolTip(qsw::plainToolTip(addHelp));
    connect(add, &QAction::triggered, this, [this] { m_model.newVersion(); });
    menu->addSeparator();
    for (const ListingVersion& version : versions) {
        QAction* action = menu->addAction(versionItemTitle(m_model, version));
        action->setCheckable(true);
        const QString id = version.id;
        action->setData(id);
        action->setChecked(checked(id));
        connect(action, &QAction::triggered, this, [this, id] { m_model.selectVersion(id); });
    }
    // Menus do not show the tooltips of their actions by default; without this the reason for a
    // greyed item could not be read.
    menu->setToolTipsVisible(true);
}

void ListingView::fillLocaleMenu() {
    QMenu* menu = m_localePicker->menu();
    const std::optional<QString> blocked = m_model.newLanguageBlockedReason();
    const bool addEnabled = m_model.handlesNewLanguage() && !blocked;
    const QString addHelp =
        blocked.value_or(QStringLiteral("Add a language to this version in App Store Connect"));
    const QStringList codes = m_model.localeOptions();
    const QStringList items =
        QStringList{addEnabled ? QStringLiteral("1") : QStringLiteral("0"), addHelp} + codes;
    // Codes are compared without regard to case, so a selected "en-us" still checks the item
    // "en-US". Without a selection no item is checked.
    const auto checked = [this](const QString& code) {
        return m_model.selectedLocale() && m_model.selectedLocale()->compare(code, Qt::CaseInsensitive) == 0;
    };
    if (menuUnchanged(menu, items.join(QChar(0x1f)), checked)) return;
    menu->clear();
    QAction* add = menu->addAction(QStringLiteral("New Language…"));
    add->setEnabled(addEnabled);
    add->setToolTip(qsw::plainToolTip(addHelp));
    connect(add, &QAction::triggered, this, [this] { m_model.newLanguage(); });
    menu->addSeparator();
    for (const QString& code : codes) {
        QAction* action = menu->addAction(ListingCheck::languageName(code));
        action->setCheckable(true);
        action->setData(code);
        action->setChecked(checked(code));
        connect(action, &QAction::triggered, this, [this, code] { m_model.setSelectedLocale(code); });
    }
    menu->setToolTipsVisible(true);
}

// Works in steps whose order matters: make the page once, discard everything on a new appearance,
// collect the wanted parts in order, drop the others, place the wanted ones, and then set colours,
// Tab order and scroll position. Colours and Tab order need the parts in place. Model calls that
// may change the page come last.
void ListingView::renderPage() {
    m_renderedWidth = width();
    PageParts& parts = *m_parts;
    if (!m_page) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("listing.page"));
        page->setAutoFillBackground(true);
        auto* outer = new QHBoxLayout(page);
        outer->setContentsMargins(20, 18, 20, 40);
        auto* content = new QWidget;
        // The contents stop growing at 1000 and the stretch beside them takes the remaining width,
        // which keeps long lines readable on wide windows.
        content->setMaximumWidth(1000);
        parts.layout = new QVBoxLayout(content);
        parts.layout->setContentsMargins(0, 0, 0, 0);
        parts.layout->setSpacing(16);
        outer->addWidget(content, 1);
        outer->addStretch(0);
        m_scroll->setWidget(page);
        m_page = page;
    }
    // A new appearance: every part is made again in its colours.
    const bool dark = isDark();
    if (parts.dark != dark) {
        parts.dark = dark;
        QPalette palette = m_page->palette();
        palette.setColor(QPalette::Window, pageBackground(dark));
        m_page->setPalette(palette);
        // The order still lists the parts of the last render, and that is every part that was
        // placed. They have to be discarded before the struct is reset, since the reset forgets
        // the pointers without deleting the widgets.
        for (QWidget* part : std::as_const(parts.order)) discard(part);
        // The layout belongs to the page, which stays, so its pointer is carried across the reset.
        // The new dark value is set again for the same reason: otherwise the next render would
        // start over.
        QVBoxLayout* layout = parts.layout;
        parts = PageParts();
        parts.dark = dark;
        parts.layout = layout;
        // The slot lies inside the discarded screenshots card. screenshotsCard sets it again if a
        // new card is made.
        m_quickLookSlot = nullptr;
    }

    QList<QWidget*> wanted;
    const std::shared_ptr<ScreenshotUploadModel> upload = m_model.registeredUpload();
    // The box is bound to one upload, so another upload object gets a new box even when a box is
    // already there.
    if (upload && (!parts.uploadBox || parts.uploadBoxFor != upload.get())) {
        discard(parts.uploadBox);
        auto* box = new ListingUploadBox(upload);
        box->showDetails = [this] { m_model.showUploadDetails(); };
        // The upload is looked up when the box is dismissed and not captured when it is made, so
        // that whatever is registered at that moment is finished. With nothing registered the call
        // does nothing.
        box->dismiss = [this] {
            if (const auto registered = m_model.registeredUpload(); registered && m_model.uploads())
                m_model.uploads()->finish(*registered);
        };
        parts.uploadBox = box;
        parts.uploadBoxFor = upload.get();
    }
    if (upload) wanted.append(parts.uploadBox);
    if (m_model.needsListingKey()) {
        if (!parts.needsKeyBox) parts.needsKeyBox = needsKeyBox();
        wanted.append(parts.needsKeyBox);
    }
    if (m_model.review().versionID()) {
        // The state is taken before the card is built and stored with it. A card that stays equal
        // is kept, and with it the keyboard focus inside it.
        ReviewCardState shows = reviewCardState(m_model);
        if (!parts.reviewCard || parts.reviewCardShows != shows) {
            discard(parts.reviewCard);
            parts.reviewCard = reviewCard();
            parts.reviewCardShows = std::move(shows);
        }
        wanted.append(parts.reviewCard);
    }
    const bool wide = width() >= twoColumnWidth;
    if (m_model.hasTexts()) {
        // A switch sets the field cards' texts; only another width arranges them anew.
        if (parts.fields && parts.fields->wide != wide) {
            discard(parts.fields->box);
            parts.fields.reset();
        }
        if (!parts.fields) parts.fields = fieldCards();
        // Called on every render, also for cards that were kept: this is where a switch of version
        // or locale reaches the texts.
        showFields(*parts.fields);
        wanted.append(parts.fields->box);
        // Without a key or in the demo the card is not wanted, and the clean-up below then removes
        // one that is left from before.
        if (!m_model.isDemo() && !m_model.needsListingKey()) {
            if (!parts.screenshots) parts.screenshots = screenshotsCard();
            showScreenshots(*parts.screenshots);
            wanted.append(parts.screenshots->panel);
        }
    } else if (!m_model.needsListingKey()) {
        // Refreshing is asked first, so pressing "Try Again" after a failure turns the slot into
        // the spinner even if the failure is still recorded. statusSlot tests the same conditions
        // and has to stay in step with this line.
        const int shows = m_model.isRefreshing() ? 0 : m_model.failure() ? 1 : 2;
        if (!parts.statusSlot || parts.statusSlotShows != shows) {
            discard(parts.statusSlot);
            parts.statusSlot = statusSlot();
            parts.statusSlotShows = shows;
        }
        wanted.append(parts.statusSlot);
    }
    // Parts no longer shown go.
    const auto drop = [&wanted](QPointer<QWidget>& part) {
        if (!part || wanted.contains(part.data())) return false;
        discard(part);
        part = nullptr;
        return true;
    };
    drop(parts.uploadBox);
    drop(parts.needsKeyBox);
    if (drop(parts.reviewCard)) parts.reviewCardShows.reset();
    if (drop(parts.statusSlot)) parts.statusSlotShows = -1;
    if (parts.fields && !wanted.contains(parts.fields->box)) {
        discard(parts.fields->box);
        parts.fields.reset();
    }
    if (parts.screenshots && !wanted.contains(parts.screenshots->panel)) {
        discard(parts.screenshots->panel);
        parts.screenshots.reset();
        m_quickLookSlot = nullptr;
    }
    if (!parts.screenshots) {
        // Without the card no screenshot is on the page, so the preview must not find any through
        // these lists.
        m_shownSets.clear();
        m_shownOrder.clear();
    }
    // The parts in their order; the layout changes only when the parts shown do.
    if (wanted != parts.order) {
        while (QLayoutItem* item = parts.layout->takeAt(0)) delete item;
        // Removing the layout items leaves the widgets alone; parts that stay are put into their
        // new place and new ones become children of the page's content. The stretch at the end
        // keeps short pages at the top.
        for (QWidget* part : std::as_const(wanted)) parts.layout->addWidget(part);
        parts.layout->addStretch();
        parts.order = wanted;
        parts.focusOrderChanged = true;
    }
    // The second pass of this render: it colours the parts made above and labels whose role was
    // changed by showScreenshots.
    resolveRoles(m_page);
    if (parts.focusOrderChanged) {
        parts.focusOrderChanged = false;
        QList<QWidget*> focusable;
        focusOrder(m_page, focusable);
        // Qt takes the Tab order as pairs, so A, B and C are linked as A to B and then B to C. The
        // pairs have to be set from front to back for the chain to hold.
        for (qsizetype i = 1; i < focusable.size(); ++i) QWidget::setTabOrder(focusable[i - 1], focusable[i]);
    }
    // A new upload of the same app brings its box into view; switching apps does not scroll.
    const std::optional<QString> appID = m_model.app() ? std::optional(m_model.app()->id) : std::nullopt;
    if (upload && upload.get() != m_shownUpload && appID == m_shownUploadApp)
        m_scroll->verticalScrollBar()->setValue(0);
    // Stored after the comparison on every render, also with no upload or no app. An upload that
    // starts while the same app is shown then counts as new, while one met by switching apps
    // differs in the app id as well.
    m_shownUpload = upload.get();
    m_shownUploadApp = appID;

    if (m_screenshotsTaskID != m_model.screenshotsTaskID()) {
        // The id is stored before the call because loading can report a change at once and lead
        // back here. The inner render then finds the id up to date and does not start the same
        // load again.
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

// The content goes directly into the panel's own layout, and replaceWidget relies on that to swap
// a card's value later. The panel takes over both the content and the trailing widget.
QWidget* ListingView::card(const QString& title, bool edited, QWidget* content, QWidget* trailing,
                           QLabel** badge) {
    auto* panel = new RoundedPanel(
        12, [](Appearance a) { return cardBackground(a == Appearance::dark); },
        [](Appearance a) { return withAlpha(ColorRoles::color(ColorRole::separator, a), 0.55); });
    panel->setObjectName(QStringLiteral("listing.card.") + title);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    QLabel* heading = label(title, 13, QFont::Bold);
    heading->setWordWrap(false);
    headerRow->addWidget(heading);
    // A caller that asks for the badge gets one even when nothing is edited: it is made hidden and
    // can be shown later without building the card again.
    if (edited || badge) {
        auto* made = label(QStringLiteral("Edited"), 11, QFont::DemiBold);
        made->setWordWrap(false);
        made->setToolTip(
            QStringLiteral("Changed in App Store Connect. Goes live with your next app update."));
        // The badge's colours are fixed when it is made. That is enough because a new appearance
        // discards every card.
        const bool dark = isDark();
        const QColor text = dark ? QColor::fromRgbF(1.0f, 0.8f, 0.25f) : QColor::fromRgbF(0.55f, 0.4f, 0.0f);
        made->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255,204,0,0.22);"
                                           " border-radius: 5px; padding: 2px 6px; }")
                                .arg(text.name()));
        made->setVisible(edited);
        headerRow->addWidget(made);
        if (badge) *badge = made;
    }
    headerRow->addStretch();
    if (trailing) headerRow->addWidget(trailing);
    layout->addLayout(headerRow);
    layout->addWidget(content);
    return panel;
}

// Builds the cards empty, each with "Not set" as its value, for the width the view has now.
// showFields must run afterwards to put in the texts; it also serves cards that were kept.
std::unique_ptr<ListingView::FieldCards> ListingView::fieldCards() {
    auto cards = std::make_unique<FieldCards>();
    cards->wide = width() >= twoColumnWidth;
    const auto appInfoCard = [&](const QString& title, FieldCards::AppInfo& parts) {
        // Value and previous text share a column, so the value can be swapped without moving the
        // line below it.
        parts.value = notSet();
        parts.previous = label({}, 12, QFont::Normal, std::nullopt, true);
        // Rich text lets the line have a grey lead-in before the old value. The old value
        // therefore has to be escaped when it is put in.
        parts.previous->setTextFormat(Qt::RichText);
        parts.previous->setObjectName(QStringLiteral("listing.previous"));
        parts.previous->setVisible(false);
        return card(title, false, column(12, {parts.value, parts.previous}), nullptr, &parts.badge);
    };
    const auto valueCard = [&](const QString& title, QWidget*& value) {
        // The value is the card's content itself, and the reference keeps pointing at whichever
        // widget takes its place.
        value = notSet();
        return card(title, false, value);
    };
    QList<QWidget*> left;
    left.append(appInfoCard(QStringLiteral("Title"), cards->title));
    left.append(appInfoCard(QStringLiteral("Subtitle"), cards->subtitle));
    left.append(valueCard(QStringLiteral("Keywords"), cards->keywords));
    left.append(valueCard(QStringLiteral("Promotional Text"), cards->promotionalText));
    left.append(valueCard(QStringLiteral("What’s New"), cards->whatsNew));
    QWidget* descriptionCard = valueCard(QStringLiteral("Description"), cards->description);
    QWidget* fields = column(16, left);

    cards->box = new QWidget;
    cards->box->setObjectName(QStringLiteral("listing.fields"));
    if (cards->wide) {
        auto* row = new QHBoxLayout(cards->box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The short fields keep 330 and the description takes the rest. Both are aligned to the
        // top, so the shorter side is not stretched to the height of the longer.
        fields->setFixedWidth(330);
        row->addWidget(fields, 0, Qt::AlignTop);
        row->addWidget(descriptionCard, 1, Qt::AlignTop);
    } else {
        auto* stack = new QVBoxLayout(cards->box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        stack->addWidget(fields);
        stack->addWidget(descriptionCard);
    }
    return cards;
}

// Brings each card to the selected localization and touches only what differs. `made` records
// whether a widget was made or swapped; changed texts alone leave the Tab order as it is.
void ListingView::showFields(FieldCards& cards) {
    bool made = false;
    const auto replace = [&made](QWidget*& shown, QWidget* replacement) {
        replaceWidget(shown, replacement);
        made = true;
    };
    const auto setValue = [&made](QWidget*& shown, const std::optional<QString>& value) {
        // The pointer before the call is compared with the one after it, which is how a swap
        // between text and "Not set" is noticed.
        QWidget* before = shown;
        setFieldValue(shown, value);
        made = made || shown != before;
    };
    const std::optional<ListingLocalization> localization = m_model.selectedLocalization();
    // Without a selected localization every field counts as absent, so all the cards fall back to
    // "Not set" instead of keeping the last texts.
    const auto field = [&](std::optional<QString> ListingLocalization::*member) {
        return localization ? (*localization).*member : std::nullopt;
    };
    const auto appInfo = [&](FieldCards::AppInfo& parts, const QString& title,
                             const std::optional<QString>& live, const std::optional<QString>& pending) {
        // A pending value wins over the live one. With "Foo" live and "Bar" pending the card shows
        // "Bar", the badge and "Previous title: Foo". An empty pending value still counts as
        // pending: the card then shows "Not set" with the badge.
        setValue(parts.value, pending ? pending : live);
        parts.badge->setVisible(pending.has_value());
        if (pending) {
            const bool liveSet = live && !live->isEmpty();
            const QString before = liveSet ? live->toHtmlEscaped() : QStringLiteral("Not set");
            const QString secondary = ColorRoles::color(ColorRole::secondaryLabel, this).name();
            // The three values go in with one call, which replaces the markers in a single pass.
            // Put in one after another, a live title that contains "%1" would have its own text
            // replaced.
            const QString text = QStringLiteral("<span style='color:%3'>Previous %1: </span>%2")
                                     .arg(title.toLower(), before, secondary);
            if (parts.previous->text() != text) parts.previous->setText(text);
        }
        parts.previous->setVisible(pending.has_value());
    };
    appInfo(cards.title, QStringLiteral("Title"), field(&ListingLocalization::name), m_model.pendingName());
    appInfo(cards.subtitle, QStringLiteral("Subtitle"), field(&ListingLocalization::subtitle),
            m_model.pendingSubtitle());

    const QStringList keywords = localization ? localization->keywordList() : QStringList();
    if (keywords.isEmpty()) {
        if (cards.chips) {
            replace(cards.keywords, notSet());
            // Both widgets were inside the one just replaced and are gone with it. Null here is
            // also what makes the next non-empty list build them again.
            cards.chips = nullptr;
            cards.keywordCount = nullptr;
        }
    } else {
        if (!cards.chips) {
            cards.chips = new QWidget;
            cards.chips->setObjectName(QStringLiteral("listing.chips"));
            // One style sheet for all the chips: a sheet of its own on every chip is parsed once per chip.
            cards.chips->setStyleSheet(
                QStringLiteral("QLabel { background: rgba(128,128,128,0.14); border-radius: 7px;"
                               " padding: 4px 9px; }"));
            // The layout installs itself on the chips' widget, which owns it from then on; it is
            // reached below through layout().
            new FlowLayout(6, 6, cards.chips);
            cards.keywordCount = label({}, 11, QFont::Normal, ColorRole::tertiaryLabel);
            cards.keywordCount->setObjectName(QStringLiteral("listing.keywordCount"));
            replace(cards.keywords, column(12, {cards.chips, cards.keywordCount}));
        }
        // The chips shown take the new keywords; the rest are made or go.
        QLayout* flow = cards.chips->layout();
        for (qsizetype i = 0; i < keywords.size(); ++i) {
            // Chips are reused by position. Going from five keywords to three gives the first
            // three chips new texts and lets dropFrom delete the last two; going from three to
            // five makes two new ones.
            if (i < flow->count()) {
                // The cast holds because this loop is the only place that adds to this layout, and
                // it adds chips.
                auto* chip = static_cast<QLabel*>(flow->itemAt(int(i))->widget());
                if (chip->text() != keywords[i]) chip->setText(keywords[i]);
                continue;
            }
            auto* chip = new KeywordChip(keywords[i]);
            chip->setFont(uiFont(12));
            chip->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            flow->addWidget(chip);
            made = true;
        }
        // Removing chips does not set `made`: a deleted widget leaves Qt's focus chain by itself
        // and the others keep their order.
        dropFrom(flow, int(keywords.size()));
        // Counts the stored field as it is, separators included, and not the chips' texts:
        // "red,blue" counts as 8. There are keywords here, so the localization is known to exist.
        const qsizetype characters = localization->keywords.value_or(QString()).size();
        const QString count = QStringLiteral("%1 keyword%2, %3 of 100 characters")
                                  .arg(keywords.size())
                                  .arg(keywords.size() == 1 ? QString() : QStringLiteral("s"))
                                  .arg(characters);
        if (cards.keywordCount->text() != count) cards.keywordCount->setText(count);
    }
    setValue(cards.promotionalText, field(&ListingLocalization::promotionalText));
    setValue(cards.whatsNew, field(&ListingLocalization::whatsNew));

    const std::optional<QString> description = field(&ListingLocalization::description);
    const QString blocksName = QStringLiteral("listing.descriptionBlocks");
    if (!description || description->isEmpty()) {
        // The object name tells the column of blocks from the "Not set" label. It is set right
        // after the column is made and must not be used for another widget here.
        if (cards.description->objectName() == blocksName) replace(cards.description, notSet());
    } else {
        if (cards.description->objectName() != blocksName) {
            replace(cards.description, column(11, {}));
            cards.description->setObjectName(blocksName);
        }
        // A block of the same kind keeps its widget and takes the new text.
        QLayout* layout = cards.description->layout();
        const QList<ListingProse::Block> blocks = ListingProse::blocks(*description);
        const char* kindProperty = "orv.block";
        // Blocks are matched by position and kind. If a heading and a paragraph become two
        // paragraphs and a bullet, the first widget is replaced, the second takes the new text and
        // a third is added.
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const ListingProse::Block& block = blocks[i];
            QWidget* shown = i < layout->count() ? layout->itemAt(int(i))->widget() : nullptr;
            if (shown && shown->property(kindProperty).toInt() == int(block.kind)) {
                // A bullet is a row with a dot and its text, so the text is looked up inside it;
                // for the other kinds the block's widget is the text itself. The stored kind is
                // what makes this cast valid.
                auto* text = block.kind == ListingProse::Block::Kind::bullet
                                 ? shown->findChild<WrappedText*>()
                                 : static_cast<WrappedText*>(shown);
                text->setText(block.text);
                continue;
            }
            QWidget* blockWidget = nullptr;
            switch (block.kind) {
                case ListingProse::Block::Kind::heading:
                    blockWidget = prose(block.text, 12, QFont::DemiBold);
                    break;
                case ListingProse::Block::Kind::paragraph:
                    blockWidget = prose(block.text, 13);
                    break;
                case ListingProse::Block::Kind::bullet: {
                    blockWidget = new QWidget;
                    auto* rowLayout = new QHBoxLayout(blockWidget);
                    rowLayout->setContentsMargins(0, 0, 0, 0);
                    rowLayout->setSpacing(6);
                    auto* dot = label(QStringLiteral("•"), 13, QFont::Normal, ColorRole::tertiaryLabel);
                    dot->setFixedWidth(10);
                    rowLayout->addWidget(dot, 0, Qt::AlignTop);
                    rowLayout->addWidget(prose(block.text, 13), 1);
                    break;
                }
            }
            // Every block has to carry its kind, since the next switch decides by it whether the
            // widget can be kept. A heading cannot simply become a paragraph because their fonts
            // differ.
            blockWidget->setProperty(kindProperty, int(block.kind));
            if (shown)
                replace(shown, blockWidget);
            else
                layout->addWidget(blockWidget);
            made = true;
        }
        // Blocks left over from a longer description go last, when all positions in use have been
        // filled.
        dropFrom(layout, int(blocks.size()));
    }
    // Only noted here; renderPage sets the Tab order once the cards are placed, as before that the
    // new widgets may not be reachable from the page.
    if (made) m_parts->focusOrderChanged = true;
}

bool ListingView::clickScreenshot(const QString& id, const QStringList& order,
                                  Qt::KeyboardModifiers modifiers, int clickCount) {
    // True asks the caller to open the preview. The selection changes here but nothing is redrawn,
    // so the caller has to run refreshSelection.
    return m_selection.click(id, order, modifiers, clickCount);
}

QList<ListingScreenshot> ListingView::previewableSelection() const {
    // The result follows the order on the page and not the order of the clicks. A selected
    // screenshot without an image address is left out, so the list can be empty although something
    // is selected.
    QList<ListingScreenshot> found;
    for (const ListingScreenshotSet& set : m_shownSets)
        for (const ListingScreenshot& shot : set.screenshots)
            if (m_selection.ids.contains(shot.id) && shot.imageURL(1, QStringLiteral("png")))
                found.append(shot);
    return found;
}

// With several screenshots selected the preview holds just those. With one selected it holds its
// whole set, so that the reader can page through it, and opens at the selected one: the third of
// five selected gives all five, less those without an address.
void ListingView::openPreview() {
    const QList<ListingScreenshot> selected = previewableSelection();
    // While a preview is being prepared a further request is dropped, so repeated clicks or
    // presses of Space do not queue up.
    if (selected.isEmpty() || m_preparingPreview || !preview) return;
    const ListingScreenshot start = selected.first();
    QList<ListingScreenshot> shown = selected;
    if (selected.size() == 1) {
        for (const ListingScreenshotSet& set : m_shownSets) {
            const bool holds = std::any_of(set.screenshots.begin(), set.screenshots.end(),
                                           [&](const ListingScreenshot& s) { return s.id == start.id; });
            if (!holds) continue;
            shown.clear();
            for (const ListingScreenshot& shot : set.screenshots)
                if (shot.imageURL(1, QStringLiteral("png"))) shown.append(shot);
            break;
        }
    }
    preview(shown, start.id);
}

void ListingView::setPreparingPreview(bool preparing) {
    // The flag both blocks openPreview and makes refreshSelection show a spinner in the button's
    // place, so it has to be set before the refresh. Whoever sets it has to clear it to get the
    // button back.
    m_preparingPreview = preparing;
    refreshSelection();
}

// Found by name on every call, since the card may have been made again in between. Null when there
// is no page or the card is not shown.
QPushButton* ListingView::uploadButton() const {
    return m_page ? m_page->findChild<QPushButton*>(QStringLiteral("listing.uploadScreenshots")) : nullptr;
}

// Null also while the slot is empty or shows the spinner, so callers have to test the result each
// time.
QToolButton* ListingView::quickLookButton() const {
    return m_quickLookSlot ? m_quickLookSlot->findChild<QToolButton*>(QStringLiteral("listing.quickLook"))
                           : nullptr;
}

// Thumbnail borders and the Quick Look button follow the selection without a new page.
// Thumbnail borders and the Quick Look button follow the selection without a new page.
void ListingView::refreshSelection() {
    ScreenshotsCard* card = m_parts->screenshots.get();
    if (!card) return;
    for (const ScreenshotsCard::Row& row : std::as_const(card->rows))
        for (Thumbnail* thumb : row.thumbnails) {
            // Compared by the id the thumbnail has now, which also corrects a reused thumbnail
            // that was selected for its earlier screenshot.
            const bool selected = m_selection.ids.contains(thumb->id);
            if (thumb->selected == selected) continue;
            thumb->selected = selected;
            thumb->update();
        }
    if (!m_quickLookSlot) return;
    using QuickLook = ScreenshotsCard::QuickLook;
    // An empty selection is tested first: if the selected screenshots vanish while a preview is
    // being prepared, the slot is emptied and does not keep its spinner.
    const QuickLook wanted = previewableSelection().isEmpty() ? QuickLook::none
                             : m_preparingPreview             ? QuickLook::spinner
                                                              : QuickLook::button;
    // This method runs on every render of the card; leaving here keeps the button, and any focus
    // on it, when nothing about it changed.
    if (wanted == card->quickLook) return;
    card->quickLook = wanted;
    auto* layout = static_cast<QHBoxLayout*>(m_quickLookSlot->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (wanted == QuickLook::none) return;
    if (wanted == QuickLook::spinner) {
        auto* spinner = new CircularSpinner(12, 1.4, ColorRoles::color(ColorRole::secondaryLabel, this));
        spinner->setAccessibleName(QStringLiteral("Preparing the preview"));
        layout->addWidget(spinner);
        return;
    }
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("listing.quickLook"));
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::tintedIcon(QStringLiteral("eye"), 14,
                                            ColorRoles::color(ColorRole::secondaryLabel, this)));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(QStringLiteral("Preview"));
    button->setAccessibleName(QStringLiteral("Preview"));
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QToolButton::clicked, this, [this] { openPreview(); });
    layout->addWidget(button);
    QList<QWidget*> focusable;
    focusOrder(m_page, focusable);
    // Links the new button behind the widget before it, without setting the order of the whole
    // page. While the card is still being built the button is not found under the page, and the
    // full pass in renderPage places it.
    if (const qsizetype at = focusable.indexOf(button); at > 0)
        QWidget::setTabOrder(focusable[at - 1], button);
}

// Builds the card once with both of its faces, the status line and the sets, of which
// showScreenshots shows one at a time. It must be followed by showScreenshots, which sets the
// texts, the visibility and the upload button's state.
std::unique_ptr<ListingView::ScreenshotsCard> ListingView::screenshotsCard() {
    auto made = std::make_unique<ScreenshotsCard>();
    made->spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this));
    made->spinner->setAccessibleName(QStringLiteral("Fetching screenshots"));
    made->message = label({}, 13, QFont::Normal, ColorRole::secondaryLabel);
    made->message->setTextFormat(Qt::PlainText);
    made->message->setObjectName(QStringLiteral("listing.screenshotsStatus"));
    made->tryAgain = ReviewsPalette::linkButton(QStringLiteral("Try Again"), 13, nullptr);
    made->tryAgain->setObjectName(QStringLiteral("listing.screenshotsTryAgain"));
    made->tryAgain->setFocusPolicy(Qt::StrongFocus);
    made->tryAgain->setToolTip(QStringLiteral("Read the screenshots from App Store Connect again"));
    connect(made->tryAgain, &QPushButton::clicked, this, [this] { m_model.loadScreenshots(); });
    made->status = new QWidget;
    auto* statusRow = new QHBoxLayout(made->status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    statusRow->addWidget(made->spinner, 0, Qt::AlignVCenter);
    statusRow->addWidget(made->message);
    statusRow->addWidget(made->tryAgain, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    made->sets = column(16, {});
    made->sets->setVisible(false);
    auto* content = column(0, {made->status, made->sets});
    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    // A slot that stays while refreshSelection changes what is in it, so the upload button beside
    // it is not made again with each selection.
    auto* slot = new QWidget;
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_quickLookSlot = slot;
    trailingLayout->addWidget(slot);
    made->upload = new QPushButton(QStringLiteral("Upload…"));
    made->upload->setObjectName(QStringLiteral("listing.uploadScreenshots"));
    made->upload->setFont(uiFont(11));
    made->upload->setAutoDefault(false);
    connect(made->upload, &QPushButton::clicked, this, [this] { m_model.uploadScreenshots(); });
    trailingLayout->addWidget(made->upload);
    made->panel = card(QStringLiteral("Screenshots"), false, content, trailing);
    return made;
}

// Chooses between the status line and the sets, and runs on every render. The rows are only hidden
// behind a status: if the same sets come back at the same scale, they are shown again without
// being rebuilt.
void ListingView::showScreenshots(ScreenshotsCard& card) {
    using Status = ScreenshotsCard::Status;
    using Kind = ListingScreenshotsModel::Entry::Kind;
    // No entry yet is treated like loading, so the card says that it is fetching between a switch
    // and the start of the read.
    const std::optional<ListingScreenshotsModel::Entry> entry = m_model.screenshotsEntry();
    Status status = Status::none;
    if (!entry || entry->kind == Kind::loading)
        status = Status::fetching;
    else if (entry->kind == Kind::failed)
        status = Status::failed;
    else if (!entry->sets || entry->sets->isEmpty())
        status = m_model.isPrimaryLocaleSelected() ? Status::notSet : Status::usesPrimary;
    if (status != Status::none) {
        // Clearing these takes the Quick Look button away, as there is nothing to preview. The
        // selected ids are kept meanwhile and are pruned only when sets arrive, so a selection
        // outlives a new read of the same screenshots.
        m_shownSets.clear();
        m_shownOrder.clear();
        QString text;
        ColorRole role = ColorRole::secondaryLabel;
        switch (status) {
            case Status::fetching:
                text = QStringLiteral("Fetching screenshots…");
                break;
            case Status::failed:
                text = QStringLiteral("Couldn’t read the screenshots.");
                break;
            case Status::notSet:
                text = QStringLiteral("Not set");
                role = ColorRole::tertiaryLabel;
                break;
            case Status::usesPrimary: {
                const std::optional<QString> primary =
                    m_model.snapshot() ? ListingText::localeName(m_model.snapshot()->primaryLocale)
                                       : std::nullopt;
                text = QStringLiteral("This language will use the ") +
                       primary.value_or(QStringLiteral("primary language")) + QStringLiteral(" screenshots.");
                break;
            }
            case Status::none:
                break;
        }
        if (card.message->text() != text) card.message->setText(text);
        // Only the role is changed here; the colour follows when renderPage resolves the page's
        // labels.
        card.message->setProperty("orvColorRole", int(role));
        // The failure is App Store Connect's or the network's own message.
        const QString tip = status == Status::failed ? qsw::plainToolTip(entry->message) : QString();
        if (card.message->toolTip() != tip) card.message->setToolTip(tip);
        // The message also reaches those who cannot hover.
        const QString described = status == Status::failed ? entry->message : QString();
        if (card.message->accessibleDescription() != described)
            card.message->setAccessibleDescription(described);
        if (status != card.shows) {
            card.spinner->setVisible(status == Status::fetching);
            card.tryAgain->setVisible(status == Status::failed);
            card.shows = status;
            // The retry button has appeared or gone, and hidden widgets are left out of the Tab
            // order, so the order has to be worked out again.
            m_parts->focusOrderChanged = true;
        }
        card.sets->setVisible(false);
        card.status->setVisible(true);
    } else {
        QList<ListingScreenshotSet> sets = *entry->sets;
        // Sets with the same display order are put in order of their type's name. The rows then
        // stay put between reads even if the sets arrive in another order, and fewer thumbnails
        // change.
        std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) {
            const int oa = ListingScreenshotSet::displayOrder(a.displayType);
            const int ob = ListingScreenshotSet::displayOrder(b.displayType);
            return oa != ob ? oa < ob : a.displayType < b.displayType;
        });
        m_shownSets = sets;
        // The flat order runs across all sets, set after set, just as the thumbnails appear. It
        // has to be complete before the selection is pruned against it.
        m_shownOrder.clear();
        for (const ListingScreenshotSet& set : sets)
            for (const ListingScreenshot& shot : set.screenshots) m_shownOrder.append(shot.id);
        // Keep only selected ids still shown.
        m_selection.prune(m_shownOrder);
        const qreal scale = devicePixelRatioF();
        // The scale counts as well as the sets: on a screen with another scale the same
        // screenshots need images of another pixel height. At scale 2 they are asked for at 300,
        // at 1.25 at 187.
        if (sets != card.shown || scale != card.scale) showSets(card, sets, scale);
        if (card.shows != Status::none) {
            card.shows = Status::none;
            m_parts->focusOrderChanged = true;
        }
        card.status->setVisible(false);
        card.sets->setVisible(true);
    }
    const std::optional<QString> blocked = m_model.uploadBlockedReason();
    card.upload->setEnabled(m_model.handlesUploadScreenshots() && !blocked);
    card.upload->setToolTip(qsw::plainToolTip(
        blocked.value_or(QStringLiteral("Upload screenshots for every language from a folder"))));
    // Comes after the rows are filled, because thumbnails may now stand for other screenshots and
    // need their borders set anew.
    refreshSelection();
}

// Fills the rows and thumbnails by position, adds what is missing and removes the surplus. Only
// thumbnails whose address changed ask for an image; the others keep the one they have.
void ListingView::showSets(ScreenshotsCard& card, const QList<ListingScreenshotSet>& sets, qreal scale) {
    bool made = false;
    for (qsizetype s = 0; s < sets.size(); ++s) {
        const ListingScreenshotSet& set = sets[s];
        // The index grows by one each time, so being equal to the size means that exactly one row
        // is missing and is added at the end.
        if (s == card.rows.size()) {
            ScreenshotsCard::Row row;
            row.title = label({}, 12, QFont::DemiBold);
            row.strip = new QWidget;
            new FlowLayout(8, 8, row.strip);
            row.row = column(8, {row.title, row.strip});
            card.sets->layout()->addWidget(row.row);
            card.rows.append(row);
            made = true;
        }
        // The reference is taken after the append, which may move the rows in memory.
        ScreenshotsCard::Row& row = card.rows[s];
        const qsizetype n = set.screenshots.size();
        const QString title = QStringLiteral("%1  ·  %2 screenshot%3")
                                  .arg(ListingScreenshotSet::deviceName(set.displayType))
                                  .arg(n)
                                  .arg(n == 1 ? QString() : QStringLiteral("s"));
        if (row.title->text() != title) row.title->setText(title);
        for (qsizetype i = 0; i < n; ++i) {
            const ListingScreenshot& shot = set.screenshots[i];
            if (i == row.thumbnails.size()) {
                auto* thumb = new Thumbnail;
                // The handler is set once per thumbnail and reads its id and the shown order when
                // it is clicked. Captured values would be wrong once the thumbnail is reused for
                // another screenshot.
                thumb->clicked = [this, thumb](Qt::KeyboardModifiers modifiers, int count) {
                    const bool open = clickScreenshot(thumb->id, m_shownOrder, modifiers, count);
                    refreshSelection();
                    if (open) openPreview();
                };
                thumb->activated = [this, thumb] {
                    // Space selects the focused screenshot unless it is already part of the
                    // selection. With three selected and the focus on one of them, the preview
                    // therefore shows all three.
                    if (!m_selection.ids.contains(thumb->id))
                        clickScreenshot(thumb->id, m_shownOrder, Qt::NoModifier, 1);
                    refreshSelection();
                    openPreview();
                };
                row.strip->layout()->addWidget(thumb);
                row.thumbnails.append(thumb);
                made = true;
            }
            Thumbnail* thumb = row.thumbnails[i];
            // The address asks for the height in device pixels, rounded down. The size is part of
            // the key under which the image is cached, so images for different scales do not mix.
            const std::optional<QUrl> url =
                shot.imageURL(qint64(std::floor(150 * scale)), QStringLiteral("png"));
            if (!thumb->present(shot, url)) continue;
            // Copied, because the thumbnail may show something else by the time the image arrives,
            // and the cache entry has to go under the address that was asked for.
            const QString key = thumb->imageKey;
            if (const auto known = m_thumbnails.constFind(key); known != m_thumbnails.cend()) {
                thumb->imageArrived(key, *known);
                continue;
            }
            if (!loadThumbnail) continue;
            // The thumbnail may be deleted while its image is loading, when a set gets shorter or
            // the card goes. The pointer is then null, and the image is cached without being
            // shown.
            const QPointer<Thumbnail> guard(thumb);
            // The address is known to be present here: present returns true only with a key that
            // is not empty, and that comes from an address.
            loadThumbnail(*url, thumb, [this, guard, key](QImage image) {
                // Failures are not kept: the next time this address is shown it is asked for again.
                if (!image.isNull()) {
                    // The cache is emptied as a whole when more than 200 images are in it.
                    // Thumbnails on the page hold their own image, so they do not go blank.
                    if (m_thumbnails.size() > 200) m_thumbnails.clear();
                    m_thumbnails.insert(key, image);
                }
                if (guard) guard->imageArrived(key, image);
            });
        }
        // Surplus thumbnails are removed from the end, so the remaining positions still match the
        // screenshots of the set.
        while (row.thumbnails.size() > n) {
            row.strip->layout()->removeWidget(row.thumbnails.last());
            delete row.thumbnails.takeLast();
        }
    }
    while (card.rows.size() > sets.size()) {
        card.sets->layout()->removeWidget(card.rows.last().row);
        // Deleting the row's widget deletes its title, strip and thumbnails with it; the struct's
        // pointers go at the same moment and are not used again.
        delete card.rows.takeLast().row;
    }
    // Recorded last as what the rows now show; showScreenshots compares the next sets and scale
    // with these.
    card.shown = sets;
    card.scale = scale;
    if (made) m_parts->focusOrderChanged = true;
}

QWidget* ListingView::reviewCard() {
    return new ListingReviewCard(m_model, ColorRoles::appearanceOf(this));
}

QWidget* ListingView::needsKeyBox() {
    auto* box = new RoundedPanel(
        10, [](Appearance a) { return withAlpha(ColorRoles::color(ColorRole::systemYellow, a), 0.1); }, {});
    box->setObjectName(QStringLiteral("listing.needsKey"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* symbol = new QLabel;
    symbol->setPixmap(SymbolIcons::tinted(
        QStringLiteral("exclamationmark.triangle.fill"), 16,
        ColorRoles::color(ColorRole::systemYellow, ColorRoles::appearanceOf(this)), devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* open = new QPushButton(QStringLiteral("Open Settings › Accounts"));
    connect(open, &QPushButton::clicked, this, [this] { m_model.showAccountSettings(); });
    auto* openRow = new QHBoxLayout;
    openRow->addWidget(open);
    openRow->addStretch();
    auto* text =
        column(8, {label(QStringLiteral("This account needs a listing key"), 13, QFont::DemiBold),
                   label(QStringLiteral("To see and fix your App Store listing, add a key with the "
                                        "Marketing role. Alternatively, a single key with the Admin role "
                                        "can do both."),
                         12)});
    // The cast holds because column always gives its box a vertical layout. The button has a row
    // of its own with a stretch, which keeps it at its natural width.
    static_cast<QVBoxLayout*>(text->layout())->addLayout(openRow);
    row->addWidget(text, 1);
    return box;
}

// Shows one of three states, chosen in the same order as in renderPage: refreshing, then nothing
// to show, or a failure. The state is fixed when the slot is made; renderPage makes another one
// when it changes.
QWidget* ListingView::statusSlot() {
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("listing.statusSlot"));
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 6, 0, 0);
    if (m_model.isRefreshing()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new CircularSpinner(
            12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, ColorRoles::appearanceOf(this))));
        row->addWidget(
            label(QStringLiteral("Fetching the listing…"), 13, QFont::Normal, ColorRole::secondaryLabel));
        row->addStretch();
        layout->addLayout(row);
    } else if (!m_model.failure()) {
        layout->setSpacing(6);
        layout->addWidget(label(QStringLiteral("Nothing to show yet"), 13, QFont::Medium));
        layout->addWidget(
            label(QStringLiteral("This app has no subtitle, keywords, description or What’s New text yet."),
                  12, QFont::Normal, ColorRole::secondaryLabel));
    } else {
        layout->setSpacing(8);
        layout->addWidget(label(QStringLiteral("Couldn’t read the listing"), 13, QFont::Medium));
        auto* retry = new QPushButton(QStringLiteral("Try Again"));
        retry->setObjectName(QStringLiteral("listing.tryAgain"));
        // The model's answer can lead to a render that discards this slot while the click is still
        // being handled; the discarded slot is deleted later, so the button outlives its own
        // click.
        connect(retry, &QPushButton::clicked, this, [this] { m_model.retryLastRead(); });
        auto* row = new QHBoxLayout;
        row->addWidget(retry);
        row->addStretch();
        layout->addLayout(row);
    }
    return slot;
}

}  // namespace orv
