#pragma once
// The screenshot upload sheet over one ScreenshotUploadModel: a header (the app's icon, "Upload
// Screenshots", the version and platform, and the Quick Look button while thumbnails are selected),
// a body by phase (a drop zone while choosing, a spinner while the images are read, the review pane
// with its top bar and review list while reviewing or uploading) on the sheet body colour, and a
// footer by phase (progress, "Stop" and "Close" while uploading; the review sentence, "Choose Another
// Folder…", "Cancel" or "Done", and "Upload" otherwise).
//
// The view keeps only transient state: whether a drag is over the body, the thumbnail selection and
// the preview window. Every control calls one model operation; the model does its reads and scans on
// workers, so nothing here blocks the main thread. Drops and chosen folders are refused while the
// model is reading images or uploading.
//
// present() shows it as a window-modal sheet of 900 by at most 640 over a presenter; the model's
// closed then dismisses the sheet and reports whether App Store Connect changed.
//
// Main thread.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "app/Views/Screenshots/ThumbnailSelection.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace orv {

class ListingSheetHeader;
class ScreenshotReviewList;

class ScreenshotUploadView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 900;
    static constexpr int sheetHeight = 640;

    ScreenshotUploadView(std::shared_ptr<ScreenshotUploadModel> model, const QImage& icon,
                         QWidget* parent = nullptr);
    ~ScreenshotUploadView() override;

    // Shows the sheet for `model` over `presenter`'s window and makes the model's closed() dismiss it
    // (not when the presenter is gone by then). The presenter connects its own handling of closed()
    // with the sheet as context, so that it runs after the dismissal and not once the sheet is gone.
    // Nothing, and null, when the presenter is in no shown window or the window shows a sheet already.
    // `openPreview` opens the preview window over files (the controller's, with its decoder).
    static QDialog* present(
        std::shared_ptr<ScreenshotUploadModel> model, const QImage& icon, QWidget* presenter,
        std::function<QDialog*(const QStringList& files, int start, QWidget* parent)> openPreview = {});

    ScreenshotUploadModel& model() const { return *m_model; }

    // Where "Choose Folder…" asks for a folder; answers once with the chosen paths (empty when
    // cancelled) unless `context` is gone. By default the desktop's folder chooser, opening in
    // folderChooserStart().
    std::function<void(QObject* context, std::function<void(QStringList)> done)> chooseFolderPanel;
    // The desktop's pictures folder, or the home folder where there is none (a chooser given a folder
    // that is missing opens in the program's working folder).
    static QString folderChooserStart();
    // Opens the preview window over `files` at `start` with its decoder (not yet shown); present()
    // gives the application's. Without it there is no preview.
    std::function<QDialog*(const QStringList& files, int start, QWidget* parent)> openPreview;

    // ---- selection and preview ----
    QList<ScreenshotUploadPlan::Row> visibleRows() const;
    QList<ScreenshotFile> visibleFiles() const;
    QList<ScreenshotFile> selectedFiles() const;
    // The files the preview pages through: the selected ones when two or more, else all shown; files
    // that cannot be sent are left out.
    QStringList previewItems() const;
    const ThumbnailSelection& selection() const { return m_selection; }
    const std::optional<QString>& previewPath() const { return m_previewPath; }
    void thumbnailClicked(const ScreenshotFile& file, Qt::KeyboardModifiers modifiers, int clickCount);
    void previewSelection();
    void clearSelection();
    void pruneSelection();

    // ---- choosing ----
    void chooseFolder();
    // False (and nothing happens) while images are read or an upload runs.
    bool acceptDrop(const QList<QUrl>& urls);
    bool isDropTargeted() const { return m_dropTargeted; }

    // The Escape action of the sheet: close() of the model.
    void cancelAction();

    // ---- for tests ----
    ListingSheetHeader* header() const { return m_header; }
    QWidget* body() const;
    QToolButton* quickLookButton() const { return m_quickLook; }
    QPushButton* chooseFolderButton() const { return m_chooseFolder; }
    QPushButton* chooseAnotherButton() const { return m_chooseAnother; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* uploadButton() const { return m_upload; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* footerText() const { return m_footerText; }
    QProgressBar* progressBar() const { return m_progress; }
    QComboBox* displaySizePicker() const { return m_displaySize; }
    QLabel* displaySizeLabel() const { return m_displaySizeLabel; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    ScreenshotReviewList* reviewList() const { return m_list; }
    QDialog* previewDialog() const { return m_previewDialog; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class DropZone;

    QWidget* makeChoosingBody();
    QWidget* makeScanningBody();
    QWidget* makeReviewPane();
    QWidget* makeFooter();
    void render();
    void renderTopBar();
    void renderFooter();
    void renderList();
    void updateQuickLook();
    void setDropTargeted(bool targeted);

    std::shared_ptr<ScreenshotUploadModel> m_model;
    ListingSheetHeader* m_header;
    QToolButton* m_quickLook;
    QStackedWidget* m_body;
    DropZone* m_dropZone;
    QWidget* m_scanning;
    QWidget* m_reviewPane;
    QWidget* m_dropOverlay;
    QPushButton* m_chooseFolder;
    // Top bar.
    QLabel* m_sourceName;
    QWidget* m_reading;
    QWidget* m_readFailed;
    QLabel* m_readFailedText;
    QPushButton* m_tryAgain;
    QLabel* m_displaySizeLabel;
    QComboBox* m_displaySize;
    QScrollArea* m_scroll;
    ScreenshotReviewList* m_list;
    // Footer.
    QProgressBar* m_progress;
    QLabel* m_progressText;
    QLabel* m_footerText;
    QPushButton* m_chooseAnother;
    QPushButton* m_cancel;
    QPushButton* m_upload;
    QPushButton* m_stop;
    QPushButton* m_close;

    ThumbnailSelection m_selection;
    std::optional<QString> m_previewPath;
    QPointer<QDialog> m_previewDialog;
    // The ids of the rows last shown; none before the review list was first shown.
    std::optional<QStringList> m_shownRowIDs;
    bool m_dropTargeted = false;
    bool m_shownOnce = false;
};

}  // namespace orv
