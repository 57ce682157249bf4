/*
 * Shows one screenshot through a small set of phases, which decide what is painted and what screen
 * readers are told. present() sets the address and the starting phase, the owner loads the image
 * when told to, and imageArrived() ends the loading as loaded or failed. The address serves as the
 * key that ties an answer to its request, so late answers for an earlier screenshot are dropped.
 * Selection is kept apart from the phases and only affects the outline.
 */
#include "app/Views/Listing/ListingThumbnail.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

ListingThumbnail::ListingThumbnail(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

bool ListingThumbnail::present(const ListingScreenshot& screenshot, const std::optional<QUrl>& url) {
    // The test for an empty name covers the first call with an empty id, which equals the initial
    // m_id.
    if (m_id != screenshot.id || objectName().isEmpty()) {
        m_id = screenshot.id;
        setObjectName(QStringLiteral("listing.thumbnail.") + m_id);
    }
    // Unless both sizes are known and above zero, a portrait shape is assumed: 150 × 0.46 gives 69
    // × 150. With 1242 × 2208 the ratio is 0.5625 and the width 84.
    const double ratio =
        screenshot.width && screenshot.height && *screenshot.height > 0 && *screenshot.width > 0
            ? double(*screenshot.width) / double(*screenshot.height)
            : 0.46;
    const QSize size(int(std::lround(150 * ratio)), 150);
    if (minimumSize() != size || maximumSize() != size) setFixedSize(size);
    QStringList tip;
    if (screenshot.fileName) tip.append(*screenshot.fileName);
    tip.append(screenshot.deliveryErrors);
    const QString joined = qsw::plainToolTip(tip.join(QLatin1Char('\n')));
    if (toolTip() != joined) setToolTip(joined);
    const QString name = screenshot.fileName.value_or(QStringLiteral("Screenshot"));
    if (accessibleName() != name) setAccessibleName(name);
    // A rejected screenshot shows so even when App Store Connect still offers an image.
    const bool rejected = screenshot.deliveryState == QStringLiteral("FAILED");
    // Rejected and processing screenshots both have an empty key, which is why the test below also
    // compares the phases: a change from one to the other must still be shown.
    const QString key = rejected || !url ? QString() : url->toString();
    const Phase phase = rejected ? Phase::rejected : !url ? Phase::processing : Phase::loading;
    // Already loading, loaded or failed at this address; or the same placeholder.
    if (key == m_imageKey && (!key.isEmpty() || phase == m_phase)) return false;
    m_imageKey = key;
    // Drops the previous screenshot's image, so image() never returns one that belongs to another
    // key.
    m_image = QImage();
    setPhase(phase);
    return !key.isEmpty();
}

void ListingThumbnail::imageArrived(const QString& key, const QImage& arrived) {
    // The second test is needed because an empty key would match a thumbnail that has no address,
    // and its placeholder would be lost.
    if (key != m_imageKey || key.isEmpty()) return;  // another screenshot by now
    m_image = arrived;
    setPhase(arrived.isNull() ? Phase::failed : Phase::loaded);
}

void ListingThumbnail::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

QString ListingThumbnail::phaseMessage() const {
    switch (m_phase) {
        case Phase::rejected:
            return QStringLiteral("Rejected by Apple");
        case Phase::processing:
            return QStringLiteral("Processing");
        case Phase::failed:
            return QStringLiteral("Couldn’t load");
        case Phase::loading:
        case Phase::loaded:
            break;
    }
    return {};
}

void ListingThumbnail::setPhase(Phase phase) {
    m_phase = phase;
    // Screen readers hear what the placeholder says.
    const QString message = phaseMessage();
    if (accessibleDescription() != message) setAccessibleDescription(message);
    update();
}

void ListingThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    QPainterPath path;
    // The inset of half a pixel keeps a border 1 wide, drawn centered on the path, inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (m_phase == Phase::loaded) {
        // Filled, in proportion, the overflow cut by the rounded clip.
        painter.setClipPath(path);
        // The image covers the whole thumbnail: 300 × 300 in a thumbnail of 69 × 150 is scaled to
        // 150 × 150 and starts at x = (69 − 150) / 2 = −40.5, so both sides are cut equally.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                            scaled);
        painter.drawImage(target, m_image);
        // The clip has to go before the outline is drawn, or it would cut off the outer half of
        // the line.
        painter.setClipping(false);
    } else {
        painter.fillPath(path, ColorRoles::withAlphaScaled(
                                   ColorRoles::color(ColorRole::quaternaryLabel, appearance), 0.35));
        const QString message = phaseMessage();
        if (!message.isEmpty()) {
            painter.setPen(ColorRoles::color(ColorRole::secondaryLabel, appearance));
            painter.setFont(uiFont(11));
            painter.drawText(QRectF(rect()).adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                             message);
        }
    }
    // Selection comes before focus, so a thumbnail with both shows only the ring. The ring is 3
    // wide and inset by 1.5, which puts its outer edge on the widget's edge, with a corner radius
    // of 6.5 + 1.5 = 8.
    if (m_selected) {
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6.5, 6.5);
        painter.setPen(QPen(ColorRoles::color(ColorRole::systemBlue, appearance), 3));
        painter.drawPath(inner);
    } else if (hasFocus()) {
        painter.setPen(QPen(ColorRoles::color(ColorRole::systemBlue, appearance), 1.5));
        painter.drawPath(path);
    } else {
        painter.setPen(
            QPen(ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 0.55), 1));
        painter.drawPath(path);
    }
}

void ListingThumbnail::mousePressEvent(QMouseEvent* event) {
    Q_EMIT clicked(event->modifiers(), 1);
}

void ListingThumbnail::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the first press of a double click to mousePressEvent(), so the receiver gets a
    // count of 1 and then a count of 2.
    Q_EMIT clicked(event->modifiers(), 2);
}

// Other keys go to QWidget, which ignores them, so the parent widgets can still handle them.
void ListingThumbnail::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space)
        Q_EMIT activated();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace orv
