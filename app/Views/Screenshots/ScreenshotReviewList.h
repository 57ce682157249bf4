#pragma once
// The scrolling content of the screenshot upload sheet while it reviews or uploads: the result lines
// of the last upload, a menu per language code that needs the developer's choice, one row per
// language of the chosen display size (its status and its thumbnails), and the images that will not
// be uploaded with their reasons behind a disclosure.
//
// Everything is read from the ScreenshotUploadModel and rebuilt on its changes; the view keeps only
// whether the disclosure is open. The sheet owns the selection and hands it in with render(); clicks
// on thumbnails and on empty background come back as signals. The language menus write the model's
// choices and rebuild its plan.
//
// Main thread.
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "app/Models/Screenshots/ScreenshotUploadPlan.h"
#include "app/Views/Screenshots/ThumbnailSelection.h"

class QToolButton;
class QVBoxLayout;

namespace orv {

class ScreenshotThumbnailCell;

class ScreenshotReviewList : public QWidget {
    Q_OBJECT

public:
    // A status line and whether it is drawn as a warning (orange).
    struct Status {
        QString text;
        bool warning = false;
        bool operator==(const Status&) const = default;
    };

    ScreenshotReviewList(ScreenshotUploadModel& model, QWidget* parent = nullptr);

    // Rebuilds from the model with `selection` and the rows shown.
    void render(const ThumbnailSelection& selection, const QList<ScreenshotUploadPlan::Row>& visibleRows);
    // Redraws the selection borders only.
    void showSelection(const ThumbnailSelection& selection);

    // ---- texts ----
    // The English (en_US) name of a locale code, else the code.
    static QString languageDisplayName(const QString& locale);
    static Status rowStateText(const ScreenshotUploadModel::RowState& state);
    // `read`: the model's read of App Store Connect has finished.
    static Status planStatusText(const ScreenshotUploadPlan::Row& row, bool read);
    static QString rowHelpText(const ScreenshotUploadPlan::Row& row,
                               const std::optional<ScreenshotUploadModel::RowState>& state);
    static QString unplacedReasonText(const ScreenshotUploadPlan::Unplaced::Reason& reason,
                                      const QString& platform);
    // "“<code>” (<n> image[s])".
    static QString ambiguousLabel(const ScreenshotUploadPlan::AmbiguousCode& code);
    // "Choose…", or the chosen languages' names joined with ", ".
    static QString ambiguousMenuTitle(const ScreenshotUploadPlan::AmbiguousCode& code);
    // "1 file won’t be uploaded" / "<n> files won’t be uploaded".
    static QString unplacedTitle(qsizetype count);
    static constexpr const char* noRowsText = "None of these images could be placed.";

    // ---- for tests ----
    QToolButton* unplacedDisclosure() const { return m_disclosure; }
    bool isUnplacedOpen() const { return m_unplacedOpen; }
    QList<ScreenshotThumbnailCell*> cells() const;

Q_SIGNALS:
    // A single or double click on a thumbnail.
    void thumbnailClicked(const ScreenshotFile& file, Qt::KeyboardModifiers modifiers, int clickCount);
    // A click on empty background.
    void backgroundClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Paints nothing itself: readies the scaled thumbnails of the cells it exposes, all at once,
    // before they paint.
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* summaryBox();
    QWidget* languageChoices();
    QWidget* row(const ScreenshotUploadPlan::Row& row, const ThumbnailSelection& selection);
    QWidget* unplacedFiles();

    ScreenshotUploadModel& m_model;
    QVBoxLayout* m_layout;
    QPointer<QToolButton> m_disclosure;
    bool m_unplacedOpen = false;
};

}  // namespace orv
