/*
 * Builds three panes in a splitter and a title label, both without a parent, and hands them out
 * through widget() and toolbarTitleView(); whoever gives them a parent takes over their deletion.
 */
#include "app/ViewControllers/Shell/EmptyMainContent.h"

#include <QFrame>
#include <QLabel>
#include <QSplitter>

#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr int sidebarWidth = 240;

QFrame* pane(const QString& name) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setAccessibleName(name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

}  // namespace

EmptyMainContent::EmptyMainContent() : m_splitter(new QSplitter(Qt::Horizontal)), m_title(qsw::plainLabel()) {
    QFrame* sidebar = pane(QStringLiteral("Sidebar"));
    sidebar->setMinimumWidth(180);
    QFrame* detail = pane(QStringLiteral("Detail"));
    detail->setBackgroundRole(QPalette::Base);
    detail->setAutoFillBackground(true);
    QFrame* chat = pane(QStringLiteral("Chat"));
    chat->hide();
    m_splitter->addWidget(sidebar);
    m_splitter->addWidget(detail);
    m_splitter->addWidget(chat);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(1, 1);
    // Only the detail pane has a stretch factor, so width gained by a resize goes to it while the
    // sidebar stays near 240.
    m_splitter->setSizes({sidebarWidth, 920, 0});
    m_title->setAccessibleName(QStringLiteral("View Title"));
}

// Both pointers are QPointers and turn null when the window has deleted the widgets first, so
// nothing is deleted twice.
EmptyMainContent::~EmptyMainContent() {
    // Widgets the window took over are deleted with it; the rest here.
    if (m_splitter && !m_splitter->parent()) delete m_splitter;
    if (m_title && !m_title->parent()) delete m_title;
}

QWidget* EmptyMainContent::widget() {
    return m_splitter;
}

QWidget* EmptyMainContent::toolbarTitleView() {
    return m_title;
}

}  // namespace orv
