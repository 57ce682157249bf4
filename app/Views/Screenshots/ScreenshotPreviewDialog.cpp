/*
 * Shows one image of a file list at a time and asks for it by signal. showPage() sets the page,
 * clears the old image and emits imageNeeded(); the answer comes back through setImage(), which
 * checks it against m_index. Both end in updateImage(), as does a resize, so the label always
 * follows m_image.
 */
#include "app/Views/Screenshots/ScreenshotPreviewDialog.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Views/Common/Typography.h"
#include "app/Views/Common/WindowFrameFit.h"
#include "utils/ui/PlainText.h"

namespace orv {

ScreenshotPreviewDialog::ScreenshotPreviewDialog(QStringList files, QWidget* parent)
    : QDialog(parent), m_files(std::move(files)), m_imageLabel(new QLabel), m_caption(qsw::plainLabel()) {
    setObjectName(QStringLiteral("screenshotPreview"));
    // The dialog must live on the heap, and a plain pointer to it dangles after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preview"));
    setAccessibleName(QStringLiteral("Preview"));
    m_imageLabel->setAlignment(Qt::AlignCenter);
    m_imageLabel->setMinimumSize(240, 320);
    // With the size hint ignored and an explicit minimum set, a large pixmap neither widens the
    // window nor stops it from shrinking.
    m_imageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFont(uiFont(12));
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(m_imageLabel, 1);
    layout->addWidget(m_caption);
    resize(520, 820);
    // A screenshot is taller than many screens: the window manager places it, this keeps it inside.
    WindowFrameFit::keepOnScreen(*this);
}

void ScreenshotPreviewDialog::showPage(int index) {
    // Paging stops at both ends: Left on the first page asks for -1 and changes nothing.
    if (m_files.isEmpty() || index < 0 || index >= m_files.size()) return;
    m_index = index;
    const QString file = m_files[index];
    const QString place = m_files.size() > 1
                              ? QStringLiteral("%1 of %2 \u2014 ").arg(index + 1).arg(m_files.size())
                              : QString();
    m_caption->setText(place + QFileInfo(file).fileName());
    m_imageLabel->setAccessibleName(QFileInfo(file).fileName());
    m_image = QImage();
    updateImage();
    // Emitted last, so a slot that calls setImage() at once finds m_index already set and its
    // image is not cleared again.
    Q_EMIT imageNeeded(index, file);
}

void ScreenshotPreviewDialog::setImage(int index, const QImage& image) {
    // The page number is enough to match, as the file list stays the same for the dialog's life.
    if (index != m_index) return;
    m_image = image;
    if (m_image.isNull()) m_imageLabel->setText(QStringLiteral("Couldn’t open this image."));
    updateImage();
}

void ScreenshotPreviewDialog::updateImage() {
    if (m_image.isNull()) {
        m_imageLabel->setPixmap(QPixmap());
        return;
    }
    // Scales to device pixels, always from the full image, so repeated resizing loses no quality.
    // A 1000×2000 image in a 400×600 label at ratio 2 becomes 600×1200 pixels, shown as 300×600.
    const qreal scale = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        m_image.scaled(m_imageLabel->size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(scale);
    m_imageLabel->setPixmap(pixmap);
}

void ScreenshotPreviewDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            showPage(m_index - 1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            showPage(m_index + 1);
            return;
        case Qt::Key_Space:
        case Qt::Key_Escape:
            close();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void ScreenshotPreviewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    updateImage();
}

}  // namespace orv
