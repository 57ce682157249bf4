// The sidebar's tree of views: its shape, rows that keep their identity across rebuilds, collapsed
// groups, and which drags and drops it takes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>

#include "app/Models/Sidebar/SidebarTreeModel.h"

using namespace orv;
using Group = NavigationDestination::Group;

namespace {

// The title is the ID in upper case, which is where expected texts such as "T1, Jan 1 – 31" and
// "Close T1" come from.
NavigationDestination view(const char* id, std::optional<Group> group = std::nullopt, bool closeable = false,
                           std::optional<QString> subtitle = std::nullopt) {
    NavigationDestination d;
    d.id = id;
    d.title = QString::fromLatin1(id).toUpper();
    d.group = group;
    d.symbol = "chart.xyaxis.line";
    d.subtitle = subtitle;
    d.isCloseable = closeable;
    return d;
}

// Three views without a group, then three in Analytics. With the Analytics header they make seven
// row IDs, so the tests use mid(7) to look at just what follows them.
QList<NavigationDestination> fixedViews() {
    return {view("insights"),
            view("listing"),
            view("reviews"),
            view("overview.appStore", Group::analytics),
            view("overview.sales", Group::analytics),
            view("territories", Group::analytics)};
}

// The list is taken by value, so the caller's stays as it was. Graphs get a subtitle and
// comparisons none; both are closeable, which is what makes them draggable.
QList<NavigationDestination> withAdded(QList<NavigationDestination> list, const QStringList& graphs,
                                       const QStringList& comparisons = {}) {
    // The Latin-1 bytes are a temporary that lasts to the end of the append statement; view has
    // copied the ID into its own string by then.
    for (const QString& id : graphs)
        list.append(view(id.toLatin1().constData(), Group::graphs, true, QString("Jan 1 – 31")));
    for (const QString& id : comparisons)
        list.append(view(id.toLatin1().constData(), Group::comparisons, true));
    return list;
}

// The payload is the bare view ID under the model's own MIME type. The caller owns the object, so
// the tests put it in a unique_ptr.
QMimeData* dragOf(const char* id) {
    auto* data = new QMimeData;
    data->setData(SidebarTreeModel::navigationMimeType, id);
    return data;
}

}  // namespace

TEST(SidebarTreeModel, UngroupedViewsComeFirstThenTheGroups) {
    SidebarTreeModel model;
    // Attached before the first setDestinations, so it watches every later change too. In fatal
    // mode a change whose signals do not match the rows ends the run at once instead of adding a
    // failed check.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDestinations(fixedViews(), {});
    // No graphs: no Graphs row, but always Analytics.
    EXPECT_EQ(model.rowIDs(), QStringList({"insights", "listing", "reviews", "group.analytics",
                                           "overview.appStore", "overview.sales", "territories"}));
    model.setDestinations(withAdded(fixedViews(), {"t1", "t2"}, {"t3"}), {});
    EXPECT_EQ(model.rowIDs().mid(7), QStringList({"group.graphs", "t1", "t2", "group.comparisons", "t3"}));
    const QModelIndex graphs = model.indexOfID("group.graphs");
    EXPECT_EQ(graphs.data().toString(), "Graphs");
    EXPECT_EQ(graphs.data(Qt::AccessibleDescriptionRole).toString(), "Collapse Graphs");
    // A group header can be found and described like any row, but selecting it must not be
    // possible, since it stands for no view.
    EXPECT_FALSE(model.flags(graphs) & Qt::ItemIsSelectable);
    const QModelIndex t1 = model.indexOfID("t1");
    EXPECT_EQ(t1.data(Qt::AccessibleTextRole).toString(), "T1, Jan 1 – 31");
    EXPECT_EQ(t1.data(Qt::AccessibleDescriptionRole).toString(), "Close T1");
    // Analytics never shows a badge, though its tooltip carries the subtitle.
    QList<NavigationDestination> list = fixedViews();
    // Index 3 is overview.appStore, the first of the Analytics views.
    list[3].subtitle = "x";
    model.setDestinations(list, {});
    EXPECT_TRUE(model.indexOfID("overview.appStore").data(SidebarTreeModel::SubtitleRole).isNull());
    EXPECT_EQ(model.indexOfID("overview.appStore").data(Qt::ToolTipRole).toString(), "OVERVIEW.APPSTORE\nx");
}

TEST(SidebarTreeModel, RowsKeepTheirIdentityAcrossRebuilds) {
    SidebarTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDestinations(withAdded(fixedViews(), {"t1", "t2"}), {});
    // Persistent indexes follow their rows through inserts, moves and removals, but a model reset
    // invalidates them. They are taken before the rebuilds so that they can show whether the model
    // changed in steps.
    const QPersistentModelIndex t2 = model.indexOfID("t2");
    const QPersistentModelIndex reviews = model.indexOfID("reviews");
    // The spies start after the first fill, so they count just the two rebuilds below.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    // A new comparison, t2 moved before t1, then t1 closed.
    model.setDestinations(withAdded(fixedViews(), {"t2", "t1"}, {"t4"}), {});
    model.setDestinations(withAdded(fixedViews(), {"t2"}, {"t4"}), {});
    EXPECT_EQ(resets.count(), 0);
    // At least one, not exactly one: the check does not fix how many moves the model uses to swap
    // t1 and t2.
    EXPECT_GE(moves.count(), 1);
    ASSERT_TRUE(t2.isValid());
    EXPECT_EQ(t2.data(SidebarTreeModel::IDRole).toString(), "t2");
    // Rows are counted within the parent: t2 is the first and only graph once t1 is gone, and
    // reviews is still third at the top level, after insights and listing.
    EXPECT_EQ(t2.row(), 0);
    EXPECT_EQ(reviews.row(), 2);
    EXPECT_EQ(model.rowIDs().mid(7), QStringList({"group.graphs", "t2", "group.comparisons", "t4"}));
}

TEST(SidebarTreeModel, ACollapsedGroupHasNoChildRows) {
    SidebarTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The collapsed set holds the groups' raw values, "graphs", not their row IDs, "group.graphs".
    model.setDestinations(withAdded(fixedViews(), {"t1"}, {"t2"}), {"graphs", "analytics"});
    EXPECT_EQ(model.rowCount(model.indexOfID("group.graphs")), 0);
    // The header row stays, but its children leave the model altogether, so looking one up by ID
    // gives an invalid index.
    EXPECT_FALSE(model.indexOfID("t1").isValid());
    EXPECT_EQ(model.rowCount(model.indexOfID("group.comparisons")), 1);
    // Analytics never collapses.
    EXPECT_EQ(model.rowCount(model.indexOfID("group.analytics")), 3);
    EXPECT_EQ(model.indexOfID("group.graphs").data(Qt::ToolTipRole).toString(), "Expand Graphs");
    // The set is handed over anew with each call: leaving "graphs" out of it opens the group
    // again, and t1 is back.
    model.setDestinations(withAdded(fixedViews(), {"t1"}, {"t2"}), {});
    EXPECT_TRUE(model.indexOfID("t1").isValid());
}

TEST(SidebarTreeModel, OnlyCloseableViewsDragAndOnlyWithinTheirGroup) {
    SidebarTreeModel model;
    model.setDestinations(withAdded(fixedViews(), {"t1", "t2", "t3"}, {"t4"}), {});
    // A view that cannot be closed and a group header both give no drag data at all, rather than
    // an empty object.
    EXPECT_EQ(model.mimeData({model.indexOfID("insights")}), nullptr);
    EXPECT_EQ(model.mimeData({model.indexOfID("group.graphs")}), nullptr);
    // mimeData hands its result to the caller, so the unique_ptr has to free it.
    std::unique_ptr<QMimeData> dragged(model.mimeData({model.indexOfID("t1")}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->formats(), QStringList({SidebarTreeModel::navigationMimeType}));

    const QModelIndex graphs = model.indexOfID("group.graphs");
    const QModelIndex comparisons = model.indexOfID("group.comparisons");
    const std::unique_ptr<QMimeData> t1(dragOf("t1"));
    const std::unique_ptr<QMimeData> insights(dragOf("insights"));
    // The row is a gap between the children, not a child. With t1, t2 and t3 the valid gaps are 0
    // to 3: gap 2 lies before t3, gap 3 after the last and 4 is out of range. Qt passes -1 for a
    // drop onto the parent itself.
    const struct {
        const char* what;
        const QMimeData* data;
        int row;
        QModelIndex parent;
        bool accepted;
    } cases[] = {
        {"between its siblings", t1.get(), 2, graphs, true},
        {"after the last sibling", t1.get(), 3, graphs, true},
        {"past the end", t1.get(), 4, graphs, false},
        {"onto a row", t1.get(), -1, graphs, false},
        {"among the comparisons", t1.get(), 0, comparisons, false},
        {"at the top level", t1.get(), 0, QModelIndex(), false},
        {"a fixed view", insights.get(), 0, graphs, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.canDropMimeData(c.data, Qt::MoveAction, c.row, 0, c.parent), c.accepted) << c.what;

    // Each entry is the dragged view and the sibling it should go before; no sibling means the end
    // of the group.
    QList<std::pair<QString, std::optional<QString>>> moves;
    QObject::connect(&model, &SidebarTreeModel::moveRequested,
                     [&moves](const QString& id, const std::optional<QString>& before) {
                         moves.append({id, before});
                     });
    // Four drops, two requests. Gap 0 is where t1 already is, so the drop is taken but asks for
    // nothing. Gap 2 resolves to "before t3", gap 3 has no sibling after it, and the drop among
    // the comparisons is refused.
    EXPECT_TRUE(model.dropMimeData(t1.get(), Qt::MoveAction, 0, 0, graphs));  // its own place: nothing
    EXPECT_TRUE(model.dropMimeData(t1.get(), Qt::MoveAction, 2, 0, graphs));
    EXPECT_TRUE(model.dropMimeData(t1.get(), Qt::MoveAction, 3, 0, graphs));
    EXPECT_FALSE(model.dropMimeData(t1.get(), Qt::MoveAction, 0, 0, comparisons));
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.at(0), std::make_pair(QString("t1"), std::optional<QString>("t3")));
    EXPECT_EQ(moves.at(1), std::make_pair(QString("t1"), std::optional<QString>()));
}

TEST(SidebarTreeModel, TheInsightsDotNamesItsRow) {
    SidebarTreeModel model;
    model.setDestinations(fixedViews(), {});
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The first argument turns the dot on, the second says it stands for errors. The change must
    // be announced by a single dataChanged, and the spoken text follows the second argument.
    model.setInsightsDot(true, false);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model.indexOfID("insights").data(Qt::AccessibleTextRole).toString(), "INSIGHTS, new insights");
    model.setInsightsDot(true, true);
    EXPECT_EQ(model.indexOfID("insights").data(Qt::AccessibleTextRole).toString(), "INSIGHTS, new errors");
    EXPECT_TRUE(model.indexOfID("insights").data(SidebarTreeModel::DotErrorRole).toBool());
}
