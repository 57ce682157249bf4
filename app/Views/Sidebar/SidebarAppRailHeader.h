#pragma once
// An account's name above its group in the app rail (shown only when two or more accounts are), and
// the handle that drags the whole group. It has no background, no pressed look, and a click does
// nothing. Main thread.
#include "app/Views/Sidebar/SidebarAppRailDraggable.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"

namespace orv {

class SidebarAppRailHeader : public SidebarAppRailDraggable {
    Q_OBJECT
public:
    // As wide as a tile: a name like "Fixture Account 1" keeps to one line.
    static constexpr int width = SidebarAppRailItem::width;

    explicit SidebarAppRailHeader(const QString& accountName, QWidget* parent = nullptr);
    const QString& accountName() const { return m_accountName; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_accountName;
};

}  // namespace orv
