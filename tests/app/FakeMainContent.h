/*
 * Stands in for the real content behind the MainContent interface: queries answer from plain
 * public fields, which a test can set beforehand or read afterwards, while most requests append a
 * line of text to one shared list. That list keeps calls in the order they arrived, so a test can
 * compare sequences as well as single calls. Selecting an app or a tab and toggling the panel also
 * change the fields that later queries read.
 */
#pragma once
// A main window's content for the shell's suites: apps to select, tabs to cycle, a chat panel that
// opens when an app is selected, and a record of what the shell asked of it. Its widget holds a
// line edit, so keyboard tests can put the focus inside the window.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ViewControllers/Shell/MainContent.h"

namespace orvtest {

class FakeMainContent : public orv::MainContent {
public:
    FakeMainContent() : m_widget(new QWidget), m_title(new QLabel("Title")) {
        auto* layout = new QVBoxLayout(m_widget);
        field = new QLineEdit(m_widget);
        layout->addWidget(field);
    }
    // A widget placed under a parent belongs to that parent, so only one still without a parent is
    // deleted here. The QPointers turn null when a parent has already destroyed its child, which
    // prevents a second delete.
    ~FakeMainContent() override {
        if (m_widget && !m_widget->parent()) delete m_widget;
        if (m_title && !m_title->parent()) delete m_title;
    }

    QWidget* widget() override { return m_widget; }
    QWidget* toolbarTitleView() override { return m_title; }
    std::optional<orv::TrackedApp> selectedApp() const override { return selected; }
    // The request is recorded before the lookup, so an unknown id still leaves its line but
    // returns false and keeps the earlier selection.
    bool selectApp(const QString& appID) override {
        calls << "selectApp:" + appID;
        for (const auto& app : apps)
            if (app.id == appID) {
                selected = app;
                current = app;
                return true;
            }
        return false;
    }
    std::optional<orv::TrackedApp> currentApp() const override { return current; }
    QStringList navigationOrder() const override { return tabs; }
    QString selectedTabID() const override { return selectedTab; }
    // The id isn't checked against the tabs list; selecting "reviews" from code records
    // "selectTab:reviews:code".
    void selectTab(const QString& tabID, bool userInitiated) override {
        calls << QStringLiteral("selectTab:%1:%2").arg(tabID, userInitiated ? "user" : "code");
        selectedTab = tabID;
    }
    bool isReviewsTabSelected() const override { return selectedTab == "reviews"; }
    void showReviewsOfCurrentApp() override { calls << "showReviews"; }
    void revealInsight(const std::optional<QString>& insightID) override {
        calls << "revealInsight:" + insightID.value_or("none");
    }
    void restoreTabs() override { calls << "restoreTabs"; }
    void refreshCurrentApp() override { calls << "refresh"; }
    void editEvents() override { calls << "editEvents"; }
    QString currentScreenDescription() const override { return selectedTab.isEmpty() ? "none" : selectedTab; }
    bool isAIPanelVisible() const override { return panelVisible; }
    bool isChatHistoryVisible() const override { return historyVisible; }
    // Without a selected app nothing changes, is recorded or is emitted. Otherwise the new state
    // is stored before the signal, so a slot that queries visibility sees it.
    void toggleInspector() override {
        if (!selected) return;
        panelVisible = !panelVisible;
        calls << "toggleInspector";
        Q_EMIT aiPanelVisibilityChanged(panelVisible, true);
    }
    void setChatHistoryVisible(bool visible) override {
        historyVisible = visible;
        // The flag is written as a number: showing the history records "history:1".
        calls << QStringLiteral("history:%1").arg(visible);
    }
    void focusChatInput() override { calls << "focusChat"; }
    void endChat() override { calls << "endChat"; }
    void setPersistsWindowState(bool persists) override { persistsState = persists; }

    QList<orv::TrackedApp> apps;
    std::optional<orv::TrackedApp> selected;
    std::optional<orv::TrackedApp> current;
    QStringList tabs;
    QString selectedTab;
    bool panelVisible = false;
    bool historyVisible = false;
    bool persistsState = true;
    QStringList calls;
    // Owned by the content widget through its parent, so it must not be used once that widget is
    // gone.
    QLineEdit* field = nullptr;

private:
    QPointer<QWidget> m_widget;
    QPointer<QLabel> m_title;
};

}  // namespace orvtest
