#pragma once
// The sidebar's tree of the selected app's views: the views without a group first, as top-level rows,
// then the group rows Analytics (always), Graphs and Comparisons (only with members), each with its
// views as children. A collapsed Graphs or Comparisons group has no child rows.
//
// Rows keep their identity: setDestinations() works out the difference to the shown tree and applies
// it as row removals, moves and inserts (never a reset), so the view's selection and expansion stay.
// Every row carries its id (a view's id, or "group." followed by the group's name) under IDRole.
//
// Dragging: a closeable view's row carries its id under the type navigationMimeType; it may be
// dropped only between the rows of its own group. The model does not move anything itself: a drop
// reports (id, id to insert before or none) through onMove and the host hands back the new order.
//
// Main thread.
#include <QAbstractItemModel>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/Models/Sidebar/NavigationDestination.h"

namespace orv {

class SidebarTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr const char* navigationMimeType = "com.quistralworks.Orvenna.navigation";

    enum Role {
        IDRole = Qt::UserRole + 1,
        IsGroupRole,
        // The group's raw value (for group rows and for views in a group), else empty.
        GroupRole,
        SubtitleRole,
        SymbolRole,
        CloseableRole,
        // Group rows: whether the group can collapse, and whether it is expanded.
        CollapsibleRole,
        ExpandedRole,
        // The Insights row: whether its dot shows, and in the error colour.
        DotRole,
        DotErrorRole,
    };

    explicit SidebarTreeModel(QObject* parent = nullptr);
    ~SidebarTreeModel() override;

    // Rebuilds the tree from the views in the host's order; `collapsed` names the collapsed groups.
    void setDestinations(const QList<NavigationDestination>& destinations, const QSet<QString>& collapsed);
    // The Insights row's dot.
    void setInsightsDot(bool shown, bool isError);

    QModelIndex indexOfID(const QString& id) const;
    std::optional<NavigationDestination> destination(const QModelIndex& index) const;
    std::optional<NavigationDestination::Group> group(const QModelIndex& index) const;
    // Every row's id, depth first (for tests and the view's expansion).
    QStringList rowIDs() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // A drop moves a view: its id and the id it goes before (none: end of its group).
    void moveRequested(const QString& id, const std::optional<QString>& beforeID);

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(Node* node) const;
    Node* nodeFor(const QString& id);
    void syncChildren(Node* parent, const QList<Node*>& target);
    std::optional<QString> droppedID(const QMimeData* data) const;

    std::map<QString, std::unique_ptr<Node>> m_nodes;
    QList<Node*> m_roots;
    QSet<QString> m_collapsed;
    bool m_insightsDot = false;
    bool m_insightsDotError = false;
};

}  // namespace orv
