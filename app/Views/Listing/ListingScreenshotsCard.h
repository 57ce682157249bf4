#pragma once
// The Screenshots card of the Listing tab's page: a status line while the sets are fetched ("Fetching
// screenshots…" with a spinner), after a failure ("Couldn’t read the screenshots." and "Try Again"),
// without sets ("Not set", or that the language uses the primary language's screenshots), or one row
// per screenshot set (device name and count over a wrapping strip of thumbnails), in the order of
// their display types. The title row ends with the Quick Look slot and "Upload…".
//
// showScreenshots() reads the model and shows its sets in the rows and thumbnails the card has (a switch
// makes only what is missing); thumbnails load through the page's loader, their images kept in the page's
// table so a card built anew shows them at once. The card keeps no selection: it reports clicks on
// its thumbnails and the Quick Look button by signals, and the page tells it what is selected and
// what the Quick Look slot shows. "Try Again" and "Upload…" call the model.
//
// Main thread.
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>

#include "Model/Listing/ListingScreenshotSet.h"
#include "app/Views/Listing/ListingCard.h"

class QPushButton;
class QToolButton;

namespace orv {

class CircularSpinner;
class ListingModel;
class ListingThumbnail;

class ListingScreenshotsCard : public ListingCard {
    Q_OBJECT

public:
    // Starts loading a thumbnail; `done` runs on the main thread unless `context` is gone.
    using LoadThumbnail =
        std::function<void(const QUrl& url, QObject* context, std::function<void(QImage)> done)>;
    // What the Quick Look slot shows.
    enum class QuickLook { none, spinner, button };

    // `load` and `known` belong to the page and outlive the card; `load` may be empty (nothing loads).
    ListingScreenshotsCard(ListingModel& model, const LoadThumbnail& load, QHash<QString, QImage>& known,
                           Appearance appearance, QWidget* parent = nullptr);

    // Shows the model's screenshots at the screen's `scale`; true when widgets that take the focus
    // were made or went.
    bool showScreenshots(qreal scale);
    // The sets shown, in display order (empty unless loaded), and their screenshots' ids.
    const QList<ListingScreenshotSet>& shownSets() const { return m_shownSets; }
    const QStringList& shownOrder() const { return m_shownOrder; }
    // Rings the selected thumbnails.
    void showSelection(const QSet<QString>& selected);
    // Fills the Quick Look slot; the new button when one was made (the page puts it in the Tab order).
    QToolButton* setQuickLook(QuickLook wanted);
    QToolButton* quickLookButton() const;
    QPushButton* uploadButton() const { return m_upload; }

Q_SIGNALS:
    void thumbnailClicked(const QString& id, Qt::KeyboardModifiers modifiers, int clickCount);
    // Space on a focused thumbnail.
    void thumbnailActivated(const QString& id);
    void quickLookRequested();

private:
    enum class Status { none, fetching, failed, notSet, usesPrimary };
    struct Row {
        QWidget* row = nullptr;
        QLabel* title = nullptr;
        QWidget* strip = nullptr;
        QList<ListingThumbnail*> thumbnails;
    };

    void showStatus(Status status);
    // Shows `sets` in the rows; true when rows or thumbnails were made.
    bool showSets(const QList<ListingScreenshotSet>& sets, qreal scale);
    ListingThumbnail* makeThumbnail();

    ListingModel& m_model;
    const LoadThumbnail& m_load;
    QHash<QString, QImage>& m_known;
    Appearance m_appearance;
    // The status line: a spinner while fetching, the message, "Try Again" after a failure.
    QWidget* m_status;
    CircularSpinner* m_spinner;
    QLabel* m_message;
    QPushButton* m_tryAgain;
    Status m_shows = Status::none;
    QWidget* m_sets;
    QList<Row> m_rows;
    // What the rows show, and at which scale their images were asked for.
    QList<ListingScreenshotSet> m_rowsShow;
    qreal m_scale = 0;
    QList<ListingScreenshotSet> m_shownSets;
    QStringList m_shownOrder;
    QWidget* m_quickLookSlot;
    std::optional<QuickLook> m_quickLook;
    QPushButton* m_upload;
};

}  // namespace orv
