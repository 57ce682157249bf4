#pragma once
// The app rail: the narrow column at the sidebar's leading edge with a tile per tracked app, grouped
// by account (a header per group when two or more accounts show), and the add button at its foot.
// A tile's click selects its app, Ctrl+1 to Ctrl+9 select the first nine tiles (only while the rail
// shows), a secondary click opens the app's menu, the add button the add menu. The tiles and the add
// button are Tab stops, in the rail's order, and Return or Space presses them. Dragging a tile
// reorders the apps of its account, dragging a header reorders the accounts: a snapshot of the
// dragged view follows the pointer within its siblings' span while the siblings slide aside, and the
// drop reports the new order (the host stores it and hands back reordered sections; otherwise the
// rail returns to the order it holds).
//
// The rail owns no data: the sidebar hands it the sections to show and the selected app.
//
// Main thread.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QScrollArea;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace orv {

class HairlineDivider;
class SidebarAppRailDraggable;
class SidebarAppRailHeader;
class SidebarAppRailItem;
class SidebarAppRailSection;

class SidebarAppRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 98;
    static constexpr int footerHeight = 31;
    static constexpr int relayoutMs = 180;

    struct Entry {
        QString appID;
        QString name;
        QString fullName;
        QImage icon;
        int index = 0;
        bool hasUnseenInsights = false;
        bool hasErrors = false;
        bool operator==(const Entry&) const = default;
    };
    struct Section {
        QUuid accountID;
        QString accountName;
        QList<Entry> entries;
        bool operator==(const Section&) const = default;
    };

    explicit SidebarAppRail(QWidget* parent = nullptr);
    ~SidebarAppRail() override;

    std::function<QMenu*(const QString& appID)> menuProvider;
    std::function<QMenu*()> addMenuProvider;

    void update(const QList<Section>& sections, const std::optional<QString>& selectedAppID);

    const QList<SidebarAppRailItem*>& items() const { return m_items; }
    const QList<SidebarAppRailHeader*>& headers() const { return m_headers; }
    const QList<SidebarAppRailSection*>& sectionViews() const { return m_sectionViews; }
    const QList<Section>& sections() const { return m_sections; }
    const std::optional<QString>& selectedAppID() const { return m_selectedAppID; }
    QToolButton* addButton() const { return m_addButton; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The ghost of the drag in progress; none without one.
    QWidget* dragGhost() const;
    bool isDragging() const { return m_drag.has_value(); }

    // Runs the shortcut for index 0 to 8: the tile at that index is chosen (appSelected). False when it
    // was not handled (the rail hidden, or no tile there).
    bool commandShortcut(int index);
    void addClicked();

    // ---- dragging (window coordinates) ----
    bool beginDrag(SidebarAppRailDraggable* view, const QPoint& mouseDown);
    void continueDrag(const QPoint& location);
    void endDrag();
    // The dragged view's new position among n siblings by their vertical midpoints (top-down).
    static int dropIndex(int current, const QList<double>& midpoints, double ghostTop, double ghostBottom);
    // Whether the on-screen order equals the sections held.
    bool visibleOrderMatchesModel() const;

Q_SIGNALS:
    // An app's tile was chosen, by a click or by its Ctrl+digit.
    void appSelected(const QString& appID);
    // A drop put the apps of one account, or the accounts, in a new order.
    void appsReordered(const QStringList& appIDs);
    void accountsReordered(const QList<QUuid>& accountIDs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab and Shift+Tab go through the tiles in the rail's order and on to the add button, whatever
    // widgets made later were put between them in the window's focus chain.
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Drag {
        QPointer<QWidget> view;
        QLabel* ghost = nullptr;
        int grabOffset = 0;
    };
    void reload();
    void arrangeSections();
    void cancelDrag();
    QList<QWidget*> dragSiblings(QWidget* view) const;
    QList<SidebarAppRailItem*> itemViews(SidebarAppRailSection* section) const;
    void moveDraggedView(QWidget* view, int target);
    void animateRelayout();
    QRect frameInDocument(QWidget* view) const;
    void refreshAddIcon();
    void chainTabStops();

    QList<Section> m_sections;
    std::optional<QString> m_selectedAppID;
    QList<SidebarAppRailItem*> m_items;
    QList<SidebarAppRailHeader*> m_headers;
    QList<SidebarAppRailSection*> m_sectionViews;
    QList<HairlineDivider*> m_separators;
    std::optional<Drag> m_drag;
    QScrollArea* m_scroll;
    QWidget* m_document;
    QVBoxLayout* m_stack;
    HairlineDivider* m_divider;
    QWidget* m_footer;
    HairlineDivider* m_footerDivider;
    QToolButton* m_addButton;
    QList<QShortcut*> m_shortcuts;
};

}  // namespace orv
