#pragma once
// One image of the screenshot upload sheet's review list: 96 high and as wide as the image's aspect
// ratio asks, the thumbnail clipped to a rounded rectangle (a grey placeholder without one), the
// selection border, and a green check in the top trailing corner when App Store Connect already holds
// the image. It takes clicks over its whole rectangle and reports them with their modifiers and
// count; Return on the focused cell counts as a plain click.
//
// The thumbnail is scaled once per pixel size, so scrolling repaints only copy pixels.
// Main thread.
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "app/Models/ScreenshotFile.h"

namespace orv {

class ScreenshotThumbnailCell : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal height = 96;
    static constexpr qreal cornerRadius = 6;

    ScreenshotThumbnailCell(const ScreenshotFile& file, const QImage& thumbnail, bool badge,
                            QWidget* parent = nullptr);

    // 96 × pixelWidth / pixelHeight, or 44.16 when the height is below 1.
    static qreal cellWidth(const ScreenshotFile& file);
    // The file name; with the badge, a second line "Already in App Store Connect".
    static QString helpText(const ScreenshotFile& file, bool badge);

    const QString& id() const { return m_id; }
    bool hasBadge() const { return m_badge; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    std::function<void(Qt::KeyboardModifiers modifiers, int clickCount)> clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_id;
    QImage m_thumbnail;
    // At most two pixel sizes.
    QList<QPixmap> m_scaled;
    bool m_badge;
    bool m_selected = false;
};

}  // namespace orv
