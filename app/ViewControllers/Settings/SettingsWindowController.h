#pragma once
// The settings window: a toolbar of checkable tab buttons (General, Accounts, Insights, Agents,
// Connections) over the tabs' pages. The application makes it on the first Settings command and
// keeps it for the rest of the run: closing only hides it, so the selected tab, position and size
// last until quitting, and nothing of it is saved. It opens centred with a content area of 600 by
// 520 on General; each page scrolls where it needs more. Ctrl+PgUp and Ctrl+PgDn go to the previous
// and next tab.
//
// Main thread only.
#include <QList>
#include <QMainWindow>
#include <QUuid>
#include <optional>

#include "app/ViewControllers/Settings/SettingsContext.h"

class QActionGroup;
class QStackedWidget;
class QToolBar;

namespace orv {

class AccountsViewController;
class SettingsTab;

class SettingsWindowController : public QMainWindow {
    Q_OBJECT
public:
    // One tab: its title (the toolbar button's text, which also names the page for screen readers),
    // the button's symbol, and the maker that builds its page over the window's context and connects
    // what the page reports to the window's signals. The window builds, lists, cycles and tints its
    // tabs from these rows alone, in their order.
    struct Pane {
        QString title;
        QString symbol;
        SettingsTab* (*make)(SettingsContext& context, SettingsWindowController& window);
    };
    static const QList<Pane>& panes();

    explicit SettingsWindowController(SettingsContext context, QWidget* parent = nullptr);
    ~SettingsWindowController() override;

    // Selects the Accounts tab and there the account's row (nothing more for an unknown or no id).
    void showAccounts(const std::optional<QUuid>& accountID);

    int tabCount() const;
    int currentTab() const;
    void selectTab(int index);
    SettingsTab* tab(int index) const;
    QString tabTitle(int index) const;
    QToolBar* toolbar() const { return m_toolbar; }

Q_SIGNALS:
    // General's appearance choice changed; the owner applies the stored preference.
    void appearancePreferenceChanged();
    // The user removed an account, or chose a backend under Agents ("none" included): the owner
    // sends their usage signals.
    void accountRemoved();
    void aiBackendChosen(const QString& backend);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addTab(const Pane& pane);
    void selectAdjacent(int step);
    void updateIcons();
    void changeEvent(QEvent* event) override;

    SettingsContext m_context;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_group = nullptr;
    QStackedWidget* m_stack = nullptr;
    QList<QAction*> m_actions;
    int m_current = -1;
};

}  // namespace orv
