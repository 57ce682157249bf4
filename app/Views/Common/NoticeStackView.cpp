/*
 * Keeps one NoticeView per notice in a vertical layout and forwards their signals with the notice
 * attached. setNotices() compares the new list with m_shown, then replaces all banners, fixes the
 * Tab order and shows or hides the stack.
 */
#include "app/Views/Common/NoticeStackView.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/Views/Common/NoticeView.h"
#include "app/Views/Common/TabStops.h"

namespace orv {

NoticeStackView::NoticeStackView(QWidget* parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 10, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Has to start hidden here: a first setNotices() with an empty list equals the empty m_shown
    // and returns before it reaches hide().
    hide();
}

QList<NoticeView*> NoticeStackView::banners() const {
    QList<NoticeView*> list;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* banner = qobject_cast<NoticeView*>(m_layout->itemAt(i)->widget())) list.append(banner);
    return list;
}

void NoticeStackView::setNotices(const QList<Notice>& notices) {
    if (notices == m_shown) return;
    m_shown = notices;
    for (NoticeView* banner : banners()) {
        m_layout->removeWidget(banner);
        delete banner;
    }
    if (notices.isEmpty()) {
        hide();
        return;
    }
    for (const Notice& notice : notices) {
        auto* banner = new NoticeView(notice, this);
        // Each lambda holds its own copy of the notice, since the caller's list may be gone when
        // the button is pressed.
        connect(banner, &NoticeView::dismissRequested, this,
                [this, notice] { Q_EMIT dismissRequested(notice); });
        connect(banner, &NoticeView::actionRequested, this,
                [this, notice] { Q_EMIT actionRequested(notice); });
        m_layout->addWidget(banner);
    }
    // Banners come and go after the window was built: their buttons take the stack's place in the
    // Tab order, not the chain's end among other panes.
    TabStops::placeInContainer(*this, TabStops::within(*this));
    show();
}

}  // namespace orv
