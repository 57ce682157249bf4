/*
 * Draws a map of territories coloured by value, with a legend, outlines and a tooltip, and turns
 * pointer positions into territory codes. The data setters raise m_version, a part of the key by
 * which paintEvent() asks for a finished picture; if there is none, paintOnWorker() paints it off
 * the main thread and requests a repaint once it arrives. The legend and the hover and selection
 * outlines are drawn over that picture at each paint, so moving the pointer needs no new one.
 * currentGeometry() keeps the paths and dots for the current size and serves both hit tests and
 * outlines.
 */
#include "app/Views/Territories/TerritoryMapView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr double kDotDiameter = 8;
// The outline's radius is 5.5 against the dot's 4, so the ring stands clear of the dot it marks.
constexpr double kDotOutline = 11;
// Legend text is 11 * scale, so this floor keeps it from going below 8.5.
constexpr double kMinimumLegendScale = 8.5 / 11;

QColor hex(const char* text) {
    return QColor(QString::fromLatin1(text));
}

// Lines up and to the right at 45 degrees, every 4 points, across `rect`.
void hatch(QPainter& p, const QRectF& rect, const QColor& color) {
    // The lines start one height left of the rectangle so that its upper left corner is covered:
    // 20 wide and 8 high gives starts from -8 to 16, seven lines. They run out past both sides, so
    // callers set a clip first.
    p.setPen(QPen(color, 1));
    const double h = rect.height();
    for (double x = rect.left() - h; x < rect.right(); x += 4)
        p.drawLine(QPointF(x, rect.bottom()), QPointF(x + h, rect.top()));
}

QAccessibleInterface* mapAccessible(const QString& className, QObject* object) {
    // Qt offers the factory other classes too; null leaves them to other factories. isWidgetType()
    // is what makes the static_cast valid.
    if (className == QLatin1String("orv::TerritoryMapView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

}  // namespace

// ---- geometry ----

TerritoryMapGeometry TerritoryMapGeometry::build(const TerritoryShapes& shapes, const QSizeF& size) {
    // The legend's strip is taken off the bottom before the inset; max() keeps a view lower than
    // the strip from giving a negative height here.
    const QRectF area = QRectF(0, 0, size.width(), std::max(size.height() - legendStrip, 0.0))
                            .adjusted(inset, inset, -inset, -inset);
    TerritoryMapGeometry g{size, MapLayout(shapes.bounds, area), {}, {}};
    // Several shapes may share a code, so boxes are joined per code. QHash has no fixed order; the
    // separate list keeps the order of first appearance, which also settles ties between dots in
    // the hit test.
    QHash<QString, QRectF> boxes;
    QHash<QString, QPointF> labels;
    QStringList order;
    g.paths.reserve(shapes.shapes.size());
    for (const TerritoryShapes::Shape& shape : shapes.shapes) {
        QPainterPath path = g.layout.path(shape);
        // Odd-even filling leaves a ring inside another one open as a hole, whichever way its
        // points run.
        path.setFillRule(Qt::OddEvenFill);
        const QRectF box = path.boundingRect();
        g.paths.append({shape.code, path, box});
        // Must come before the next line, which adds the code to boxes.
        if (!boxes.contains(shape.code)) order.append(shape.code);
        // The right side of an assignment is evaluated first, so contains() still answers for the
        // time before operator[] inserts an empty box.
        boxes[shape.code] = boxes.contains(shape.code) ? boxes[shape.code].united(box) : box;
        // If several shapes of one code carry a label, the last one counts.
        if (shape.label) labels[shape.code] = g.layout.project(*shape.label);
    }
    for (const QString& code : order) {
        const QRectF box = boxes.value(code);
        // The larger side of the joined box decides, so a long thin territory gets no dot, nor
        // does a scattered one whose parts lie far apart.
        if (code.isEmpty() || std::max(box.width(), box.height()) >= tinyExtent || !labels.contains(code))
            continue;
        g.dots.append({code, labels.value(code)});
    }
    return g;
}

// Dots are tried before shapes, because a tiny territory could hardly be hit otherwise, even where
// its dot lies over a neighbour. The nearest dot wins, a distance of exactly dotHitRadius still
// counts, and of two equally near the earlier one is kept.
std::optional<QString> TerritoryMapGeometry::territoryCode(const QPointF& point) const {
    std::optional<QString> nearest;
    double best = dotHitRadius;
    for (const auto& [code, centre] : dots) {
        const double d = std::hypot(point.x() - centre.x(), point.y() - centre.y());
        if (d <= best && (!nearest || d < best)) {
            best = d;
            nearest = code;
        }
    }
    if (nearest) return nearest;
    // The box is a cheap test that spares most shapes the exact one. Shapes without a code cannot
    // be hit.
    for (const Entry& entry : paths)
        if (!entry.code.isEmpty() && entry.box.contains(point) && entry.path.contains(point))
            return entry.code;
    return std::nullopt;
}

std::optional<QPointF> TerritoryMapGeometry::dot(const QString& code) const {
    for (const auto& [dotCode, centre] : dots)
        if (dotCode == code) return centre;
    return std::nullopt;
}

// ---- palette and legend ----

const TerritoryMapPalette& TerritoryMapPalette::of(Appearance appearance) {
    // Both ramps run from the shade nearest the background to the one farthest from it, so the
    // light one gets darker and the dark one lighter. A ramp index thus means the same strength in
    // either appearance.
    static const TerritoryMapPalette light{
        hex("#FCFCFB"), hex("#E6E5E1"),
        hex("#8F8E89"), hex("#1F1F1E"),
        hex("#6B6A66"), {hex("#86B6EF"), hex("#5598E7"), hex("#2A78D6"), hex("#1C5CAB"), hex("#0D366B")}};
    static const TerritoryMapPalette dark{
        hex("#1A1A19"), hex("#2E2E2C"),
        hex("#8A8984"), hex("#EDEDEB"),
        hex("#A3A29D"), {hex("#184F95"), hex("#256ABF"), hex("#3987E5"), hex("#6DA7EC"), hex("#B7D3F6")}};
    return appearance == Appearance::dark ? dark : light;
}

QList<TerritoryLegendItem> TerritoryMapView::legendItems(const QHash<QString, double>& values,
                                                         const TerritoryMapScale& scale,
                                                         const QString& currency,
                                                         const TerritoryMapPalette& palette) {
    // The entry for no data comes first, then one per label of the scale, and the hatched one only
    // if some value is negative. shade() must yield an index within the ramp's five colours, which
    // is used directly.
    QList<TerritoryLegendItem> items{{palette.noData, QStringLiteral("None"), false}};
    const QStringList labels = scale.legendLabels(currency);
    for (qsizetype i = 0; i < labels.size(); ++i)
        items.append({palette.ramp[size_t(scale.shade(int(i)))], labels[i], false});
    if (std::any_of(values.begin(), values.end(), [](double v) { return v < 0; }))
        items.append({palette.noData, QStringLiteral("Net refunds"), true});
    return items;
}

double TerritoryMapView::legendScale(const QList<TerritoryLegendItem>& items, double width) {
    // 18 points are kept free on each side, matching the x at which paintLegend() starts.
    const double available = width - 36;
    if (available <= 0) return kMinimumLegendScale;
    double s = 1;
    // Text width does not shrink exactly with the font size, so the scale is measured again after
    // each step. With 264 available and a total of 316, the first step gives 264 / 316 * 0.995,
    // about 0.83. The loop ends when the items fit, at the floor, or after six rounds.
    for (int round = 0; round < 6; ++round) {
        const QFontMetricsF metrics(uiFont(11 * s));
        // Each item takes a swatch of 12, a gap of 5 and 16 before the next, together 33; the last
        // one needs no gap after it. paintLegend() steps by the same numbers, so change them
        // together.
        double total = 33 * s * double(items.size()) - 16 * s;
        for (const auto& item : items) total += metrics.horizontalAdvance(item.label);
        if (total > available && s > kMinimumLegendScale)
            s = std::max(s * available / total * 0.995, kMinimumLegendScale);
        else
            break;
    }
    return s;
}

// ---- tooltip panel ----

TerritoryMapTooltipView::TerritoryMapTooltipView(QWidget* parent)
    : QWidget(parent), m_stack(new QVBoxLayout(this)) {
    m_stack->setContentsMargins(11, 9, 11, 10);
    m_stack->setSpacing(3);
    // The panel lies over the map; if it took the mouse, the map would lose its moves and get a
    // leave event as soon as the pointer touched it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void TerritoryMapTooltipView::configure(const TerritoryTooltip& tooltip) {
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted.
    while (QLayoutItem* item = m_stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The colours are written into the labels' palettes here, so a change of palette needs another
    // configure(); changeEvent() brings that about.
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const auto addLabel = [&](const QString& text, const QFont& font, ColorRole role) {
        auto* label = qsw::plainLabel(text);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(role, appearance));
        label->setPalette(palette);
        m_stack->addWidget(label);
        return label;
    };
    int widest = 0;
    widest = std::max(
        widest, addLabel(tooltip.title, uiFont(13, QFont::DemiBold), ColorRole::label)->sizeHint().width());
    for (const QString& line : tooltip.lines)
        widest = std::max(widest, addLabel(line, uiFont(12), ColorRole::secondaryLabel)->sizeHint().width());
    // No layout holds the panel, so it sizes itself: the widest label plus the left and right
    // margins of 11 set in the constructor.
    resize(11 + 11 + widest, m_stack->sizeHint().height());
}

QStringList TerritoryMapTooltipView::texts() const {
    QStringList out;
    for (int i = 0; i < m_stack->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(m_stack->itemAt(i)->widget())) out.append(label->text());
    return out;
}

void TerritoryMapTooltipView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    p.setPen(QPen(ColorRoles::color(ColorRole::separator, appearance), 0.5));
    p.setBrush(ColorRoles::color(ColorRole::controlBackground, appearance));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- the view ----

TerritoryMapView::TerritoryMapView(QWidget* parent)
    : QWidget(parent),
      m_scale(TerritoryMapScale::fromValues({}, MetricKind::count)),
      m_shapes(TerritoryShapes::shared()),
      m_tooltip(new TerritoryMapTooltipView(this)) {
    // A static local runs its initialiser once, so the factory is installed a single time however
    // many views are made.
    static const bool installed = [] {
        QAccessible::installFactory(mapAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Without tracking, moves would arrive only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setMinimumHeight(160);
    refreshAccessibleName();
}

void TerritoryMapView::setShapes(std::optional<TerritoryShapes> shapes) {
    m_shapes = std::move(shapes);
    // currentGeometry() compares sizes only, so new outlines at the same size would go unnoticed
    // without this reset.
    m_geometry.reset();
    ++m_version;
    update();
}

void TerritoryMapView::setValues(const QHash<QString, double>& values) {
    m_values = values;
    // A new version changes the key, so the next paint asks for a new picture.
    ++m_version;
    if (m_tooltip->isVisible()) updateTooltip();
    // The name repeats the selected territory's tooltip text, which may change with the values.
    refreshAccessibleName();
    update();
}

void TerritoryMapView::setScale(const TerritoryMapScale& scale) {
    m_scale = scale;
    ++m_version;
    update();
}

void TerritoryMapView::setCurrency(const QString& currency) {
    m_currency = currency;
    ++m_version;
    update();
}

// Leaves m_version alone, since the selection is drawn over the picture and is no part of it.
// Unlike a mouse press, this emits no signal.
void TerritoryMapView::setSelectedCode(const std::optional<QString>& code) {
    m_selected = code;
    refreshAccessibleName();
    update();
}

void TerritoryMapView::refreshAccessibleName() {
    QString name = QString::fromLatin1(baseAccessibleName);
    if (m_selected && tooltipProvider)
        if (const auto tip = tooltipProvider(*m_selected))
            name += QStringLiteral(" Selected: ") + tip->title + QStringLiteral(", ") +
                    tip->lines.join(QStringLiteral(", "));
    setAccessibleName(name);
}

// Builds the geometry when first asked for at a new size and returns null without outlines. The
// pointer is good until the next rebuild or setShapes(), so it should not be kept.
const TerritoryMapGeometry* TerritoryMapView::currentGeometry() {
    if (!m_shapes) return nullptr;
    const QSizeF current = QSizeF(size());
    if (!m_geometry || m_geometry->size != current) {
        m_geometry = TerritoryMapGeometry::build(*m_shapes, current);
        ++m_geometryBuilds;
    }
    return &*m_geometry;
}

std::optional<QString> TerritoryMapView::territoryCode(const QPointF& point) {
    const TerritoryMapGeometry* g = currentGeometry();
    return g ? g->territoryCode(point) : std::nullopt;
}

// Cancels the latest paint job and waits for it, so it is not still running once the view is gone.
TerritoryMapView::~TerritoryMapView() {
    m_painting.cancel();
    m_paintWork.waitForFinished();
}

QColor TerritoryMapView::fillColor(const QString& code, const QHash<QString, double>& values,
                                   const TerritoryMapScale& scale, const TerritoryMapPalette& palette) {
    const auto it = values.constFind(code);
    // A territory without an entry is passed on as nullopt, which keeps it apart from one whose
    // value is 0. Where the scale gives no bucket, the colour is the one for no data.
    const auto bucket = scale.bucket(it == values.constEnd() ? std::nullopt : std::optional(*it));
    if (!bucket) return palette.noData;
    return palette.ramp[size_t(scale.shade(*bucket))];
}

void TerritoryMapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const TerritoryMapPalette& palette = TerritoryMapPalette::of(appearance);
    const QColor edge = ColorRoles::color(ColorRole::separator, appearance);
    // Where pictures cannot be kept, the territories are painted straight onto the painter, within
    // this call.
    if (!LayerCache::canCache(p)) {
        if (const TerritoryMapGeometry* g = currentGeometry())
            paintTerritories(p, QSizeF(size()), *g, m_values, m_scale, palette, edge);
    } else if (currentGeometry()) {
        const qreal ratio = ColorRoles::devicePixelRatio(p);
        // The key names what the picture depends on: version 7 at 600 by 400 and a ratio of 2
        // differs from the same version at 601 by 400. It is stored in a member because the
        // worker's answer is checked against it.
        m_wantedKey = QStringLiteral("%1|%2|%3x%4|%5")
                          .arg(m_version)
                          .arg(int(appearance))
                          .arg(width())
                          .arg(height())
                          .arg(ratio);
        if (hasTerritoriesPicture()) {
            p.drawImage(QPointF(0, 0), m_picture);
        } else {
            paintOnWorker(m_wantedKey, appearance, ratio);
            // The card alone while its territories are painted.
            paintCard(p, QSizeF(size()), palette, edge);
        }
    }
    // A few words: drawn directly, where a layer of the view's size would cost more to blend.
    paintLegend(p, appearance);
    paintOutlines(p, appearance);
}

void TerritoryMapView::paintOnWorker(const QString& key, Appearance appearance, qreal ratio) {
    // Paints caused by hovering come while a job is still running; for the same key they must not
    // start it over.
    if (key == m_paintingKey) return;
    // Each job gets a token of its own, so cancelling the old one does not touch the new.
    m_painting.cancel();
    m_painting = qsw::CancelToken();
    m_paintingKey = key;
    // The worker builds its own geometry: the view's paths keep caches that a second thread must not
    // touch while the view hit-tests them.
    const TerritoryShapes shapes = *m_shapes;
    // The captures are copies made on the main thread, the palette and edge colour included, so
    // the painting itself reads nothing from the view.
    m_paintWork = qsw::runOnWorker<QImage>(
        this, m_painting,
        [shapes, logical = QSizeF(size()), ratio, values = m_values, scale = m_scale,
         palette = TerritoryMapPalette::of(appearance),
         edge = ColorRoles::color(ColorRole::separator, appearance)] {
            // At a ratio of 2, a view of 600 by 400 gives 1200 by 800 pixels; the device pixel
            // ratio lets the painting below go on in logical points.
            QImage picture((logical * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            paintTerritories(painter, logical, TerritoryMapGeometry::build(shapes, logical), values, scale,
                             palette, edge);
            // The painter must let go of the image before it is returned.
            painter.end();
            return picture;
        },
        [this, key, version = m_version](qsw::WorkerOutcome<QImage> outcome) {
            // Cleared only if no newer job has taken the place. This comes before the test of the
            // outcome, so a job that gave no picture can be started again by a later paint.
            if (m_paintingKey == key) m_paintingKey.clear();
            // A picture of what is no longer shown is not kept.
            if (!outcome.value || key != m_wantedKey) return;
            m_picture = std::move(*outcome.value);
            m_pictureKey = key;
            m_pictureVersion = version;
            update();
        });
}

void TerritoryMapView::paintCard(QPainter& p, const QSizeF& size, const TerritoryMapPalette& palette,
                                 const QColor& cardEdge) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cardEdge, 1));
    p.setBrush(palette.background);
    // A stroke 1 wide is centred on its path, so the inset of 0.5 keeps it whole inside the view.
    p.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.restore();
}

void TerritoryMapView::paintTerritories(QPainter& p, const QSizeF& size, const TerritoryMapGeometry& geometry,
                                        const QHash<QString, double>& values, const TerritoryMapScale& scale,
                                        const TerritoryMapPalette& palette, const QColor& cardEdge) {
    paintCard(p, size, palette, cardEdge);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool hasBreaks = !scale.breaks.isEmpty();
    QPen outline(palette.background, 0.6);
    // Fill, hatch and outline go in this order for each shape, so the outline covers the ragged
    // ends of the hatching.
    for (const TerritoryMapGeometry::Entry& entry : geometry.paths) {
        p.setPen(Qt::NoPen);
        p.setBrush(fillColor(entry.code, values, scale, palette));
        p.drawPath(entry.path);
        if (hasBreaks && values.value(entry.code, 0) < 0) {
            p.save();
            // hatch() fills the whole box and beyond; the clip holds it to the territory. The
            // inner save and restore take the clip off again before the outline.
            p.setClipPath(entry.path);
            hatch(p, entry.box, palette.hatch);
            p.restore();
        }
        p.setPen(outline);
        p.setBrush(Qt::NoBrush);
        p.drawPath(entry.path);
    }
    // Dots come after all the shapes, so no neighbour is painted over them. One without a value,
    // or with 0, is not drawn here, yet it stays in the geometry and can still be hovered and
    // selected.
    for (const auto& [code, centre] : geometry.dots) {
        const double value = values.value(code, 0);
        if (value == 0 || !hasBreaks) continue;
        p.setPen(QPen(palette.background, 1.5));
        p.setBrush(value < 0 ? palette.noData : fillColor(code, values, scale, palette));
        p.drawEllipse(centre, kDotDiameter / 2, kDotDiameter / 2);
    }
    p.restore();
}

void TerritoryMapView::paintLegend(QPainter& p, Appearance appearance) {
    if (!currentGeometry()) return;
    const TerritoryMapPalette& palette = TerritoryMapPalette::of(appearance);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Along the bottom.
    const QList<TerritoryLegendItem> items = legendItems(m_values, m_scale, m_currency, palette);
    const double s = legendScale(items, width());
    const QFont font = uiFont(11 * s);
    const QFontMetricsF metrics(font);
    const double top = height() - 28;
    p.setFont(font);
    double x = 18;
    for (const TerritoryLegendItem& item : items) {
        // The swatch shrinks about the middle of a band 12 high: at a scale of 0.8 it is 9.6 high
        // and starts 1.2 lower.
        const QRectF swatch(x, top + 1 + (12 - 12 * s) / 2, 12 * s, 12 * s);
        p.setPen(Qt::NoPen);
        p.setBrush(item.color);
        p.drawRoundedRect(swatch, 3 * s, 3 * s);
        if (item.hatched) {
            p.save();
            QPainterPath clip;
            clip.addRoundedRect(swatch, 3 * s, 3 * s);
            p.setClipPath(clip);
            hatch(p, swatch, palette.hatch);
            p.restore();
        }
        const double textWidth = metrics.horizontalAdvance(item.label);
        p.setPen(ColorRoles::color(ColorRole::secondaryLabel, appearance));
        // The 2 added to the width leave room for rounding, so the last letter is not cut.
        p.drawText(QRectF(x + 17 * s, top + 1 + (12 - metrics.height()) / 2, textWidth + 2, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, item.label);
        x += 33 * s + textWidth;
    }
    p.restore();
}

void TerritoryMapView::paintOutlines(QPainter& p, Appearance appearance) {
    const TerritoryMapGeometry* g = currentGeometry();
    if (!g) return;
    const TerritoryMapPalette& palette = TerritoryMapPalette::of(appearance);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const auto drawOutline = [&](const std::optional<QString>& code, const QColor& color, double width) {
        if (!code) return;
        p.setPen(QPen(color, width));
        p.setBrush(Qt::NoBrush);
        // A territory with a dot gets a ring instead of its outline, which would be too small to
        // see.
        if (const auto centre = g->dot(*code)) {
            p.drawEllipse(*centre, kDotOutline / 2, kDotOutline / 2);
            return;
        }
        // Goes through all the paths without stopping at the first match, since one code can have
        // several shapes.
        for (const TerritoryMapGeometry::Entry& entry : g->paths)
            if (entry.code == *code) p.drawPath(entry.path);
    };
    // Hover goes first, so the selection's thicker line lies on top when both are the same
    // territory.
    drawOutline(m_hover, palette.hover, 1);
    drawOutline(m_selected, palette.selection, 1.5);
    p.restore();
}

// Fills and shows the panel, or hides it when nothing is hovered or the provider has no text. It
// does not move the panel; placeTooltip() does that.
void TerritoryMapView::updateTooltip() {
    std::optional<TerritoryTooltip> tip;
    if (m_hover && tooltipProvider) tip = tooltipProvider(*m_hover);
    if (!tip) {
        m_tooltip->hide();
        return;
    }
    m_tooltip->configure(*tip);
    m_tooltip->show();
    m_tooltip->raise();
}

void TerritoryMapView::placeTooltip(const QPointF& pointer) {
    const QSizeF size = QSizeF(m_tooltip->size());
    QPointF origin = pointer + QPointF(14, 14);
    // Flips to the other side of the pointer when the panel would stick out: in a view 600 wide
    // with the pointer at 580 and a panel of 100, 694 is too far, so it starts at 466. The clamp
    // to 0 below wins if neither side has room.
    if (origin.x() + size.width() > width()) origin.setX(pointer.x() - 14 - size.width());
    if (origin.y() + size.height() > height()) origin.setY(pointer.y() - 14 - size.height());
    m_tooltip->move(QPoint(int(std::max(0.0, origin.x())), int(std::max(0.0, origin.y()))));
}

void TerritoryMapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pointer = event->position();
    const auto code = territoryCode(pointer);
    // The text is rebuilt only when the territory changes, while the panel follows each move. The
    // rebuild comes first, because placing needs the new size.
    if (code != m_hover) {
        m_hover = code;
        update();
        updateTooltip();
    }
    if (m_tooltip->isVisible()) placeTooltip(pointer);
}

void TerritoryMapView::mousePressEvent(QMouseEvent* event) {
    const auto code = territoryCode(event->position());
    // A press beside the territories gives nullopt, which clears the selection and is emitted as
    // such.
    m_selected = code;
    refreshAccessibleName();
    update();
    Q_EMIT territorySelected(code);
}

void TerritoryMapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hover) {
        // Forgetting the hover also makes the next move over the same territory count as a change,
        // which shows the tooltip again.
        m_hover.reset();
        update();
    }
    m_tooltip->hide();
}

void TerritoryMapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_tooltip->isVisible()) updateTooltip();
}

}  // namespace orv
