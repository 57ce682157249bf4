#pragma once
// One tile of the app rail: the app's icon (the "app" symbol until one is fetched) with its short name
// under it, the unseen-insights dot, and a background for hover, selection and press. A release
// inside the tile, Return or Space while it has the focus (a ring shows it), or an accessibility
// press activates it; a secondary click or the menu key asks menuProvider for the app's menu. Main
// thread.
#include <QImage>
#include <QMenu>
#include <functional>

#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarAppRailDraggable.h"

namespace orv {

class InsightUnseenDot;

class SidebarAppRailItem : public SidebarAppRailDraggable {
    Q_OBJECT
public:
    static constexpr int width = 86;
    static constexpr int iconSize = 36;

    SidebarAppRailItem(const SidebarAppRail::Entry& entry, const std::optional<QString>& accountName,
                       QWidget* parent = nullptr);

    const QString& appID() const { return m_entry.appID; }
    const SidebarAppRail::Entry& entry() const { return m_entry; }
    std::function<QMenu*()> menuProvider;

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_isHovering; }
    InsightUnseenDot* dot() const { return m_dot; }
    // The two lines (at most) of the name as drawn; a cut is reported for `painted` when given.
    QStringList nameLines(const QWidget* painted = nullptr) const;

    void activate() override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A click or the keyboard chose the app.
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applySelectionStyle();

    SidebarAppRail::Entry m_entry;
    bool m_isSelected = false;
    bool m_isHovering = false;
    InsightUnseenDot* m_dot;
};

}  // namespace orv
