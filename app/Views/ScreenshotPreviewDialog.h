#pragma once
// "Preview": a window over downloaded screenshot files that shows one image at a time, scaled to fit,
// with its place ("2 of 5") and file name. Left and Right (and Up, Down) page through the files; Space
// and Escape close it. Each image is decoded on a worker; a late decode for a page no longer shown is
// dropped. It deletes itself when closed.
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
    ScreenshotPreviewDialog(QStringList files, int start, QWidget* parent = nullptr);

    int index() const { return m_index; }
    const QStringList& files() const { return m_files; }
    // The decoded image of the page shown; null while it decodes or when it could not be read.
    const QImage& image() const { return m_image; }
    void showPage(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateImage();

    QStringList m_files;
    int m_index = -1;
    int m_generation = 0;
    QImage m_image;
    QLabel* m_imageLabel;
    QLabel* m_caption;
};

}  // namespace orv
