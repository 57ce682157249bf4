#pragma once
// A painted widget that assistive technology reads as one element with a name, a value and a
// description (a chart reads its figures, a report cover its period), its children ignored. The
// accessible interface is installed for every SpokenWidget the first time one is made.
#include <QAccessible>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

namespace orv {

class SpokenWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpokenWidget(QWidget* parent = nullptr);

    virtual QString spokenName() const { return accessibleName(); }
    virtual QString spokenValue() const { return QString(); }
    virtual QAccessible::Role spokenRole() const { return QAccessible::Graphic; }
    // A picture is one element; a group (a card) keeps its children (its buttons).
    virtual bool spokenChildrenIgnored() const { return true; }

    // Whether the cached picture is there for the current size, pixel ratio and appearance.
    bool hasCachedPicture(qreal devicePixelRatio) const;

protected:
    // Paints the widget's picture, drawn by `draw` only when there is none yet for its size, the
    // painter's pixel ratio and the appearance (the list's cards are painted again and again while
    // they scroll, and their pictures do not change).
    // With a `background` the picture is opaque (the widget's corners show that colour), which is
    // cheaper to paint.
    void paintCached(QPainter& painter, const std::function<void(QPainter&)>& draw,
                     const QColor& background = QColor());
    // The content changed: the next paint draws it again.
    void dropCachedPicture() { m_cache = QPixmap(); }

private:
    QPixmap m_cache;
    bool m_cacheDark = false;
};

}  // namespace orv
