#pragma once
// The main window's content until its panes exist: a sidebar, a detail pane and a (hidden) chat
// panel side by side, all empty. No app is ever selected or current, there is one view and no tab
// to cycle, and the chat panel never opens.
//
// Main thread; owned by its main window.
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <memory>

#include "app/ViewControllers/Shell/MainContent.h"

namespace orv {

class EmptyMainContent : public MainContent {
public:
    EmptyMainContent();
    ~EmptyMainContent() override;

    QWidget* widget() override;
    QWidget* toolbarTitleView() override;
    std::optional<TrackedApp> selectedApp() const override { return std::nullopt; }
    bool selectApp(const QString&) override { return false; }
    std::optional<TrackedApp> currentApp() const override { return std::nullopt; }
    QStringList navigationOrder() const override { return {}; }
    QString selectedTabID() const override { return {}; }
    void selectTab(const QString&, bool) override {}
    bool isReviewsTabSelected() const override { return false; }
    void showReviewsOfCurrentApp() override {}
    void revealInsight(const std::optional<QString>&) override {}
    void restoreTabs() override {}
    void refreshCurrentApp() override {}
    void editEvents() override {}
    QString currentScreenDescription() const override { return QStringLiteral("none"); }
    bool isAIPanelVisible() const override { return false; }
    bool isChatHistoryVisible() const override { return false; }
    void toggleInspector() override {}
    void setChatHistoryVisible(bool) override {}
    void focusChatInput() override {}
    void endChat() override {}
    void setPersistsWindowState(bool) override {}

private:
    // Owned by the window once it took them; deleted here otherwise.
    QPointer<QSplitter> m_splitter;
    QPointer<QLabel> m_title;
};

}  // namespace orv
