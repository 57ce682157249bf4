#pragma once
// The Listing tab's page over one ListingModel: a fixed header (icon, name, status line with the
// Refresh button, platform, version and language menus, "Edit…" and "Review Listing") and a
// scrolling page with the needs-key box, the review card, the six field cards (keywords as chips),
// the Screenshots card, or the status panel that stands in for the cards.
//
// The view keeps no state of its own besides the thumbnail selection: it re-renders on the model's
// coalesced changed() and every control calls one model operation. A render keeps the page and its
// parts: the field cards and the Screenshots card set their new texts, counters and thumbnails in
// place, and the other parts are built anew only when what they show changed. Thumbnails come from
// the `loadThumbnail` closure (loaded off the main thread by the owner).
//
// Main thread.
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/Models/ListingModel.h"
#include "app/Views/ElidedLabel.h"
#include "app/Views/ThumbnailSelection.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QGridLayout;

namespace orv {

class CircularSpinner;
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
    // Opens the preview of the given screenshots at the one with `startID`; the owner downloads them
    // and calls setPreparingPreview() around it.
    std::function<void(const QList<ListingScreenshot>& screenshots, const QString& startID)> preview;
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
    QToolButton* platformPicker() const { return m_platformPicker; }
    QToolButton* versionPicker() const { return m_versionPicker; }
    QToolButton* localePicker() const { return m_localePicker; }
    QPushButton* editButton() const { return m_editButton; }
    QPushButton* reviewButton() const { return m_reviewButton; }
    // The Screenshots card's "Preview" button; none while nothing previewable is selected.
    QToolButton* quickLookButton() const;
    // The Screenshots card's "Upload…" button; none without the card.
    QPushButton* uploadButton() const;
    QToolButton* refreshButton() const { return m_refreshButton; }
    ElidedLabel* statusLabel() const { return m_statusLabel; }
    ElidedLabel* nameLabel() const { return m_nameLabel; }
    bool pickersStacked() const { return m_pickersStacked; }
    QWidget* page() const { return m_page; }
    const QSet<QString>& selectedScreenshots() const { return m_selection.ids; }
    // Ctrl toggles, Shift extends from the anchor, a plain click selects one; true for a double
    // click (which opens the preview).
    bool clickScreenshot(const QString& id, const QStringList& order, Qt::KeyboardModifiers modifiers,
                         int clickCount);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void renderHeader();
    void renderPage();
    void fillPlatformMenu();
    // One row of pickers when it fits beside the name and the buttons, else the platform picker above
    // the version and language pickers.
    void arrangePickers();
    void fillVersionMenu();
    void fillLocaleMenu();
    struct PageParts;
    struct FieldCards;
    struct ScreenshotsCard;
    // The field cards for the current width, empty; showFields() fills them.
    std::unique_ptr<FieldCards> fieldCards();
    void showFields(FieldCards& cards);
    std::unique_ptr<ScreenshotsCard> screenshotsCard();
    void showScreenshots(ScreenshotsCard& card);
    void showSets(ScreenshotsCard& card, const QList<ListingScreenshotSet>& sets, qreal scale);
    QWidget* reviewCard();
    QWidget* needsKeyBox();
    QWidget* statusSlot();
    // A card; with `badge`, its "Edited" badge is made in any case (hidden unless `edited`).
    QWidget* card(const QString& title, bool edited, QWidget* content, QWidget* trailing = nullptr,
                  QLabel** badge = nullptr);
    bool isDark() const;
    void refreshSelection();

    ListingModel& m_model;
    QLabel* m_iconLabel;
    ElidedLabel* m_nameLabel;
    CircularSpinner* m_spinner;
    ElidedLabel* m_statusLabel;
    QToolButton* m_refreshButton;
    QToolButton* m_platformPicker = nullptr;
    QToolButton* m_versionPicker = nullptr;
    QToolButton* m_localePicker = nullptr;
    QPushButton* m_editButton;
    QPushButton* m_reviewButton;
    QGridLayout* m_pickers;
    bool m_pickersStacked = false;
    QScrollArea* m_scroll;
    QWidget* m_page = nullptr;
    std::unique_ptr<PageParts> m_parts;
    int m_renderedWidth = -1;
    QString m_screenshotsTaskID;
    ThumbnailSelection m_selection;
    // The screenshot sets shown, in display order (empty unless loaded), and their screenshots' ids.
    QList<ListingScreenshotSet> m_shownSets;
    QStringList m_shownOrder;
    QPointer<QWidget> m_quickLookSlot;
    bool m_preparingPreview = false;
    ScrollPositionFollower* m_scrollMemory = nullptr;
    QHash<QString, QImage> m_thumbnails;
    // The upload whose box the page shows, and for which app (the page scrolls up for a new one).
    const ScreenshotUploadModel* m_shownUpload = nullptr;
    std::optional<QString> m_shownUploadApp;
};

}  // namespace orv
