#include "app/Views/Common/SheetPresentation.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "app/Models/Shell/MainWindowPlacement.h"
#include "app/Views/Common/WindowFrameFit.h"

namespace orv {

namespace {

enum class Placement {
    // Not yet placed: only the size changes.
    sizeOnly,
    // Shown where it is: the frame grows about its middle, kept on the screen.
    aboutItsMiddle,
};

void grow(QDialog& sheet, Placement placement);

// Watches every widget of one sheet for the layout changes that may make its content taller, and
// grows the sheet once per turn of the event loop in which any happened.
class SheetGrowth : public QObject {
public:
    explicit SheetGrowth(QDialog& sheet) : QObject(&sheet), m_sheet(&sheet) {
        setObjectName(QStringLiteral("orvSheetGrowth"));
        watch(&sheet);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ChildAdded:
                if (QObject* child = static_cast<QChildEvent*>(event)->child();
                    child && child->isWidgetType())
                    watch(static_cast<QWidget*>(child));
                break;
            case QEvent::Show:
                // Before the window maps and before the dialog centres itself over its window (the
                // dialog's own show handling runs after this filter): the sheet takes its grown size
                // only, so it is centred at that size.
                if (watched == m_sheet) grow(*m_sheet, Placement::sizeOnly);
                schedule();
                break;
            case QEvent::LayoutRequest:
            case QEvent::Hide:
                schedule();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void watch(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* widget : root->findChildren<QWidget*>()) widget->installEventFilter(this);
    }
    void schedule() {
        if (m_scheduled || !m_sheet->isVisible()) return;
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scheduled = false;
                if (m_sheet->isVisible()) grow(*m_sheet, Placement::aboutItsMiddle);
            },
            Qt::QueuedConnection);
    }

    QDialog* m_sheet;
    bool m_scheduled = false;
};

// Return that reached the sheet itself: no control below took it. A focused button that lets it pass
// (one that is no default of its own) is pressed here; anything else is the dialog's, which presses
// its default button.
class ReturnPressesFocusedButton : public QObject {
public:
    explicit ReturnPressesFocusedButton(QDialog& sheet) : QObject(&sheet), m_sheet(&sheet) {
        setObjectName(QStringLiteral("orvSheetReturn"));
        sheet.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_sheet || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* focused = qobject_cast<QAbstractButton*>(m_sheet->focusWidget());
        if (!focused || focused->isCheckable() || !focused->isVisible() || !focused->isEnabled() ||
            !m_sheet->isAncestorOf(focused))
            return false;
        focused->click();
        return true;
    }

private:
    QDialog* m_sheet;
};

// How much taller a vertical scroll area's content is than the area shows; 0 when it fits.
int shortfall(const QScrollArea& area) {
    const QWidget* content = area.widget();
    if (!content || !area.widgetResizable() || !area.isVisible() ||
        area.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return 0;
    // The width the content gets once no vertical scroll bar is needed.
    const int width = area.maximumViewportSize().width();
    int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    needed = std::max(needed, content->minimumSizeHint().height());
    return std::max(0, needed - area.viewport()->height());
}

void grow(QDialog& sheet, Placement placement) {
    int missing = 0;
    for (const QScrollArea* area : sheet.findChildren<QScrollArea*>())
        if (area->window() == &sheet) missing = std::max(missing, shortfall(*area));
    if (missing <= 0) return;
    const QWidget* anchor = sheet.parentWidget() ? sheet.parentWidget()->window() : &sheet;
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // The window manager's frame goes around the client area: the rules hold for the whole frame.
    const QMargins frameMargins = WindowFrameFit::frameMargins(sheet);
    const int margin = SheetPresentation::screenMargin;
    // A fixed height is the sheet's asked-for size, which growing replaces; another maximum holds.
    const bool fixedHeight = sheet.minimumHeight() == sheet.maximumHeight();
    int limit = MainWindowPlacement::tallestGrownHeight(available, frameMargins, margin);
    if (!fixedHeight) limit = std::min(limit, sheet.maximumHeight());
    const int height = std::min(sheet.height() + missing, limit);
    if (height <= sheet.height()) return;
    // Read before a fixed height changes the size.
    const QRect client = sheet.geometry();
    if (fixedHeight) sheet.setFixedHeight(height);
    if (placement == Placement::sizeOnly) {
        // Moving it here would count as a position of its own, and the dialog would not centre it.
        sheet.resize(sheet.width(), height);
        return;
    }
    sheet.setGeometry(
        MainWindowPlacement::grownAboutItsMiddle(client, height, available, frameMargins, margin));
}

}  // namespace

void SheetPresentation::attach(QDialog& sheet, QWidget* from) {
    QWidget* window = from ? from->window() : nullptr;
    // Reparenting resets the flags, so they are set afterwards. A dialog with a parent is centred
    // over it when it first shows.
    if (window && sheet.parentWidget() != window) sheet.setParent(window, sheet.windowFlags());
    sheet.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
    sheet.setWindowModality(Qt::WindowModal);
    // A sheet is part of its window: it takes the window's palette, so a window that keeps one
    // appearance whatever the desktop's (onboarding stays light) keeps it in its sheets too.
    sheet.setAttribute(Qt::WA_WindowPropagation);
    if (!sheet.findChild<QObject*>(QStringLiteral("orvSheetGrowth"), Qt::FindDirectChildrenOnly))
        new SheetGrowth(sheet);
    pressFocusedButtonOnReturn(sheet);
    // Centred over a window near the screen's edge, or grown tall, its title bar would lie off the
    // screen: as main windows do, the whole frame is kept on the screen once it is framed.
    WindowFrameFit::keepOnScreen(sheet);
}

void SheetPresentation::open(QDialog& sheet, QWidget* from) {
    attach(sheet, from);
    sheet.open();
}

void SheetPresentation::pressFocusedButtonOnReturn(QDialog& sheet) {
    if (!sheet.findChild<QObject*>(QStringLiteral("orvSheetReturn"), Qt::FindDirectChildrenOnly))
        new ReturnPressesFocusedButton(sheet);
}

void SheetPresentation::growToContent(QDialog& sheet) {
    grow(sheet, sheet.isVisible() ? Placement::aboutItsMiddle : Placement::sizeOnly);
}

}  // namespace orv
