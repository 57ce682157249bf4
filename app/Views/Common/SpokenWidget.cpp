/*
 * Lets assistive technology read a painted widget through its virtual spoken methods, and keeps
 * the widget's drawing in a pixmap between paints. The constructor registers a factory that Qt
 * calls when it needs an interface for an object. Separately, paintCached() asks
 * hasCachedPicture() whether the stored pixmap still fits and redraws it if not.
 */
#include "app/Views/Common/SpokenWidget.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <mutex>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

namespace {

class SpokenAccessible : public QAccessibleWidget {
public:
    explicit SpokenAccessible(SpokenWidget* widget) : QAccessibleWidget(widget, widget->spokenRole()) {}

    QString text(QAccessible::Text t) const override {
        const auto* spoken = static_cast<const SpokenWidget*>(widget());
        switch (t) {
            case QAccessible::Name:
                return spoken->spokenName();
            case QAccessible::Value:
                return spoken->spokenValue();
            case QAccessible::Description:
                return spoken->accessibleDescription();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    // The picture is one element: its parts are not read one by one.
    int childCount() const override {
        // Must use the same test as child(), so that the count and the children handed out agree.
        return spoken()->spokenChildrenIgnored() ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        return spoken()->spokenChildrenIgnored() ? nullptr : QAccessibleWidget::child(index);
    }

private:
    const SpokenWidget* spoken() const { return static_cast<const SpokenWidget*>(widget()); }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* spokenFactory(const QString&, QObject* object) {
    if (auto* widget = qobject_cast<SpokenWidget*>(object)) return new SpokenAccessible(widget);
    return nullptr;
}

}  // namespace

SpokenWidget::SpokenWidget(QWidget* parent) : QWidget(parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(spokenFactory); });
}

}  // namespace orv

namespace orv {

bool SpokenWidget::hasCachedPicture(qreal devicePixelRatio) const {
    // Rounding matters at fractional ratios: a width of 101 at 1.5 is stored as 152 device pixels,
    // which gives back 101.33 and rounds to 101.
    return !m_cache.isNull() && m_cache.devicePixelRatio() == devicePixelRatio &&
           m_cache.deviceIndependentSize().toSize() == size() &&
           m_cacheDark == (ColorRoles::appearanceOf(this) == Appearance::dark);
}

void SpokenWidget::paintCached(QPainter& painter, const std::function<void(QPainter&)>& draw,
                               const QColor& background) {
    const qreal ratio = ColorRoles::devicePixelRatio(painter);
    // `draw` and `background` are used only on a miss, so a change in either needs
    // dropCachedPicture() first.
    if (!hasCachedPicture(ratio)) {
        m_cache = QPixmap(size() * ratio);
        // Set before the painter opens, so `draw` works in the widget's logical coordinates.
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(background.isValid() ? background : QColor(Qt::transparent));
        m_cacheDark = ColorRoles::appearanceOf(this) == Appearance::dark;
        QPainter picture(&m_cache);
        draw(picture);
    }
    painter.drawPixmap(QPointF(0, 0), m_cache);
}

}  // namespace orv
