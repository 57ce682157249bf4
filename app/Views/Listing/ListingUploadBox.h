#pragma once
// The Listing tab's box for a screenshot upload that goes on after its sheet was closed: while it
// uploads, "Uploading screenshots to <target>" with a progress bar and the progress line, "Show
// Details" and "Stop"; once it has ended, whether everything went up (a green check on the accent
// tint) or not (a yellow triangle on the yellow tint) with the first result line, "Show Details" and
// "Close". It follows the model's changes by itself; the page only places it.
//
// Main thread.
#include <QWidget>
#include <memory>

#include "app/Models/Screenshots/ScreenshotUploadModel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orv {

class RoleLabel;
class TintedView;

class ListingUploadBox : public QWidget {
    Q_OBJECT

public:
    explicit ListingUploadBox(std::shared_ptr<ScreenshotUploadModel> upload, QWidget* parent = nullptr);

    // "Version <n>", or the app's name.
    static QString target(const ScreenshotUploadModel& upload);
    // The heading for the upload's state.
    static QString heading(const ScreenshotUploadModel& upload);

    const std::shared_ptr<ScreenshotUploadModel>& upload() const { return m_upload; }
    QLabel* headingLabel() const { return m_heading; }
    QLabel* detailLabel() const;
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* detailsButton() const { return m_details; }
    // "Stop" while uploading, else "Close".
    QPushButton* endButton() const { return m_end; }

Q_SIGNALS:
    // "Show Details".
    void detailsRequested();
    // "Close" of an ended upload.
    void dismissRequested();

private:
    void render();

    std::shared_ptr<ScreenshotUploadModel> m_upload;
    TintedView* m_background;
    QLabel* m_symbol;
    QLabel* m_heading;
    QProgressBar* m_progress;
    RoleLabel* m_detail;
    QPushButton* m_details;
    QPushButton* m_end;
};

}  // namespace orv
