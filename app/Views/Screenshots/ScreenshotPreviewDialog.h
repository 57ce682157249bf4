#pragma once
// "Preview": a window over downloaded screenshot files that shows one image at a time, scaled to fit,
// with its place ("2 of 5") and file name. Left and Right (and Up, Down) page through the files; Space
// and Escape close it. The window decodes nothing itself: it asks for each page's image
// (imageNeeded()) and shows what it is given for the page on screen (setImage()); an image for a page
// no longer shown is dropped. ScreenshotPreviewController opens one with its decoder. It deletes
// itself when closed.
//
// Main thread.
#include <QDialog>
#include <QImage>
#include <QStringList>

class QLabel;

namespace orv {

class ScreenshotPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // Shows nothing until showPage(): the owner connects imageNeeded() first.
    ScreenshotPreviewDialog(QStringList files, QWidget* parent = nullptr);

    int index() const { return m_index; }
    const QStringList& files() const { return m_files; }
    // The decoded image of the page shown; null while it decodes or when it could not be read.
    const QImage& image() const { return m_image; }
    void showPage(int index);
    // The decoded image of page `index` (null: it could not be read); dropped unless that page is shown.
    void setImage(int index, const QImage& image);

Q_SIGNALS:
    // The page shown now needs its image (asked again each time the page is shown).
    void imageNeeded(int index, const QString& file);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateImage();

    QStringList m_files;
    int m_index = -1;
    QImage m_image;
    QLabel* m_imageLabel;
    QLabel* m_caption;
};

}  // namespace orv
