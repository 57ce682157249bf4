#pragma once
// One screenshot in the Listing tab's Screenshots card: the image, rounded, at a fixed height of 150
// and the screenshot's proportions, or a placeholder saying what keeps the image away (rejected,
// still processing, failed to load; nothing while it loads). A switch shows another screenshot in the
// same thumbnail. A selected thumbnail wears a blue ring, a focused one a thin blue border.
//
// It reports clicks (with their modifiers and count: two for a double click) and Space by signals;
// the card decides what they select. Main thread.
#include <QImage>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "Model/Listing/ListingScreenshot.h"

namespace orv {

class ListingThumbnail : public QWidget {
    Q_OBJECT

public:
    explicit ListingThumbnail(QWidget* parent = nullptr);

    // Takes `screenshot`'s id, size, tooltip and name, and its image address at the thumbnail's pixel
    // height (none: no image to load). True when the caller should load the image at imageKey().
    bool present(const ListingScreenshot& screenshot, const std::optional<QUrl>& url);
    // The image at `key` arrived (a null image: it could not be loaded); ignored when the thumbnail
    // shows another address by now.
    void imageArrived(const QString& key, const QImage& arrived);
    void setSelected(bool selected);

    const QString& id() const { return m_id; }
    // The address of the image shown or being loaded; empty without one.
    const QString& imageKey() const { return m_imageKey; }
    const QImage& image() const { return m_image; }
    bool isSelected() const { return m_selected; }

Q_SIGNALS:
    void clicked(Qt::KeyboardModifiers modifiers, int clickCount);
    // Space on the focused thumbnail: Quick Look.
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Phase { rejected, processing, loading, loaded, failed };

    QString phaseMessage() const;
    void setPhase(Phase phase);

    QString m_id;
    QString m_imageKey;
    QImage m_image;
    bool m_selected = false;
    Phase m_phase = Phase::loading;
};

}  // namespace orv
