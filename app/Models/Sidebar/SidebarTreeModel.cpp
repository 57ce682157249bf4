/*
 * Serves a two-level tree of group and view rows to a Qt view and turns a drop into a reorder
 * request. setDestinations() builds the wanted rows from the host's list, syncChildren() edits the
 * shown lists to match, and nodes left without a row are then erased. m_nodes owns the nodes by
 * id; m_roots, the children lists and the model indexes hold plain pointers, so a node has to
 * leave the lists before it is erased. The data, flags and drag methods just read the nodes. A
 * drop ends in moveRequested, and the shown order changes with the next setDestinations().
 */
#include "app/Models/Sidebar/SidebarTreeModel.h"

#include <QMimeData>

namespace orv {

// One row. setDestinations() sets either destination or group and resets the other; data() and
// flags() branch on group first. The pointers own nothing. A null parent means a top-level row or
// one taken out of the tree.
struct SidebarTreeModel::Node {
    QString id;
    std::optional<NavigationDestination> destination;
    std::optional<NavigationDestination::Group> group;
    QList<Node*> children;
    Node* parent = nullptr;
};

namespace {

// Keeps group rows apart from views in m_nodes, which holds both. A view whose id equals a group
// row's id would share its node.
const QString groupPrefix = QStringLiteral("group.");

bool isCollapsibleGroup(NavigationDestination::Group group) {
    return group != NavigationDestination::Group::analytics;
}

}  // namespace

SidebarTreeModel::SidebarTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Has to stand where Node is complete: the unique_ptr values in m_nodes cannot be destroyed with
// the header's forward declaration alone.
SidebarTreeModel::~SidebarTreeModel() = default;

SidebarTreeModel::Node* SidebarTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// Looks the row number up in the sibling list instead of storing it, so moves and inserts need no
// renumbering. Null gives the invalid index, which syncChildren() uses as the parent of top-level
// rows.
QModelIndex SidebarTreeModel::indexOfNode(Node* node) const {
    if (!node) return {};
    const QList<Node*>& siblings = node->parent ? node->parent->children : m_roots;
    const qsizetype row = siblings.indexOf(node);
    return row < 0 ? QModelIndex() : createIndex(int(row), 0, node);
}

// Finds or creates the node. Its address stays the same while the id remains in m_nodes, which
// lets persistent indexes survive an update.
SidebarTreeModel::Node* SidebarTreeModel::nodeFor(const QString& id) {
    auto found = m_nodes.find(id);
    if (found == m_nodes.end()) {
        auto node = std::make_unique<Node>();
        node->id = id;
        found = m_nodes.emplace(id, std::move(node)).first;
    }
    return found->second.get();
}

QModelIndex SidebarTreeModel::indexOfID(const QString& id) const {
    const auto found = m_nodes.find(id);
    return found == m_nodes.end() ? QModelIndex() : indexOfNode(found->second.get());
}

std::optional<NavigationDestination> SidebarTreeModel::destination(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node ? node->destination : std::nullopt;
}

std::optional<NavigationDestination::Group> SidebarTreeModel::group(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node ? node->group : std::nullopt;
}

QStringList SidebarTreeModel::rowIDs() const {
    QStringList ids;
    for (const Node* root : m_roots) {
        ids.append(root->id);
        for (const Node* child : root->children) ids.append(child->id);
    }
    return ids;
}

// Edits the rows under parent (null for the top level) until they match target. The parent must
// already be in the tree, or its index would be invalid and Qt would take the changes for
// top-level ones.
void SidebarTreeModel::syncChildren(Node* parent, const QList<Node*>& target) {
    QList<Node*>& current = parent ? parent->children : m_roots;
    const QModelIndex parentIndex = indexOfNode(parent);
    // Runs from the end, so a removal does not shift the rows still to be checked.
    for (qsizetype i = current.size() - 1; i >= 0; --i) {
        if (target.contains(current.at(i))) continue;
        beginRemoveRows(parentIndex, int(i), int(i));
        Node* removed = current.takeAt(i);
        endRemoveRows();
        // Unlinked after the removal is announced, because beginRemoveRows() finds the persistent
        // indexes below the row by walking up through parent(). The children lose their link too,
        // as the removed node may be erased soon.
        for (Node* child : removed->children) child->parent = nullptr;
        removed->children.clear();
        removed->parent = nullptr;
    }
    // After step i, rows 0 to i match target. With a, b, c shown and c, a, b wanted, step 0 finds
    // c at 2 and moves it to 0, and the next two steps find their rows in place.
    for (qsizetype i = 0; i < target.size(); ++i) {
        Node* wanted = target.at(i);
        if (i < current.size() && current.at(i) == wanted) continue;
        const qsizetype from = current.indexOf(wanted, i);
        // The rows before i are settled, so a row already shown sits further down, and -1 means it
        // is not shown here yet. As the move goes upwards, the destination given to Qt equals the
        // final row.
        if (from > i) {
            beginMoveRows(parentIndex, int(from), int(from), parentIndex, int(i));
            current.move(from, i);
            endMoveRows();
        } else {
            // The row goes in childless. The later call for a group announces its children as
            // inserts of their own; if they were already there, Qt would count them twice.
            wanted->children.clear();
            beginInsertRows(parentIndex, int(i), int(i));
            wanted->parent = parent;
            current.insert(i, wanted);
            endInsertRows();
        }
    }
}

void SidebarTreeModel::setDestinations(const QList<NavigationDestination>& destinations,
                                       const QSet<QString>& collapsed) {
    // Set before the sync, since a view may ask for ExpandedRole as soon as rows change.
    m_collapsed = collapsed;
    using Group = NavigationDestination::Group;
    QList<Node*> roots;
    std::map<Node*, QList<Node*>> childrenOf;
    for (const NavigationDestination& destination : destinations) {
        if (destination.group) continue;
        Node* node = nodeFor(destination.id);
        node->destination = destination;
        node->group.reset();
        roots.append(node);
    }
    for (const Group group : {Group(Group::analytics), Group(Group::graphs), Group(Group::comparisons)}) {
        QList<Node*> members;
        for (const NavigationDestination& destination : destinations) {
            if (destination.group != group) continue;
            Node* node = nodeFor(destination.id);
            node->destination = destination;
            node->group.reset();
            members.append(node);
        }
        if (members.isEmpty() && group != Group::analytics) continue;
        Node* groupNode = nodeFor(groupPrefix + group.rawValue());
        groupNode->group = group;
        groupNode->destination.reset();
        roots.append(groupNode);
        const bool hidden = isCollapsibleGroup(group) && collapsed.contains(group.rawValue());
        // The views of a collapsed group get nodes above but no rows, so the sweep below erases
        // them and indexOfID() finds nothing for them until the group is expanded.
        childrenOf[groupNode] = hidden ? QList<Node*>() : members;
    }
    // Top level first: a group needs its place in m_roots before children can be announced under
    // it.
    syncChildren(nullptr, roots);
    for (Node* root : roots)
        if (root->group) syncChildren(root, childrenOf[root]);

    // The sweep follows both syncs, when the lists no longer point at the nodes to be erased.
    QSet<QString> used;
    for (const Node* root : m_roots) {
        used.insert(root->id);
        for (const Node* child : root->children) used.insert(child->id);
    }
    for (auto it = m_nodes.begin(); it != m_nodes.end();)
        it = used.contains(it->first) ? std::next(it) : m_nodes.erase(it);

    // The nodes' contents were overwritten without a comparison, so the whole tree is reported as
    // changed. One dataChanged covers rows of a single parent, hence a signal per group.
    if (!m_roots.isEmpty()) {
        Q_EMIT dataChanged(index(0, 0), index(int(m_roots.size()) - 1, 0));
        for (Node* root : m_roots)
            if (!root->children.isEmpty())
                Q_EMIT dataChanged(createIndex(0, 0, root->children.first()),
                                   createIndex(int(root->children.size()) - 1, 0, root->children.last()));
    }
}

// The state is kept even while the row is not shown; data() picks it up once the row appears. Both
// methods must use the same id literal.
void SidebarTreeModel::setInsightsDot(bool shown, bool isError) {
    m_insightsDot = shown;
    m_insightsDotError = isError;
    const QModelIndex row = indexOfID(QStringLiteral("insights"));
    if (row.isValid()) Q_EMIT dataChanged(row, row);
}

QModelIndex SidebarTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const Node* parentNode = nodeOf(parent);
    const QList<Node*>& children = parentNode ? parentNode->children : m_roots;
    if (row >= children.size()) return {};
    return createIndex(row, 0, children.at(row));
}

QModelIndex SidebarTreeModel::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    return node ? indexOfNode(node->parent) : QModelIndex();
}

int SidebarTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention children hang off column 0. The invalid root index has column -1 and
    // passes.
    if (parent.column() > 0) return 0;
    const Node* node = nodeOf(parent);
    return int(node ? node->children.size() : m_roots.size());
}

int SidebarTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SidebarTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeOf(index);
    if (!node) return {};
    if (node->group) {
        const NavigationDestination::Group group = *node->group;
        const bool collapsible = isCollapsibleGroup(group);
        // Taken from m_collapsed, not from the number of children, so an empty Analytics group
        // still counts as expanded.
        const bool expanded = !(collapsible && m_collapsed.contains(group.rawValue()));
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return group.title();
            case Qt::AccessibleDescriptionRole:
            case Qt::ToolTipRole:
                if (!collapsible) return {};
                return (expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + group.title();
            case IDRole:
                return node->id;
            case IsGroupRole:
                return true;
            case GroupRole:
                return group.rawValue();
            case CollapsibleRole:
                return collapsible;
            case ExpandedRole:
                return expanded;
            default:
                return {};
        }
    }
    if (!node->destination) return {};
    const NavigationDestination& destination = *node->destination;
    // Subtitles of ungrouped and Analytics views appear in the tooltip alone.
    const bool badge = destination.subtitle && destination.group &&
                       *destination.group != NavigationDestination::Group::analytics;
    const bool dot = destination.id == QLatin1String("insights") && m_insightsDot;
    switch (role) {
        case Qt::DisplayRole:
            return destination.title;
        case Qt::ToolTipRole:
            return destination.subtitle ? destination.title + u'\n' + *destination.subtitle
                                        : destination.title;
        case Qt::AccessibleTextRole:
            // The dot takes precedence over a badge in the spoken text.
            if (dot)
                return destination.title + (m_insightsDotError ? QStringLiteral(", new errors")
                                                               : QStringLiteral(", new insights"));
            return badge ? destination.title + QStringLiteral(", ") + *destination.subtitle
                         : destination.title;
        case Qt::AccessibleDescriptionRole:
            return destination.isCloseable ? QStringLiteral("Close ") + destination.title : QVariant();
        case IDRole:
            return destination.id;
        case IsGroupRole:
            return false;
        case GroupRole:
            return destination.group ? destination.group->rawValue() : QString();
        case SubtitleRole:
            return badge ? *destination.subtitle : QVariant();
        case SymbolRole:
            return destination.symbol;
        case CloseableRole:
            return destination.isCloseable;
        case DotRole:
            return dot;
        case DotErrorRole:
            return dot && m_insightsDotError;
        default:
            return {};
    }
}

Qt::ItemFlags SidebarTreeModel::flags(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    if (!node) return Qt::NoItemFlags;
    // Groups take drops but cannot be selected, while views take no drops, so a drop between views
    // arrives with their group as parent.
    if (node->group) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (node->destination && node->destination->isCloseable) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList SidebarTreeModel::mimeTypes() const {
    return {QString::fromLatin1(navigationMimeType)};
}

QMimeData* SidebarTreeModel::mimeData(const QModelIndexList& indexes) const {
    // The payload carries a single id, so a drag of several rows is refused. The caller owns the
    // returned object.
    if (indexes.size() != 1) return nullptr;
    const Node* node = nodeOf(indexes.first());
    if (!node || !node->destination || !node->destination->isCloseable) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(navigationMimeType), node->destination->id.toUtf8());
    return data;
}

std::optional<QString> SidebarTreeModel::droppedID(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(navigationMimeType))) return std::nullopt;
    const QString id = QString::fromUtf8(data->data(QString::fromLatin1(navigationMimeType)));
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

bool SidebarTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                       const QModelIndex& parent) const {
    if (action != Qt::MoveAction) return false;
    const std::optional<QString> id = droppedID(data);
    if (!id) return false;
    // The id must belong to a node in the present tree; one whose group has since collapsed is
    // refused.
    const auto found = m_nodes.find(*id);
    if (found == m_nodes.end() || !found->second->destination || !found->second->destination->isCloseable)
        return false;
    const Node* parentNode = nodeOf(parent);
    if (!parentNode) return false;
    if (parentNode->group != found->second->destination->group) return false;
    // Qt passes row -1 for a drop onto the parent itself, which is refused. A row equal to the
    // child count means the end: with three views, 0 to 3 are accepted.
    return row >= 0 && row <= parentNode->children.size();
}

bool SidebarTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
    // Repeated here because the dereferences of the id and the parent below depend on it.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const QString id = *droppedID(data);
    const Node* parentNode = nodeOf(parent);
    std::optional<QString> before;
    if (row < parentNode->children.size()) {
        before = parentNode->children.at(row)->id;
        // Dropped right before itself, so there is nothing to ask for. With a, b, c, dropping b at
        // row 1 stops here, row 2 requests b before c, and row 3 requests the end of the group.
        if (*before == id) return true;
    }
    Q_EMIT moveRequested(id, before);
    // True although no row has moved. A Qt view then asks for the dragged rows to be removed, but
    // removeRows() is not overridden and the base version does nothing, so the row stays until the
    // host answers.
    return true;
}

}  // namespace orv
