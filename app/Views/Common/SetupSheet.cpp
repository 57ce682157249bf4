/*
 * Builds a dialog of header, page band and footer, and swaps the pages in the band. setPage()
 * wraps the content in a scroll area, makes it current at once and either places it directly or
 * slides it in while the old page moves out. During a slide the band points to the new page and
 * m_leaving to the old one, which is deleted at the end. present() fixes the size before
 * SheetPresentation opens the dialog.
 */
#include "app/Views/Common/SetupSheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SetupSheetHeader.h"
#include "app/Views/Common/SheetPresentation.h"

namespace orv {

namespace {

constexpr int slideMilliseconds = 250;

// The footer: its children, under a one-point separator along the top.
class Footer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 1), ColorRoles::color(ColorRole::separator, this));
    }
};

}  // namespace

// The band the pages slide in: it paints the body colour and places its pages by hand, so a page
// outside its rectangle is clipped away.
class SetupSheet::PageBand : public QWidget {
public:
    using QWidget::QWidget;
    QPointer<QWidget> current;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ColorRoles::sheetBodyBackground(ColorRoles::appearanceOf(this)));
    }
    // No layout manages the pages, so the current one is fitted to the band here; during a slide
    // the next animation step places it again.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (current) current->setGeometry(rect());
    }
};

QSize SetupSheet::sheetSize(const QWidget* presenter, int width, int height) {
    const QWidget* window = presenter ? presenter->window() : nullptr;
    if (!window || !window->windowHandle()) return {width, height};
    QScreen* screen = window->screen();
    if (!screen) return {width, height};
    const QRect content = window->geometry();  // the client area, in screen coordinates
    // QRect::bottom() is the last row inside, hence the + 1. With that row at 1039 and the
    // content's top at 100, 940 is available; a resizable window with 700 of content lowers it to
    // 700, and the sheet gets at most 684.
    int available = screen->availableGeometry().bottom() + 1 - content.top();
    const bool resizable = window->minimumSize() != window->maximumSize();
    if (resizable) available = std::min(available, content.height());
    // The floor of 320 limits the cut, not the request: a sheet that asks for 200 stays at 200.
    return {width, std::min(height, std::max(available - 16, 320))};
}

SetupSheet::SetupSheet(const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
    : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new SetupSheetHeader(title, subtitle, this);
    column->addWidget(m_header);
    m_band = new PageBand(this);
    m_band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_band, 1);
    auto* footer = new Footer(this);
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_footer = new QHBoxLayout(footer);
    m_footer->setContentsMargins(20, 14, 20, 14);
    m_footer->setSpacing(8);
    column->addWidget(footer);
}

SetupSheet::~SetupSheet() = default;

bool SetupSheet::isSliding() const {
    // A finished animation stays in m_slide until the next setPage(), so the pointer alone does
    // not tell whether a slide is running.
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

void SetupSheet::setPage(QWidget* content, bool goingBack, bool animated) {
    auto* scroll = new QScrollArea(m_band);
    scroll->setFrameShape(QFrame::NoFrame);
    // The controls of the page take the focus, not the page itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto* padded = new QWidget;
    padded->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(20, 20, 20, 20);
    // The layout makes the content a descendant of the page, so it is deleted with that page.
    layout->addWidget(content);
    layout->addStretch(1);
    scroll->setWidget(padded);
    // setWidget turns the page's own background on; the band's colour shows through instead.
    padded->setAutoFillBackground(false);

    // The earlier slide goes first, because its handlers captured a scroll area that may be
    // deleted below. Stopped midway it does not emit finished(), so the page it was moving out is
    // deleted here.
    if (m_slide) {
        m_slide->stop();
        delete m_slide;
        m_slide = nullptr;
    }
    if (m_leaving) delete m_leaving;
    QWidget* old = m_band->current;
    m_band->current = scroll;
    m_content = content;
    m_scroll = scroll;
    const QRect frame = m_band->rect();
    // With no old page, a hidden sheet or a band without width there is nothing to slide, and the
    // old page is deleted immediately.
    if (!old || !animated || !isVisible() || frame.width() <= 0) {
        delete old;
        scroll->setGeometry(frame);
        scroll->show();
        return;
    }
    m_leaving = old;
    const int direction = goingBack ? -1 : 1;
    scroll->setGeometry(frame.translated(direction * frame.width(), 0));
    scroll->show();
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(slideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this, scroll, direction](const QVariant& value) {
                // The band is read anew at each step, so a resize during the slide is followed.
                // Going forward over 560, a value of 0.25 gives a shift of 140: the old page is at
                // -140 and the new one at 420. Going back mirrors both.
                const QRect band = m_band->rect();
                const int shift = int(value.toDouble() * band.width());
                if (m_leaving) m_leaving->setGeometry(band.translated(-direction * shift, 0));
                scroll->setGeometry(band.translated(direction * (band.width() - shift), 0));
            });
    connect(m_slide, &QVariantAnimation::finished, this, [this, scroll] {
        if (m_leaving) m_leaving->deleteLater();
        if (m_band->current == scroll) scroll->setGeometry(m_band->rect());
    });
    m_slide->start();
}

void SetupSheet::present(QWidget* presenter, int height) {
    setFixedSize(sheetSize(presenter, sheetWidth, height));
    SheetPresentation::open(*this, presenter);
}

void SetupSheet::dismiss() {
    // Calling done() directly bypasses reject(), so an override of reject() can call dismiss()
    // without recursion.
    QDialog::done(QDialog::Accepted);
}

void SetupSheet::reject() {}

}  // namespace orv
