#pragma once
// The Listing tab's page over one ListingModel: the fixed header (ListingHeader) and a scrolling page
// that lays out the cards: the upload box, the needs-key box, the review card, the six field cards
// (Title, Subtitle, Keywords, Promotional Text and What's New in a column beside the Description
// from twoColumnWidth on, else above it), the Screenshots card, or the status panel that stands in
// for the cards.
//
// Each card is a widget of its own that shows its part of the model; on the model's coalesced
// changed() the page asks each card shown to do so, builds the cards that appear, drops those that
// go, and keeps the Tab order following the layout. A new appearance builds every card anew in its
// colours. The page keeps no state of its own besides the thumbnail selection: the Screenshots card
// reports clicks, the page selects and asks for the preview. Thumbnails come from the
// `loadThumbnail` closure (loaded off the main thread by the owner).
//
// Main thread.
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/Models/Listing/ListingModel.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Listing/ListingHeader.h"
#include "app/Views/Screenshots/ThumbnailSelection.h"

class QPushButton;
class QScrollArea;
class QToolButton;

namespace orv {

class ListingScreenshotsCard;
class ScrollPositionFollower;
class ScrollPositionTable;

class ListingView : public QWidget {
    Q_OBJECT

public:
    // Light and dark values of the page and card fills.
    static QColor pageBackground(bool dark);
    static QColor cardBackground(bool dark);
    // The field cards sit beside the Description card from this scrolling-area width on.
    static constexpr int twoColumnWidth = 860;

    explicit ListingView(ListingModel& model, QWidget* parent = nullptr);
    ~ListingView() override;

    // The app's icon for the header (none hides it).
    std::function<QImage(const QString& appID)> icon;
    // Starts loading a thumbnail; `done` runs on the main thread unless `context` is gone.
    std::function<void(const QUrl& url, QObject* context, std::function<void(QImage)> done)> loadThumbnail;
    // While previews download the Quick Look button is a spinner and no second preview starts.
    void setPreparingPreview(bool preparing);
    bool isPreparingPreview() const { return m_preparingPreview; }
    // The selected screenshots that have an image, in display order.
    QList<ListingScreenshot> previewableSelection() const;
    // Quick Look: the previewable selection when two or more, else the whole set of the one selected
    // (those with an image); nothing when none is selected or previews are being prepared.
    void openPreview();

    // Keeps each app's scroll position in `table` ("listing|<app id>") and goes back to it when the
    // app is shown again.
    void rememberScrollPositions(ScrollPositionTable& table);
    QScrollArea* scrollArea() const { return m_scroll; }

    // Applies the model's state now (the view also does so on every changed()).
    void render();

    // ---- for tests ----
    ListingHeader* header() const { return m_header; }
    QToolButton* platformPicker() const { return m_header->platformPicker(); }
    QToolButton* versionPicker() const { return m_header->versionPicker(); }
    QToolButton* localePicker() const { return m_header->localePicker(); }
    QPushButton* editButton() const { return m_header->editButton(); }
    QPushButton* reviewButton() const { return m_header->reviewButton(); }
    // The Screenshots card's "Preview" button; none while nothing previewable is selected.
    QToolButton* quickLookButton() const;
    // The Screenshots card's "Upload…" button; none without the card.
    QPushButton* uploadButton() const;
    QToolButton* refreshButton() const { return m_header->refreshButton(); }
    ElidedLabel* statusLabel() const { return m_header->statusLabel(); }
    ElidedLabel* nameLabel() const { return m_header->nameLabel(); }
    using PickerArrangement = ListingHeader::PickerArrangement;
    PickerArrangement pickerArrangement() const { return m_header->pickerArrangement(); }
    bool pickersStacked() const { return m_header->pickersStacked(); }
    QWidget* page() const { return m_page; }
    const QSet<QString>& selectedScreenshots() const { return m_selection.ids; }
    // Ctrl toggles, Shift extends from the anchor, a plain click selects one; true for a double
    // click (which opens the preview).
    bool clickScreenshot(const QString& id, const QStringList& order, Qt::KeyboardModifiers modifiers,
                         int clickCount);

Q_SIGNALS:
    // Open the preview of the given screenshots at the one with `startID`; the owner downloads them
    // and calls setPreparingPreview() around it.
    void previewRequested(const QList<orv::ListingScreenshot>& screenshots, const QString& startID);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct FieldCards;
    struct PageParts;

    void renderPage();
    // The field cards for the current width, empty; showFields() fills them.
    std::unique_ptr<FieldCards> fieldCards();
    // True when a card made or dropped widgets.
    bool showFields(FieldCards& cards);
    ListingScreenshotsCard* screenshotsCard();
    bool isDark() const;
    // Selection rings and the Quick Look slot follow the selection without a new page.
    void refreshSelection();
    void thumbnailClicked(const QString& id, Qt::KeyboardModifiers modifiers, int clickCount);
    void thumbnailActivated(const QString& id);

    ListingModel& m_model;
    ListingHeader* m_header;
    QScrollArea* m_scroll;
    QWidget* m_page = nullptr;
    std::unique_ptr<PageParts> m_parts;
    int m_renderedWidth = -1;
    QString m_screenshotsTaskID;
    ThumbnailSelection m_selection;
    bool m_preparingPreview = false;
    ScrollPositionFollower* m_scrollMemory = nullptr;
    // Thumbnail images by address, kept across Screenshots cards.
    QHash<QString, QImage> m_thumbnails;
    // The upload whose box the page shows, and for which app (the page scrolls up for a new one).
    const ScreenshotUploadModel* m_shownUpload = nullptr;
    std::optional<QString> m_shownUploadApp;
};

}  // namespace orv
