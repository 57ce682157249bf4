/*
 * Turns the model's current screenshots entry into either a status line or rows of thumbnails;
 * after showScreenshots() only one of the two is set visible. Rows and thumbnails are matched to
 * sets and screenshots by position, so showSets() refills what exists, adds what is missing and
 * deletes the surplus. An image comes from the shared table when it is there, otherwise through
 * the loader, whose answer goes into the table and then to the thumbnail. The card makes no
 * connection to the model's changes: its buttons call the model, and the display follows at the
 * next showScreenshots().
 */
#include "app/Views/Listing/ListingScreenshotsCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

#include "Model/Insights/ListingText.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/FlowLayout.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingThumbnail.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "utils/ui/PlainText.h"

namespace orv {

ListingScreenshotsCard::ListingScreenshotsCard(ListingModel& model, const LoadThumbnail& load,
                                               QHash<QString, QImage>& known, Appearance appearance,
                                               QWidget* parent)
    : ListingCard(QStringLiteral("Screenshots"), appearance, false, parent),
      m_model(model),
      m_load(load),
      m_known(known),
      m_appearance(appearance) {
    // The spinner is given a finished color instead of a role, worked out once from the appearance
    // the card is built with.
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, appearance));
    m_spinner->setAccessibleName(QStringLiteral("Fetching screenshots"));
    m_message = label({}, 13, QFont::Normal, ColorRole::secondaryLabel);
    m_message->setTextFormat(Qt::PlainText);
    // One short line beside the spinner or Try Again: a wrapping label in a row takes a narrow width
    // and broke even "Fetching screenshots…" in two.
    m_message->setWordWrap(false);
    m_message->setObjectName(QStringLiteral("listing.screenshotsStatus"));
    m_tryAgain = ReviewsPalette::linkButton(QStringLiteral("Try Again"), 13, nullptr);
    m_tryAgain->setObjectName(QStringLiteral("listing.screenshotsTryAgain"));
    m_tryAgain->setFocusPolicy(Qt::StrongFocus);
    m_tryAgain->setToolTip(QStringLiteral("Read the screenshots from App Store Connect again"));
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_model.loadScreenshots(); });
    m_status = new QWidget;
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    statusRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_message);
    statusRow->addWidget(m_tryAgain, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    m_sets = column(16, {});
    m_sets->setVisible(false);
    // Both parts sit in one column without spacing, so the hidden one leaves no gap above or below
    // the other.
    QWidget* content = column(0, {m_status, m_sets});

    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    // The slot is a widget of its own, so setQuickLook() can empty and refill it while "Upload…"
    // keeps its place at the end of the row.
    m_quickLookSlot = new QWidget;
    auto* slotLayout = new QHBoxLayout(m_quickLookSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->addWidget(m_quickLookSlot);
    m_upload = new QPushButton(QStringLiteral("Upload…"));
    m_upload->setObjectName(QStringLiteral("listing.uploadScreenshots"));
    m_upload->setFont(uiFont(11));
    // Inside a dialog, Qt makes push buttons auto-default, and Enter could then start an upload.
    m_upload->setAutoDefault(false);
    connect(m_upload, &QPushButton::clicked, this, [this] { m_model.uploadScreenshots(); });
    trailingLayout->addWidget(m_upload);
    setTrailing(trailing);
    setContent(content);
}

bool ListingScreenshotsCard::showScreenshots(qreal scale) {
    using Kind = ListingScreenshotsModel::Entry::Kind;
    const std::optional<ListingScreenshotsModel::Entry> entry = m_model.screenshotsEntry();
    Status status = Status::none;
    // A missing entry counts as fetching, the same as one that is loading. An entry that is
    // neither loading nor failed but has no sets, or an empty list of them, becomes "Not set" for
    // the primary language and the fallback message for the others.
    if (!entry || entry->kind == Kind::loading)
        status = Status::fetching;
    else if (entry->kind == Kind::failed)
        status = Status::failed;
    else if (!entry->sets || entry->sets->isEmpty())
        status = m_model.isPrimaryLocaleSelected() ? Status::notSet : Status::usesPrimary;
    bool changed = false;
    if (status != Status::none) {
        // Only the lists given to callers are emptied. m_rows and m_rowsShow stay, so when the
        // same sets come back at the same scale the hidden rows are shown again without any work
        // in showSets().
        m_shownSets.clear();
        m_shownOrder.clear();
        showStatus(status);
        // m_shows starts as none, so the first status to be shown always gets here and sets the
        // visibility of the spinner and "Try Again", which are both unhidden until then.
        if (status != m_shows) {
            m_spinner->setVisible(status == Status::fetching);
            m_tryAgain->setVisible(status == Status::failed);
            m_shows = status;
            changed = true;
        }
        m_sets->setVisible(false);
        m_status->setVisible(true);
    } else {
        QList<ListingScreenshotSet> sets = *entry->sets;
        // Sets with the same display order are sorted by the name of their type, which keeps the
        // rows from changing places between calls. Sets equal in both keep the model's order,
        // because the sort is stable.
        std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) {
            const int oa = ListingScreenshotSet::displayOrder(a.displayType);
            const int ob = ListingScreenshotSet::displayOrder(b.displayType);
            return oa != ob ? oa < ob : a.displayType < b.displayType;
        });
        m_shownSets = sets;
        // One flat list across all rows, in the order they are read: a first set with a and b and
        // a second with c gives a, b, c.
        m_shownOrder.clear();
        for (const ListingScreenshotSet& set : sets)
            for (const ListingScreenshot& shot : set.screenshots) m_shownOrder.append(shot.id);
        // The comparison is with what the rows were last filled with, not with m_shownSets, which
        // has just been overwritten. A new scale alone is reason enough, since the image addresses
        // depend on it.
        if (sets != m_rowsShow || scale != m_scale) changed = showSets(sets, scale);
        if (m_shows != Status::none) {
            m_shows = Status::none;
            changed = true;
        }
        m_status->setVisible(false);
        m_sets->setVisible(true);
    }
    const std::optional<QString> blocked = m_model.uploadBlockedReason();
    // The button needs both a handler for uploads and no blocking reason; when there is a reason,
    // it replaces the usual tooltip.
    m_upload->setEnabled(m_model.handlesUploadScreenshots() && !blocked);
    m_upload->setToolTip(qsw::plainToolTip(
        blocked.value_or(QStringLiteral("Upload screenshots for every language from a folder"))));
    return changed;
}

void ListingScreenshotsCard::showStatus(Status status) {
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
            // The language is named when the model has a snapshot and its primary locale has a
            // known name; otherwise the sentence reads "This language will use the primary
            // language screenshots."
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
    if (m_message->text() != text) m_message->setText(text);
    m_message->setProperty("orvColorRole", int(role));
    // The failure is App Store Connect's or the network's own message.
    const std::optional<ListingScreenshotsModel::Entry> entry = m_model.screenshotsEntry();
    // Empty for every status but failed, so the tooltip and the accessible description of an
    // earlier failure are cleared once the status moves on.
    const QString failure = status == Status::failed && entry ? entry->message : QString();
    const QString tip = status == Status::failed ? qsw::plainToolTip(failure) : QString();
    if (m_message->toolTip() != tip) m_message->setToolTip(tip);
    // The message also reaches those who cannot hover.
    if (m_message->accessibleDescription() != failure) m_message->setAccessibleDescription(failure);
}

ListingThumbnail* ListingScreenshotsCard::makeThumbnail() {
    auto* thumb = new ListingThumbnail;
    // The id is read when the signal arrives, not when the connection is made, because the same
    // thumbnail later shows other screenshots.
    connect(thumb, &ListingThumbnail::clicked, this,
            [this, thumb](Qt::KeyboardModifiers modifiers, int count) {
                Q_EMIT thumbnailClicked(thumb->id(), modifiers, count);
            });
    connect(thumb, &ListingThumbnail::activated, this,
            [this, thumb] { Q_EMIT thumbnailActivated(thumb->id()); });
    return thumb;
}

bool ListingScreenshotsCard::showSets(const QList<ListingScreenshotSet>& sets, qreal scale) {
    bool made = false;
    for (qsizetype s = 0; s < sets.size(); ++s) {
        const ListingScreenshotSet& set = sets[s];
        // Rows are made in order, so s can be at most the number of rows, and one append is enough
        // to make m_rows[s] valid.
        if (s == m_rows.size()) {
            Row row;
            row.title = label({}, 12, QFont::DemiBold);
            row.strip = new QWidget;
            new FlowLayout(8, 8, row.strip);
            row.row = column(8, {row.title, row.strip});
            m_sets->layout()->addWidget(row.row);
            m_rows.append(row);
            made = true;
        }
        // Taken only after the append, which may move the list's elements and would leave an
        // earlier reference dangling.
        Row& row = m_rows[s];
        const qsizetype n = set.screenshots.size();
        // A count of 1 gives "1 screenshot"; any other, 0 included, gets the plural "s".
        const QString title = QStringLiteral("%1  ·  %2 screenshot%3")
                                  .arg(ListingScreenshotSet::deviceName(set.displayType))
                                  .arg(n)
                                  .arg(n == 1 ? QString() : QStringLiteral("s"));
        if (row.title->text() != title) row.title->setText(title);
        for (qsizetype i = 0; i < n; ++i) {
            const ListingScreenshot& shot = set.screenshots[i];
            if (i == row.thumbnails.size()) {
                ListingThumbnail* thumb = makeThumbnail();
                row.strip->layout()->addWidget(thumb);
                row.thumbnails.append(thumb);
                made = true;
            }
            ListingThumbnail* thumb = row.thumbnails[i];
            // Asks for an image as tall in device pixels as the thumbnail is on screen: at a scale
            // of 1.5 that is floor(150 × 1.5) = 225, at 2 it is 300. The height is passed to
            // imageURL(), so a new scale can give a new address and with it a new load.
            const std::optional<QUrl> url =
                shot.imageURL(qint64(std::floor(150 * scale)), QStringLiteral("png"));
            // False means there is nothing to load: the address is unchanged or there is none.
            // True comes only with a key that is not empty, which needs an address, so *url below
            // always has a value.
            if (!thumb->present(shot, url)) continue;
            const QString key = thumb->imageKey();
            // A known image is handed over at once, without going through the loader.
            if (const auto known = m_known.constFind(key); known != m_known.cend()) {
                thumb->imageArrived(key, *known);
                continue;
            }
            if (!m_load) continue;
            const QPointer<ListingThumbnail> guard(thumb);
            // The callback holds the page's table itself and not the card, so storing an image
            // does not depend on the card. The key is copied, because the thumbnail may show
            // another address when the answer comes.
            QHash<QString, QImage>* knownImages = &m_known;
            m_load(*url, thumb, [knownImages, guard, key](QImage image) {
                // Failures are not kept: the next time this address is shown it is asked for again.
                if (!image.isNull()) {
                    // A simple bound on memory: once the table holds 201 images, the next one
                    // empties it and starts it again. Thumbnails keep their own QImage, so those
                    // on screen are not affected.
                    if (knownImages->size() > 200) knownImages->clear();
                    knownImages->insert(key, image);
                }
                // The guard is null once the thumbnail has been deleted; a thumbnail that lives on
                // but has changed its address drops the image itself in imageArrived().
                if (guard) guard->imageArrived(key, image);
            });
        }
        // Screenshots fill the thumbnails from the front, so the surplus is at the end: going from
        // 5 to 3 deletes the last two.
        while (row.thumbnails.size() > n) {
            row.strip->layout()->removeWidget(row.thumbnails.last());
            delete row.thumbnails.takeLast();
        }
    }
    while (m_rows.size() > sets.size()) {
        m_sets->layout()->removeWidget(m_rows.last().row);
        // Deleting the row's widget also deletes its children: the title, the strip and the
        // strip's thumbnails.
        delete m_rows.takeLast().row;
    }
    // Recorded last, as the state the next showScreenshots() compares with to skip this work.
    m_rowsShow = sets;
    m_scale = scale;
    return made;
}

void ListingScreenshotsCard::showSelection(const QSet<QString>& selected) {
    // Goes over every thumbnail, so those no longer in the set lose their ring; setSelected()
    // repaints only the ones that change.
    for (const Row& row : std::as_const(m_rows))
        for (ListingThumbnail* thumb : row.thumbnails) thumb->setSelected(selected.contains(thumb->id()));
}

QToolButton* ListingScreenshotsCard::setQuickLook(QuickLook wanted) {
    // m_quickLook is empty before the first call, so even a first request for none gets past this
    // test. A repeated request returns null and leaves the existing button in place.
    if (m_quickLook == wanted) return nullptr;
    m_quickLook = wanted;
    QLayout* layout = m_quickLookSlot->layout();
    // takeAt() hands over the layout item but not its widget, which is still a child of the slot,
    // so both have to be deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (wanted == QuickLook::none) return nullptr;
    if (wanted == QuickLook::spinner) {
        auto* spinner =
            new CircularSpinner(12, 1.4, ColorRoles::color(ColorRole::secondaryLabel, m_appearance));
        spinner->setAccessibleName(QStringLiteral("Preparing the preview"));
        layout->addWidget(spinner);
        return nullptr;
    }
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("listing.quickLook"));
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::tintedIcon(QStringLiteral("eye"), 14, ColorRole::secondaryLabel, button));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(QStringLiteral("Preview"));
    button->setAccessibleName(QStringLiteral("Preview"));
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QToolButton::clicked, this, &ListingScreenshotsCard::quickLookRequested);
    layout->addWidget(button);
    return button;
}

QToolButton* ListingScreenshotsCard::quickLookButton() const {
    // Looked up by the object name given in setQuickLook(); null while the slot is empty or holds
    // the spinner.
    return m_quickLookSlot->findChild<QToolButton*>(QStringLiteral("listing.quickLook"));
}

}  // namespace orv
