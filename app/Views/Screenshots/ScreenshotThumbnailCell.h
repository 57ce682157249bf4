#pragma once
// One image of the screenshot upload sheet's review list: 96 high and as wide as the image's aspect
// ratio asks, the thumbnail clipped to a rounded rectangle (a grey placeholder without one), the
// selection border, and a green check in the top trailing corner when App Store Connect already holds
// the image. It takes clicks over its whole rectangle and reports them with their modifiers and
// count; Return on the focused cell counts as a plain click.
//
// The thumbnail is scaled once per pixel size (on the shared workers when the list prepares it), and the
// border, focus ring, badge and placeholder are drawn once per size and state into a picture shared by the
// cells alike, so a repaint only copies pixels.
// Main thread.
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "app/Models/Screenshots/ScreenshotFile.h"
#include "app/Models/Screenshots/ScreenshotThumbnail.h"
#include "utils/CancelToken.h"

namespace orv {

class ScreenshotThumbnailCell : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal height = 96;
    static constexpr qreal cornerRadius = 6;

    ScreenshotThumbnailCell(const ScreenshotFile& file, const QImage& thumbnail, bool badge,
                            QWidget* parent = nullptr);
    ~ScreenshotThumbnailCell() override;

    // The upload model's thumbnail as an image that shares the value's bytes (no copy); a null value
    // gives a null image.
    static QImage image(const ScreenshotThumbnail& thumbnail);
    // 96 × pixelWidth / pixelHeight, or 44.16 when the height is below 1.
    static qreal cellWidth(const ScreenshotFile& file);
    // The file name; with the badge, a second line "Already in App Store Connect".
    static QString helpText(const ScreenshotFile& file, bool badge);

    const QString& id() const { return m_id; }
    bool hasBadge() const { return m_badge; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // Whether the scaled thumbnail for painting at `ratio` is made or being made (always without a
    // thumbnail).
    bool hasPicture(qreal ratio) const;
    // Starts making the missing scaled thumbnails of `cells` for `ratio` on worker threads, so that a
    // list's first paint at a new ratio scales them side by side while it draws the rest; each cell
    // waits for its own when it paints, and when it goes before it paints.
    static void preparePictures(const QList<ScreenshotThumbnailCell*>& cells, qreal ratio);

Q_SIGNALS:
    // A left click (1) or double click (2), or Return or Enter as a click with only Ctrl and Shift
    // passed on.
    void clicked(Qt::KeyboardModifiers modifiers, int clickCount);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize pictureSize(qreal ratio) const;
    // The thumbnail scaled to fill the cell at `ratio`, corners cut; made here when not prepared.
    QPixmap picture(qreal ratio);
    // Any thread.
    static QImage scaledPicture(const QImage& thumbnail, const QSize& pixels, qreal ratio,
                                const QImage& mask);
    // Everything drawn over the picture for the cell's state at `ratio`.
    QPixmap frame(qreal ratio) const;
    static QImage cornerMask(const QSize& pixels, qreal ratio);

    QString m_id;
    QImage m_thumbnail;
    // At most two pixel sizes.
    QList<QPixmap> m_scaled;
    struct Pending {
        QSize pixels;
        QFuture<void> made;
        // Written by the worker; read once `made` has ended.
        std::shared_ptr<QImage> picture;
    };
    QList<Pending> m_pending;
    // Cancelled by the destructor, which waits for a picture begun: one not begun by then is not made.
    qsw::CancelToken m_cancel;
    bool m_badge;
    bool m_selected = false;
};

}  // namespace orv
