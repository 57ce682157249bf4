/*
 * Builds one widget with samples of the app's shared views in a chosen appearance and paints it
 * into an image at a chosen pixel ratio. The constructor lays the samples out in a two-column grid
 * and records most of them by name in m_components. The popover and the key alert are windows of
 * their own, so the grid only keeps room for them, and render() draws them into that room
 * afterwards. Colours come from the appearance given or from a parent's palette, so palettes are
 * set before the children that read them are made.
 */
#include "ComponentSheet.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Models/Common/PopoverPlacement.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Views/AI/OpenRouterKeyAlert.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/InfoPopoverWindow.h"
#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Common/MarkdownTextView.h"
#include "app/Views/Common/NoticeStackView.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/ToastStackView.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Insights/AppIconWatermarkView.h"
#include "app/Views/Sidebar/InsightUnseenDot.h"
#include "app/Views/Territories/MapLayout.h"

namespace orvtest {

namespace {

using orv::Appearance;
using orv::ColorRole;
using orv::ColorRoles;

// The world outlines filled and stroked, as the territory map draws them. The outlines are static, so
// they are rasterised once per size, scale and appearance and every paint draws that picture.
class WorldOutlines : public QWidget {
public:
    // The fixed size lets the paths be computed once and kept: the layout that places them never
    // changes.
    explicit WorldOutlines(QWidget* parent) : QWidget(parent) { setFixedSize(900, 450); }

    // Draws the outlines afresh (what the first paint at a scale costs).
    QImage raster(qreal ratio, Appearance appearance) {
        // Sized in device pixels, 1800 × 900 at a ratio of 2. With the ratio set on the image, the
        // drawing below still works in the widget's 900 × 450 coordinates.
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(ColorRoles::color(ColorRole::textBackground, appearance));
        const auto& shapes = orv::TerritoryShapes::shared();
        // Without the territory shapes the result is a plain background, still of the right size.
        if (!shapes) return image;
        // Only the first call builds the paths. They are in widget coordinates, so they serve
        // every ratio and both appearances.
        if (m_paths.isEmpty()) {
            const orv::MapLayout layout(shapes->bounds, QRectF(rect()));
            for (const auto& shape : shapes->shapes) m_paths.append(layout.path(shape));
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = ColorRoles::color(ColorRole::systemBlue, appearance);
        fill.setAlphaF(0.35f);
        painter.setBrush(fill);
        // A cosmetic pen of width 0 is one device pixel wide at any scale, so borders stay
        // hairlines and do not thicken with the ratio.
        QPen border(ColorRoles::color(ColorRole::windowBackground, appearance), 0);
        border.setCosmetic(true);
        painter.setPen(border);
        for (const QPainterPath& path : std::as_const(m_paths)) painter.drawPath(path);
        return image;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Taken from the painter, since render() may draw into an image whose ratio differs from
        // the screen's.
        const qreal ratio = ColorRoles::devicePixelRatio(painter);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        // The cache is keyed by ratio alone, so pictures in the old appearance have to go before
        // the lookup, or the old colours would be drawn again.
        if (m_cacheAppearance != appearance) m_cache.clear();
        m_cacheAppearance = appearance;
        if (!m_cache.contains(ratio)) m_cache.insert(ratio, raster(ratio, appearance));
        // Drawing into the widget's rectangle maps the larger picture back to 900 × 450 points,
        // one picture pixel to one device pixel.
        painter.drawImage(rect(), m_cache.value(ratio));
    }

private:
    QList<QPainterPath> m_paths;
    QMap<qreal, QImage> m_cache;  // by device pixel ratio (a window moved between screens keeps both)
    Appearance m_cacheAppearance = Appearance::light;
};

// A row of an app list with the dot, as the sidebar hosts it.
QWidget* dotRow(const QString& name, bool selected, bool error, QWidget* parent) {
    // The parent settles the appearance of the selection colour, so it must already carry its
    // palette. The parent may change afterwards, when the row is added to a layout.
    auto* row = new QWidget(parent);
    // A child widget does not paint its Window colour by itself; without this the selection blue
    // would not show.
    row->setAutoFillBackground(true);
    if (selected) {
        QPalette p = row->palette();
        p.setColor(QPalette::Window,
                   ColorRoles::color(ColorRole::systemBlue, ColorRoles::appearanceOf(parent)));
        p.setColor(QPalette::WindowText, Qt::white);
        row->setPalette(p);
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 4, 10, 4);
    auto* label = new QLabel(name, row);
    label->setFont(orv::uiFont(13));
    auto* dot = new orv::InsightUnseenDot(row);
    // Both fields are set before updateColor(), so that the colour is worked out from their final
    // values.
    dot->isOnSelectedBackground = selected;
    dot->isError = error;
    dot->updateColor();
    dot->show();
    layout->addWidget(label, 1);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    row->setFixedSize(220, 26);
    return row;
}

// Reads the appearance from the parent, so the parent must have its palette, its own or inherited,
// before the caption is made.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(orv::uiFont(11, QFont::DemiBold));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
               ColorRoles::color(ColorRole::secondaryLabel, ColorRoles::appearanceOf(parent)));
    label->setPalette(p);
    return label;
}

}  // namespace

QString ComponentSheet::sampleReport() {
    // One text with many kinds of markup: three heading levels, numbered, nested and plain lists,
    // a quote, a table with right-aligned numbers, struck-out text, inline and block code, and a
    // rule.
    return QStringLiteral(
        "# Weekly Report: Levenry\n"
        "Mar 3 – 9, 2025. Downloads rose **18%** on the week, led by *search* traffic.\n\n"
        "## Highlights\n"
        "1. First-time downloads reached `1,204`, the best week since launch.\n"
        "2. Conversion held at 4.1% after the new screenshots.\n"
        "   - Germany and France carried most of the gain.\n"
        "- Ratings: 4.7 average from 38 new ratings.\n\n"
        "> Apple's reports arrive a day or two late; the last two days may still grow.\n\n"
        "### By territory\n"
        "| Territory | Downloads | Change |\n"
        "|---|---:|---:|\n"
        "| United States | 512 | +12% |\n"
        "| Germany | 301 | +31% |\n"
        "| France | 188 | ~~+2%~~ +22% |\n"
        "| Japan | 97 | -4% |\n\n"
        "```\nconversion = downloads / page views\n```\n\n"
        "---\n\n"
        "Next week: watch the keyword changes in the new version.");
}

// Leaves the sheet laid out and sized but not shown; render() needs no visible window.
ComponentSheet::ComponentSheet(Appearance appearance) : m_appearance(appearance) {
    orv::SymbolIcons::installThemeFallback();
    // This is state of the whole process and is not put back. Widgets without a parent start from
    // it, so building a sheet in the other appearance changes what they begin with.
    QApplication::setPalette(ColorRoles::palette(appearance));
    m_toasts = std::make_unique<orv::ToastCenter>();
    m_root = std::make_unique<QWidget>();
    // Set before any child exists, because the captions and rows read their appearance through
    // this palette while they are being built.
    m_root->setPalette(ColorRoles::palette(appearance));
    m_root->setAutoFillBackground(true);
    m_root->setWindowTitle(QStringLiteral("Components"));
    QWidget* root = m_root.get();

    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(24, 20, 24, 24);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(8);

    // Toasts over a window's content.
    grid->addWidget(caption(QStringLiteral("Toasts"), root), 0, 0);
    auto* content = new QWidget(root);
    content->setFixedSize(560, 230);
    content->setAutoFillBackground(true);
    QPalette contentPalette = content->palette();
    contentPalette.setColor(QPalette::Window, ColorRoles::color(ColorRole::textBackground, appearance));
    content->setPalette(contentPalette);
    auto* overlay = new orv::ToastStackView(m_toasts.get(), content);
    // Comes before the first toast is shown, so a picture does not depend on how far an animation
    // has run.
    overlay->setReducesMotion(true);
    // One toast without an action and one with a button and a longer message, so both shapes are
    // seen stacked. The button's handler does nothing.
    m_toasts->show({QStringLiteral("review-translation"), QStringLiteral("Couldn’t translate"),
                    QStringLiteral("The AI tool stopped before it answered."), std::nullopt});
    m_toasts->show(
        {QStringLiteral("refresh-1"), QStringLiteral("Couldn’t refresh Levenry"),
         QStringLiteral("The App Store Connect server didn’t answer in time. Check your connection and "
                        "try again."),
         orv::Toast::Action{QStringLiteral("Try Again"), [] {}}});
    grid->addWidget(content, 1, 0);
    m_components.append({QStringLiteral("toasts"), content});

    // Notices of every style.
    grid->addWidget(caption(QStringLiteral("Notices"), root), 0, 1);
    auto* notices = new orv::NoticeStackView(root);
    notices->setFixedWidth(620);
    using orv::Notice;
    // Covers the info, warning and problem styles, with and without an action.
    notices->setNotices({
        {Notice::Kind::helpDataTiming, Notice::Style::info,
         QStringLiteral("App Store data arrives one to two days after the day it describes."), std::nullopt,
         true},
        {Notice::Kind::historyAppStore, Notice::Style::warning,
         QStringLiteral("Apple hasn’t sent the history of Discovery and Engagement yet."),
         Notice::Action::activateReports, true},
        {Notice::Kind::historySales, Notice::Style::warning,
         QStringLiteral("Sales history is still being imported."), Notice::Action::showSalesImport, false},
        {Notice::Kind::agentUnavailable, Notice::Style::problem,
         QStringLiteral("The background agent isn’t running, so nothing is being updated."), std::nullopt,
         true},
    });
    grid->addWidget(notices, 1, 1, Qt::AlignTop);
    m_components.append({QStringLiteral("notices"), notices});

    // A report in the document style, and the same kind of text in a card.
    grid->addWidget(caption(QStringLiteral("Markdown (document style, 720 wide)"), root), 2, 0);
    auto* report = new QTextBrowser(root);
    report->setFrameShape(QFrame::NoFrame);
    report->setOpenLinks(false);
    // Margins of 12 on both sides leave the 720 the caption names: 744 - 24 = 720.
    report->setFixedSize(720 + 2 * 12, 560);
    report->document()->setDocumentMargin(12);
    orv::MarkdownDocument::render(*report->document(), sampleReport(), appearance);
    // Set again after the text is rendered, so the margin is 12 whatever render() did to the
    // document.
    report->document()->setDocumentMargin(12);
    grid->addWidget(report, 3, 0);
    m_components.append({QStringLiteral("markdown"), report});

    auto* side = new QWidget(root);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(8);
    sideLayout->addWidget(caption(QStringLiteral("Card text"), side));
    auto* card = new orv::MarkdownTextView(
        QStringLiteral("**Conversion** rose in *Germany*.\n\n- 301 downloads, `+31%`\n- best day: Mar 7\n\n| "
                       "Day | Downloads |\n|---|---:|\n| Mar 7 | 64 |\n| Mar 8 | 51 |"),
        false, side);
    // Much narrower than the report, which shows the list and the table in a tight column.
    card->setFixedWidth(340);
    sideLayout->addWidget(card);
    m_components.append({QStringLiteral("card text"), card});

    sideLayout->addSpacing(10);
    sideLayout->addWidget(caption(QStringLiteral("Unseen dots and spinner"), side));
    auto* dots = new QWidget(side);
    auto* dotsLayout = new QVBoxLayout(dots);
    dotsLayout->setContentsMargins(0, 0, 0, 0);
    dotsLayout->setSpacing(2);
    // The rows are made under side, which already has the right palette by inheritance; adding
    // them to this layout moves them under dots.
    dotsLayout->addWidget(dotRow(QStringLiteral("Levenry"), false, false, side));
    dotsLayout->addWidget(dotRow(QStringLiteral("Sky Tracker (selected)"), true, false, side));
    dotsLayout->addWidget(dotRow(QStringLiteral("Pocket Ledger (errors)"), false, true, side));
    auto* spinnerRow = new QWidget(dots);
    auto* spinnerLayout = new QHBoxLayout(spinnerRow);
    spinnerLayout->setContentsMargins(10, 6, 0, 0);
    auto* spinner =
        new orv::CircularSpinner(16, 2, ColorRoles::color(ColorRole::secondaryLabel, appearance), spinnerRow);
    spinnerLayout->addWidget(spinner);
    auto* reading = new QLabel(QStringLiteral("Reading the listing…"), spinnerRow);
    reading->setFont(orv::uiFont(12));
    spinnerLayout->addWidget(reading);
    spinnerLayout->addStretch();
    dotsLayout->addWidget(spinnerRow);
    sideLayout->addWidget(dots);
    m_components.append({QStringLiteral("dots"), dots});

    sideLayout->addSpacing(10);
    sideLayout->addWidget(caption(QStringLiteral("Info popover"), side));
    auto* anchorArea = new QWidget(side);
    // The area is taller than the button and label need, and the rest is left free for the popover
    // that render() paints below the anchor.
    anchorArea->setFixedSize(340, 110);
    auto* anchor = new QToolButton(anchorArea);
    anchor->setIcon(orv::SymbolIcons::tinted(QStringLiteral("info.circle"), 14,
                                             ColorRoles::color(ColorRole::secondaryLabel, appearance), 1));
    anchor->setAutoRaise(true);
    anchor->setAccessibleName(QStringLiteral("About Impressions"));
    // Placed by hand, as this area has no layout: the button ends at 62 and the label starts at
    // 66.
    anchor->setGeometry(40, 4, 22, 22);
    auto* anchorLabel = new QLabel(QStringLiteral("Impressions"), anchorArea);
    anchorLabel->setFont(orv::uiFont(12, QFont::DemiBold));
    anchorLabel->move(66, 7);
    // Kept for render(), which asks for its position at that time. The widget tree under m_root
    // owns it.
    m_popoverAnchor = anchor;
    sideLayout->addWidget(anchorArea);
    sideLayout->addStretch();
    grid->addWidget(side, 3, 1, Qt::AlignTop);

    // The watermark, the key alert and the world.
    grid->addWidget(caption(QStringLiteral("World outlines, 900 × 450"), root), 4, 0);
    auto* world = new WorldOutlines(root);
    grid->addWidget(world, 5, 0);
    m_components.append({QStringLiteral("world"), world});

    auto* lower = new QWidget(root);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(caption(QStringLiteral("Watermark"), lower));
    auto* watermark = new orv::AppIconWatermarkView(lower);
    watermark->setFixedSize(620, 250);
    lowerLayout->addWidget(watermark);
    m_components.append({QStringLiteral("watermark"), watermark});
    lowerLayout->addWidget(caption(QStringLiteral("OpenRouter key alert"), lower));
    // Stays empty: it only holds the place where render() paints the key alert.
    m_alertSlot = new QWidget(lower);
    m_alertSlot->setFixedSize(620, 180);
    lowerLayout->addWidget(m_alertSlot);
    grid->addWidget(caption(QString(), root), 4, 1);
    grid->addWidget(lower, 5, 1, Qt::AlignTop);

    // Gives the root the size its layout asks for. It comes after the last grid entry, because
    // render() sizes its image from it.
    m_root->adjustSize();
    m_popover = std::make_unique<orv::InfoPopoverWindow>(QStringLiteral(
        "Impressions: how often the app appeared on a screen of the App Store, counted once per "
        "appearance in search, browse and product pages."));
    // The popover has no parent to inherit a palette from, so it is handed the root's.
    m_popover->setPalette(m_root->palette());
    // Unlike the samples above, this one is not under m_root; the sheet owns it through m_popover,
    // so the recorded pointer is good only while the sheet lives.
    m_components.append({QStringLiteral("popover"), m_popover.get()});
}

// Defined in this file, where the types held by the unique pointers are complete, as deleting them
// requires.
ComponentSheet::~ComponentSheet() = default;

// Paints in layers: the background, the grid's children, then the popover and the alert on top.
// The later two are placed in the root's coordinates, so they land where the constructor left
// room.
QImage ComponentSheet::render(qreal devicePixelRatio) {
    m_root->ensurePolished();
    QImage image(m_root->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // The widgets are rendered with DrawChildren only, which leaves out the root's own background,
    // so it is filled in here.
    image.fill(ColorRoles::color(ColorRole::windowBackground, m_appearance));
    QPainter painter(&image);
    m_root->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);

    // The popover is a window of its own: drawn where it opens, under its anchor.
    m_popover->setPalette(m_root->palette());
    // Maps the button through its nested parents into the root's coordinates, the same ones the
    // image is painted in.
    const QRect anchor(m_popoverAnchor->mapTo(m_root.get(), QPoint(0, 0)), m_popoverAnchor->size());
    const QPointF origin = orv::PopoverPlacement::origin(anchor, m_popover->size(), std::nullopt);
    m_popover->render(&painter, origin.toPoint(), QRegion(), QWidget::DrawChildren);

    // The key alert, as it looks in its window.
    QWidget host;
    host.setPalette(m_root->palette());
    // Made anew for each picture and given a callback that does nothing, so no key is stored from
    // here.
    QDialog* alert = orv::promptForOpenRouterKey(&host, false, [](std::optional<QString>) {});
    alert->setPalette(m_root->palette());
    // Must come before the image is made, since the image takes its size from the alert.
    alert->adjustSize();
    // The alert gets an image of its own, with its background filled in, at the same pixel ratio
    // as the sheet, so it is copied over without scaling.
    QImage alertImage(alert->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    alertImage.setDevicePixelRatio(devicePixelRatio);
    alertImage.fill(ColorRoles::color(ColorRole::windowBackground, m_appearance));
    alert->render(&alertImage, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint slot = m_alertSlot->mapTo(m_root.get(), QPoint(0, 0));
    painter.setPen(QPen(ColorRoles::color(ColorRole::separator, m_appearance), 1));
    painter.drawImage(slot, alertImage);
    // Only an outline is wanted; a brush would fill the rectangle over the alert just drawn.
    painter.setBrush(Qt::NoBrush);
    // A one-wide pen draws a rectangle one pixel wider and taller than its size. Taking 1 off
    // keeps the frame on the alert's edge: for a width of 400 it covers columns 0 to 399.
    painter.drawRect(QRect(slot, alert->size()).adjusted(0, 0, -1, -1));
    // Closes the dialog once it has been drawn, while its host still exists.
    alert->reject();
    return image;
}

}  // namespace orvtest
