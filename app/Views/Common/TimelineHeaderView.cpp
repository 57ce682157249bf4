/*
 * Paints a table's column headers, with a title, a sort chevron and up to two small buttons per
 * section, and keeps sections within their own width limits. The buttons are not widgets:
 * buttonRects() works out their places from the title and the callbacks, and painting, mouse
 * presses, hit tests and accessibility all ask it, so they agree. For assistive technology a
 * HeaderButtonElement stands for each button and is refreshed whenever TimelineHeaderAccessible
 * lists its children. A mouse press and an accessible press end in the same two signals.
 */
#include "app/Views/Common/TimelineHeaderView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>
#include <mutex>

#include "app/Models/Dashboard/TimelineTableModel.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/LayerCache.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"

namespace orv {

// One header button as accessibility sees it: a button with a label, a rectangle and a press action.
class HeaderButtonElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit HeaderButtonElement(TimelineHeaderView* header) : m_header(header) {}

    // Label, rectangle and action are set anew by accessibleButtons(), so they are as of the last
    // listing. The rectangle is in viewport coordinates, which rect() maps to the screen.
    QString label;
    QRect rectInHeader;
    std::function<void()> press;

    bool isValid() const override { return !m_header.isNull(); }
    // There is no QObject behind a button, so Qt cannot clear the element away along with one; the
    // header's destructor does it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_header && m_header->window() ? m_header->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return m_header ? QAccessible::queryAccessibleInterface(m_header.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? label : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_header) return {};
        return QRect(m_header->viewport()->mapToGlobal(rectInHeader.topLeft()), rectInHeader.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = !m_header || !m_header->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && press) press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Assistive technology may hold an element longer than the header lives, so the methods that
    // use the header check this first.
    QPointer<TimelineHeaderView> m_header;
};

namespace {

// The header as accessibility sees it: its widget children, then its button elements.
class TimelineHeaderAccessible : public QAccessibleWidget {
public:
    explicit TimelineHeaderAccessible(TimelineHeaderView* header)
        : QAccessibleWidget(header, QAccessible::List, QStringLiteral("Column headers")) {}

    int childCount() const override { return QAccessibleWidget::childCount() + int(buttons().size()); }
    QAccessibleInterface* child(int index) const override {
        // Widget children keep the first indexes and the buttons follow. With 1 widget child and 2
        // buttons, index 2 is the second button and index 3 answers null.
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) return QAccessibleWidget::child(index);
        const auto list = buttons();
        return index - widgets < list.size() ? list[index - widgets] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Comparing pointers works because element() answers the same object for a button each
        // time.
        const qsizetype i = buttons().indexOf(const_cast<QAccessibleInterface*>(child));
        if (i >= 0) return QAccessibleWidget::childCount() + int(i);
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QList<QAccessibleInterface*> buttons() const {
        QList<QAccessibleInterface*> out;
        for (HeaderButtonElement* e : static_cast<TimelineHeaderView*>(widget())->accessibleButtons())
            out.append(e);
        return out;
    }
};

// Qt offers an object's class name and then those of its base classes, so a subclass is matched
// too; null leaves other objects to other factories.
QAccessibleInterface* headerAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("orv::TimelineHeaderView") && object && object->isWidgetType())
        return new TimelineHeaderAccessible(static_cast<TimelineHeaderView*>(object));
    return nullptr;
}

QColor headerTint(Appearance appearance) {
    // A faint fill over the window background: tertiary system fill in dark, 3 % black in light.
    return appearance == Appearance::dark ? QColor(118, 118, 128, 61) : QColor(0, 0, 0, 8);
}

QColor columnSeparator(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(80, 80, 80) : QColor(214, 214, 214);
}

QFont headerFont() {
    return uiFont(12);
}

// A glyph is drawn once per size, colour and pixel ratio: its path arithmetic costs more than every
// other part of a header's paint. `box` lies on whole points.
void drawCachedGlyph(QPainter& p, const QRectF& box, const QColor& color, char kind,
                     void (*draw)(QPainter&, const QRectF&, const QColor&)) {
    const QSize size = box.size().toSize();
    if (size.isEmpty()) return;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Size and ratio go to keptPicture() beside the key, so the key names just the glyph and its
    // colour, alpha included.
    const QString key =
        QStringLiteral("orv_header_glyph_%1_%2").arg(QLatin1Char(kind)).arg(color.rgba(), 0, 16);
    p.drawPixmap(box.topLeft(), LayerCache::keptPicture(key, size, ratio, [&](QPainter& painter) {
                     draw(painter, QRectF(QPointF(0, 0), box.size()), color);
                 }));
}

// The two header glyphs: a filled circle with an "i", or a rising line, knocked out of it. Drawn
// here because the icon themes have no chart glyph, and the pair should match.
void drawInfoGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    // Half a pixel in on each side keeps the smooth edge inside the box. A box of 14 gives w = 13:
    // the dot is centred 3.5 below the circle's top and the stem runs from about 5.5 to 10.1.
    const QRectF circle = box.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal w = circle.width();
    QPainterPath disc;
    disc.addEllipse(circle);
    QPainterPath letter;
    letter.addEllipse(QPointF(circle.center().x(), circle.top() + w * 0.27), w * 0.08, w * 0.08);
    letter.addRoundedRect(QRectF(circle.center().x() - w * 0.07, circle.top() + w * 0.42, w * 0.14, w * 0.36),
                          w * 0.05, w * 0.05);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The letter is cut out, not painted over, so the header's background shows through whatever
    // its colour.
    p.fillPath(disc.subtracted(letter), color);
    p.restore();
}

void drawGraphGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF circle = box.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath disc;
    disc.addEllipse(circle);
    QPainterPath line;
    const qreal w = circle.width();
    const QPointF o = circle.topLeft();
    line.moveTo(o + QPointF(w * 0.22, w * 0.70));
    line.lineTo(o + QPointF(w * 0.44, w * 0.46));
    line.lineTo(o + QPointF(w * 0.58, w * 0.58));
    line.lineTo(o + QPointF(w * 0.80, w * 0.32));
    // An open line has no area to subtract; the stroker turns it into the outline of a stroke 0.13
    // of the width thick.
    QPainterPathStroker stroker;
    stroker.setWidth(w * 0.13);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(disc.subtracted(stroker.createStroke(line)), color);
    p.restore();
}

}  // namespace

TimelineHeaderView::TimelineHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(headerAccessibleFactory); });
    setSectionsMovable(true);
    setSectionsClickable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(16);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFont(headerFont());
    // A section being hidden is first resized to 0 while it still counts as shown: growing it back to
    // its minimum then would leave its width in the header's length (a scroll bar over unused room).
    connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // clampSection() may resize again and so come back here; the second time the size is
        // within the limits and it stops. With a minimum of 40, a drag to 25 arrives as 25 and
        // then as 40.
        if (newSize > 0) clampSection(logical, newSize);
    });
}

TimelineHeaderView::~TimelineHeaderView() {
    // Registering handed the elements to Qt's accessibility registry, which frees them by id.
    // Freeing them past it would leave it with dangling pointers.
    for (HeaderButtonElement* e : std::as_const(m_buttonElements))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(e));
}

void TimelineHeaderView::setReservesButtonSpace(bool reserves) {
    m_reservesButtonSpace = reserves;
    viewport()->update();
}

QSize TimelineHeaderView::sizeHint() const {
    // The table asks for the height only, at every change of its geometry; the base class would
    // measure every title for a width nobody reads, so the header's length stands for it.
    return QSize(length(), std::max(31, QFontMetrics(headerFont()).height() + 14));
}

QString TimelineHeaderView::columnID(int logicalIndex) const {
    // A missing model or an index outside the sections, -1 included, gives an empty id.
    if (!model() || logicalIndex < 0 || logicalIndex >= count()) return {};
    return model()->headerData(logicalIndex, Qt::Horizontal, TimelineTableModel::ColumnIDRole).toString();
}

int TimelineHeaderView::logicalIndexOf(const QString& id) const {
    for (int i = 0; i < count(); ++i)
        if (columnID(i) == id) return i;
    return -1;
}

void TimelineHeaderView::setSectionLimits(int logicalIndex, int minimum, std::optional<int> maximum) {
    // Kept by logical index, so the limits follow a section that is moved. They may be set before
    // the section exists; they then first act when it is resized.
    m_limits.insert(logicalIndex, Limits{minimum, maximum});
    if (logicalIndex < count()) clampSection(logicalIndex, sectionSize(logicalIndex));
}

int TimelineHeaderView::sectionMinimum(int logicalIndex) const {
    return m_limits.value(logicalIndex).minimum;
}

void TimelineHeaderView::clampSection(int logicalIndex, int newSize) {
    const auto it = m_limits.constFind(logicalIndex);
    // Sections without limits go unclamped, and a hidden one is left alone so that it is not grown
    // back.
    if (it == m_limits.constEnd() || isSectionHidden(logicalIndex)) return;
    int clamped = std::max(newSize, it->minimum);
    // Applied last, so a maximum below the minimum wins.
    if (it->maximum) clamped = std::min(clamped, *it->maximum);
    if (clamped != newSize) resizeSection(logicalIndex, clamped);
}

bool TimelineHeaderView::hasInfo(const QString& id) const {
    return infoText && infoText(id).has_value();
}

bool TimelineHeaderView::graphable(const QString& id) const {
    return isGraphable && isGraphable(id);
}

QRect TimelineHeaderView::sectionRect(int logicalIndex) const {
    return QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), viewport()->height());
}

QRect TimelineHeaderView::textRect(int logicalIndex, const QRect& rect) const {
    const int usable =
        std::max(0, rect.width() - (reservesButtonSpace(logicalIndex) ? reservedButtonSpace : 0));
    const int height = QFontMetrics(headerFont()).height();
    // QRect::center() rounds down, hence the + 0.5. In a header 31 high with a font 15 high, 15 +
    // 0.5 - 7.5 puts the title at y 8, with 8 pixels above and 8 below.
    const int y = int(std::lround(rect.center().y() + 0.5 - height / 2.0));
    // The text starts 6 in from the left; a right-aligned title also keeps 6 free at the right,
    // while a left-aligned one may run to the end of its room. Without button space a section 100
    // wide gives 94 to a left-aligned title and 88 to a right-aligned one.
    const int inset = alignment(logicalIndex) & Qt::AlignRight ? 12 : 6;
    return QRect(rect.left() + 6, y, std::max(0, usable - inset), height);
}

Qt::Alignment TimelineHeaderView::alignment(int logicalIndex) const {
    const QVariant value =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
    // The vertical part is dropped, since paintSection() adds AlignVCenter itself; a model with no
    // answer means left.
    return value.isValid() ? Qt::Alignment(value.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
}

int TimelineHeaderView::sectionWidthNeeded(int logicalIndex) const {
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFont font = sectionFont ? sectionFont(logicalIndex) : headerFont();
    // textRect()'s insets, the buttons' room, and the sort indicator's where it can show.
    const int inset = alignment(logicalIndex) & Qt::AlignRight ? 12 : 6;
    int needed = TextFit::width(font, title) + 6 + inset;
    if (reservesButtonSpace(logicalIndex)) needed += reservedButtonSpace;
    // Each section is given the chevron's 18 pixels, not just the sorted one, so that sorting by
    // another column cuts no title. Without button space a left-aligned title 50 wide needs 62,
    // and 74 while the indicator is shown.
    if (isSortIndicatorShown()) needed = std::max(needed, TextFit::width(font, title) + 6 + 18);
    return needed;
}

int TimelineHeaderView::titleEndX(int logicalIndex, const QRect& rect) const {
    const QRect text = textRect(logicalIndex, rect);
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const int titleWidth = int(std::ceil(QFontMetricsF(headerFont()).horizontalAdvance(title)));
    return text.left() + std::min(text.width(), titleWidth);
}

TimelineHeaderView::ButtonRects TimelineHeaderView::buttonRects(int logicalIndex) const {
    ButtonRects rects;
    // No buttons without a model, for an index outside the sections, for a hidden section or where
    // no room is kept for them. The press action made in accessibleButtons() relies on this when
    // its column has gone and the index is -1.
    if (!model() || logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex) ||
        !reservesButtonSpace(logicalIndex))
        return rects;
    const QString id = columnID(logicalIndex);
    const bool info = hasInfo(id);
    const bool graph = graphable(id);
    if (!info && !graph) return rects;
    const QRect r = sectionRect(logicalIndex);
    const int infoWidth = info ? buttonSize : 0;
    const int graphWidth = graph ? buttonSize : 0;
    const int gap = info && graph ? 2 : 0;
    const int total = infoWidth + gap + graphWidth;
    // The buttons start 9 after the title. If they would come nearer than 2 to the right edge they
    // move left, over the title's end if need be, but not past the section's left edge. In a
    // section 100 wide from 0, with the title ending at 56 and buttons of 34 in all, 65 + 34 is
    // over 98, so x becomes 64.
    int x = titleEndX(logicalIndex, r) + 9;
    const int right = r.left() + r.width();
    if (x + total > right - 2) x = right - 2 - total;
    x = std::max(x, r.left());
    const int y = int(std::lround(r.top() + r.height() / 2.0 - buttonSize / 2.0));
    if (info) rects.info = QRect(x, y, buttonSize, buttonSize);
    if (graph) rects.graph = QRect(x + infoWidth + gap, y, buttonSize, buttonSize);
    return rects;
}

std::optional<QString> TimelineHeaderView::infoButtonColumnID(const QPoint& globalPos) const {
    const QPoint pos = viewport()->mapFromGlobal(globalPos);
    const int logical = logicalIndexAt(pos);
    // Beyond the last section there is none. A point above or below the header still finds a
    // section, since only x is looked at, and is turned down by contains().
    if (logical < 0) return std::nullopt;
    const auto rects = buttonRects(logical);
    if (rects.info && rects.info->contains(pos)) return columnID(logical);
    return std::nullopt;
}

// The base class is not called; everything is painted here. The order matters: the tint is
// translucent and needs the background beneath it, and the hairline lies over both.
void TimelineHeaderView::paintEvent(QPaintEvent* event) {
    if (!model()) return;
    QPainter p(viewport());
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QRect bounds = viewport()->rect();
    p.fillRect(bounds, ColorRoles::color(ColorRole::windowBackground, appearance));
    p.fillRect(bounds, headerTint(appearance));
    const qreal hairline = ColorRoles::hairlineWidth(this);
    p.fillRect(QRectF(0, bounds.height() - hairline, bounds.width(), hairline),
               ColorRoles::hairlineColor(appearance));
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical)) continue;
        const QRect rect = sectionRect(logical);
        if (!rect.intersects(event->rect())) continue;
        p.save();
        paintSection(&p, rect, logical);
        p.restore();
    }
}

void TimelineHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!model() || !rect.isValid()) return;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QString title = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    QRect text = textRect(logicalIndex, rect);
    // The sort indicator, a small chevron at the section's right edge, takes its room from the title.
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        const QPointF centre(rect.right() - 9, rect.center().y() + 0.5);
        // y grows downwards: -1.5 puts the middle point above the two ends, so ascending points up
        // and descending points down.
        const double d = sortIndicatorOrder() == Qt::AscendingOrder ? -1.5 : 1.5;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ColorRoles::color(ColorRole::secondaryLabel, appearance), 1.4, Qt::SolidLine,
                             Qt::RoundCap, Qt::RoundJoin));
        painter->drawPolyline(
            QPolygonF{centre + QPointF(-3.5, -d), centre + QPointF(0, d), centre + QPointF(3.5, -d)});
        painter->restore();
        // Keeps the title clear of the chevron. In a section 74 wide from 0, right() is 73 and the
        // title may reach 55: 50 pixels from 6 on, as sectionWidthNeeded() counted.
        text.setRight(std::min(text.right(), rect.right() - 18));
    }
    const QFont font = sectionFont ? sectionFont(logicalIndex) : headerFont();
    painter->setFont(font);
    painter->setPen(ColorRoles::color(ColorRole::label, appearance));
    TextFit::drawLine(*painter, text, alignment(logicalIndex) | Qt::AlignVCenter, title, this);

    // Every visible column but the last gets a separator on its right edge.
    int lastVisual = count() - 1;
    while (lastVisual >= 0 && isSectionHidden(QHeaderView::logicalIndex(lastVisual))) --lastVisual;
    // Compared by visual place, since sections can be moved and the last ones hidden.
    if (visualIndex(logicalIndex) != lastVisual) {
        const qreal w = ColorRoles::hairlineWidth(this);
        painter->fillRect(QRectF(rect.left() + rect.width() - w, rect.top(), w, rect.height()),
                          columnSeparator(appearance));
    }

    // Buttons, placed for this rectangle (it differs from the section's while a column is dragged).
    const QPoint shift(rect.left() - sectionViewportPosition(logicalIndex), 0);
    const auto rects = buttonRects(logicalIndex);
    const QColor tint = ColorRoles::color(ColorRole::secondaryLabel, appearance);
    if (rects.info)
        drawCachedGlyph(*painter, QRectF(rects.info->translated(shift)).adjusted(1, 1, -1, -1), tint, 'i',
                        drawInfoGlyph);
    if (rects.graph)
        drawCachedGlyph(*painter, QRectF(rects.graph->translated(shift)).adjusted(1, 1, -1, -1), tint, 'g',
                        drawGraphGlyph);
}

void TimelineHeaderView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int logical = logicalIndexAt(pos);
    if (logical >= 0 && event->button() == Qt::LeftButton) {
        const auto rects = buttonRects(logical);
        if (rects.info && rects.info->contains(pos)) {
            Q_EMIT infoButtonPressed(
                columnID(logical), QRect(viewport()->mapToGlobal(rects.info->topLeft()), rects.info->size()));
            // Not passed on, or the base class could begin to resize or move the section under the
            // button.
            return;
        }
        if (rects.graph && rects.graph->contains(pos)) {
            Q_EMIT graphButtonPressed(logical);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

HeaderButtonElement* TimelineHeaderView::element(const QString& key) {
    auto it = m_buttonElements.find(key);
    // Made once per key and kept until the destructor, even when its column goes;
    // accessibleButtons() then no longer lists it. Assistive technology so keeps meeting the same
    // object for the same button.
    if (it == m_buttonElements.end()) {
        auto* e = new HeaderButtonElement(this);
        QAccessible::registerAccessibleInterface(e);
        it = m_buttonElements.insert(key, e);
    }
    return *it;
}

QList<HeaderButtonElement*> TimelineHeaderView::accessibleButtons() {
    QList<HeaderButtonElement*> out;
    if (!model()) return out;
    // Visual order, so the buttons are listed as their columns stand on screen, also after a
    // column was moved.
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        const auto rects = buttonRects(logical);
        const QString id = columnID(logical);
        const QString title = model()->headerData(logical, Qt::Horizontal).toString();
        QPointer<TimelineHeaderView> self(this);
        if (rects.info) {
            HeaderButtonElement* e = element(QStringLiteral("info|") + id);
            e->label = QStringLiteral("About ") + title;
            e->rectInHeader = *rects.info;
            // The action holds the id and not the index or rectangle, since columns may move
            // between the listing and the press; both are looked up again when it runs. If the
            // column has gone or lost its button, there is no info rectangle and nothing is
            // emitted.
            e->press = [self, id] {
                if (!self) return;
                const auto current = self->buttonRects(self->logicalIndexOf(id));
                if (current.info)
                    Q_EMIT self->infoButtonPressed(
                        id,
                        QRect(self->viewport()->mapToGlobal(current.info->topLeft()), current.info->size()));
            };
            out.append(e);
        }
        if (rects.graph) {
            HeaderButtonElement* e = element(QStringLiteral("graph|") + id);
            e->label = QStringLiteral("Graph ") + title;
            e->rectInHeader = *rects.graph;
            e->press = [self, id] {
                if (!self) return;
                // The column may have gone since the element was made.
                if (const int logical = self->logicalIndexOf(id); logical >= 0)
                    Q_EMIT self->graphButtonPressed(logical);
            };
            out.append(e);
        }
    }
    return out;
}

}  // namespace orv
