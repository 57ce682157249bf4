#pragma once
// One metric per territory as a shaded world map inside a rounded card, with its legend along the
// bottom, an outline and a tooltip panel for the territory under the pointer, and a selection made by
// clicking.
//
// TerritoryMapGeometry turns the world outlines into paths in the view's coordinates (fitted into the
// card less the 30-point legend strip, 14 points in), gives the territories drawn smaller than 6
// points a dot at their label point instead, and answers which territory lies under a point: dots
// within 7 points first (the nearest), then the outlines under the even-odd rule (holes are outside),
// the earlier outline winning. The view keeps one geometry for its current size.
//
// The colours come from two fixed palettes (light and dark) picked by the view's appearance; a
// territory's fill is the ramp shade of its figure's bucket in the scale, the no-data fill without
// one, hatched when its figure is negative. Pointer moves repaint only when the hovered territory
// changes. The territories are painted on a worker for each change of figures, appearance, size or
// pixel ratio (painting them costs more than a frame); until that picture is there the card shows
// alone, and a picture of what is no longer shown is dropped. A painter that cannot keep a picture
// (a printer, a transformed one) gets everything at once.
//
// Main thread; the picture's work touches nothing of the view.
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "app/Models/Common/Appearance.h"
#include "app/Models/Territories/TerritoryReport.h"
#include "app/Models/Territories/TerritoryShapes.h"
#include "app/Models/Territories/TerritoryTable.h"
#include "app/Views/Common/LayerCache.h"
#include "app/Views/Territories/MapLayout.h"
#include "utils/WorkerCall.h"

class QLabel;
class QVBoxLayout;

namespace orv {

struct TerritoryMapGeometry {
    static constexpr double legendStrip = 30;
    static constexpr double inset = 14;
    static constexpr double tinyExtent = 6;
    static constexpr double dotHitRadius = 7;

    struct Entry {
        QString code;
        QPainterPath path;
        QRectF box;
    };

    QSizeF size;
    MapLayout layout;
    QList<Entry> paths;
    // Code -> the dot's centre, in the order the codes first appear.
    QList<QPair<QString, QPointF>> dots;

    static TerritoryMapGeometry build(const TerritoryShapes& shapes, const QSizeF& size);
    std::optional<QString> territoryCode(const QPointF& point) const;
    std::optional<QPointF> dot(const QString& code) const;
};

// The six colours of one appearance.
struct TerritoryMapPalette {
    QColor background;
    QColor noData;
    QColor hatch;
    QColor selection;
    QColor hover;
    std::array<QColor, 5> ramp;

    static const TerritoryMapPalette& of(Appearance appearance);
};

struct TerritoryLegendItem {
    QColor color;
    QString label;
    bool hatched = false;
    bool operator==(const TerritoryLegendItem&) const = default;
};

class TerritoryMapTooltipView : public QWidget {
    Q_OBJECT
public:
    explicit TerritoryMapTooltipView(QWidget* parent = nullptr);
    void configure(const TerritoryTooltip& tooltip);
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_stack;
};

class TerritoryMapView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* baseAccessibleName =
        "World map of the selected metric by territory. The table below lists the same figures.";

    explicit TerritoryMapView(QWidget* parent = nullptr);
    ~TerritoryMapView() override;
    // Outlines other than the shipped ones (tests); nothing draws an empty card-less view.
    void setShapes(std::optional<TerritoryShapes> shapes);

    void setValues(const QHash<QString, double>& values);
    const QHash<QString, double>& values() const { return m_values; }
    void setScale(const TerritoryMapScale& scale);
    const TerritoryMapScale& scale() const { return m_scale; }
    void setCurrency(const QString& currency);
    void setSelectedCode(const std::optional<QString>& code);
    const std::optional<QString>& selectedCode() const { return m_selected; }
    const std::optional<QString>& hoverCode() const { return m_hover; }

    std::function<std::optional<TerritoryTooltip>(const QString& code)> tooltipProvider;

    // The geometry for the current size (rebuilt when the size changed); nothing without outlines.
    const TerritoryMapGeometry* currentGeometry();
    std::optional<QString> territoryCode(const QPointF& point);
    int geometryBuilds() const { return m_geometryBuilds; }
    void updateTooltip();
    TerritoryMapTooltipView* tooltip() const { return m_tooltip; }

    // "None", the scale's labels, and "Net refunds" when a figure is negative.
    static QList<TerritoryLegendItem> legendItems(const QHash<QString, double>& values,
                                                  const TerritoryMapScale& scale, const QString& currency,
                                                  const TerritoryMapPalette& palette);
    // The legend's text size factor for a width: 1 when everything fits, never below 8.5 / 11.
    static double legendScale(const QList<TerritoryLegendItem>& items, double width);
    // The rounded card alone; the card with its territories as the worker paints them (any thread);
    // the legend; and the hover and selection outlines.
    static void paintCard(QPainter& painter, const QSizeF& size, const TerritoryMapPalette& palette,
                          const QColor& cardEdge);
    static void paintTerritories(QPainter& painter, const QSizeF& size, const TerritoryMapGeometry& geometry,
                                 const QHash<QString, double>& values, const TerritoryMapScale& scale,
                                 const TerritoryMapPalette& palette, const QColor& cardEdge);
    void paintLegend(QPainter& painter, Appearance appearance);
    void paintOutlines(QPainter& painter, Appearance appearance);
    // Whether the territories of what is shown now are painted (false while the worker paints them).
    bool hasTerritoriesPicture() const {
        return !m_picture.isNull() && m_pictureKey == m_wantedKey && m_pictureVersion == m_version;
    }

Q_SIGNALS:
    // A click chose a territory, or none (outside every territory).
    void territorySelected(const std::optional<QString>& code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QColor fillColor(const QString& code, const QHash<QString, double>& values,
                            const TerritoryMapScale& scale, const TerritoryMapPalette& palette);
    // Starts the picture of `key` unless it is being made.
    void paintOnWorker(const QString& key, Appearance appearance, qreal ratio);
    void placeTooltip(const QPointF& pointer);
    void refreshAccessibleName();

    QHash<QString, double> m_values;
    TerritoryMapScale m_scale;
    QString m_currency = QStringLiteral("USD");
    std::optional<QString> m_selected;
    std::optional<QString> m_hover;
    std::optional<TerritoryShapes> m_shapes;
    std::optional<TerritoryMapGeometry> m_geometry;
    int m_geometryBuilds = 0;
    quint64 m_version = 0;
    // The territories' picture, the key it was made for, the key of what is shown now (empty before
    // the first paint) and the work making it.
    QImage m_picture;
    QString m_pictureKey;
    quint64 m_pictureVersion = 0;
    QString m_wantedKey;
    QString m_paintingKey;
    qsw::CancelToken m_painting;
    QFuture<void> m_paintWork;
    TerritoryMapTooltipView* m_tooltip;
};

}  // namespace orv
