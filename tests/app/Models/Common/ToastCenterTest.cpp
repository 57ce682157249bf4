/*
 * Exercises the list of toasts: show() adds or replaces by id, dismiss() removes, and runAction()
 * removes the card and then calls its closure. The first test counts didChange signals to fix
 * which calls notify. The second relies on the order inside runAction(), because a closure may
 * itself show a card under the id that was just dismissed. The last one covers what counts as
 * equal and the name given to accessibility.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/Models/Common/ToastCenter.h"

namespace {

using orv::Toast;
using orv::ToastCenter;

QStringList ids(const ToastCenter& center) {
    QStringList list;
    for (const Toast& t : center.toasts()) list.append(t.id);
    return list;
}

TEST(ToastCenterTest, InsertsNewestFirstReplacesInPlaceAndDismisses) {
    ToastCenter center;
    int changes = 0;
    QObject::connect(&center, &ToastCenter::didChange, [&] { ++changes; });
    center.show({QStringLiteral("a"), std::nullopt, QStringLiteral("one"), std::nullopt});
    center.show({QStringLiteral("b"), std::nullopt, QStringLiteral("two"), std::nullopt});
    center.show({QStringLiteral("c"), std::nullopt, QStringLiteral("three"), std::nullopt});
    EXPECT_EQ(ids(center), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));

    // The id is already in the list, so the card is swapped where it stands, at index 1, instead
    // of moving to the front.
    center.show({QStringLiteral("b"), QStringLiteral("T"), QStringLiteral("two again"), std::nullopt});
    EXPECT_EQ(ids(center), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(center.toasts()[1].message, QStringLiteral("two again"));
    // Posted on every show, also an unchanged one.
    center.show(center.toasts()[1]);
    // Three inserts, one replacement and one unchanged show make five.
    EXPECT_EQ(changes, 5);

    // An unknown id is ignored by both calls without a signal.
    center.dismiss(QStringLiteral("nope"));
    center.runAction(QStringLiteral("nope"));
    EXPECT_EQ(changes, 5);
    center.dismiss(QStringLiteral("c"));
    EXPECT_EQ(ids(center), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(changes, 6);
}

TEST(ToastCenterTest, RunActionDismissesBeforeRunningAndSurvivesAThrow) {
    ToastCenter center;
    QStringList seenDuringRun;
    Toast retry{QStringLiteral("refresh-1"), QStringLiteral("Couldn’t refresh Levenry"),
                QStringLiteral("offline"),
                Toast::Action{QStringLiteral("Try Again"), [&] {
                                  // By now the card must be gone. If it were dismissed after the
                                  // closure had run, the fresh card with the same id would be
                                  // removed along with it.
                                  seenDuringRun = ids(center);
                                  // A retry that fails again shows a fresh card with the same id.
                                  center.show({QStringLiteral("refresh-1"), std::nullopt,
                                               QStringLiteral("again"), std::nullopt});
                              }}};
    center.show(retry);
    center.show({QStringLiteral("x"), std::nullopt, QStringLiteral("no action"), std::nullopt});
    center.runAction(QStringLiteral("refresh-1"));
    EXPECT_EQ(seenDuringRun, QStringList{QStringLiteral("x")});
    // The retry's card counts as new, since its predecessor had left the list, and so it goes in
    // front of "x".
    EXPECT_EQ(ids(center), (QStringList{QStringLiteral("refresh-1"), QStringLiteral("x")}));

    center.runAction(QStringLiteral("x"));  // no action: simply dismissed
    EXPECT_EQ(ids(center), QStringList{QStringLiteral("refresh-1")});

    center.show({QStringLiteral("boom"), std::nullopt, QStringLiteral("m"),
                 Toast::Action{QStringLiteral("Go"), [] { throw std::runtime_error("failed"); }}});
    // The exception must not leave runAction(), and the card stays dismissed although its action
    // failed.
    EXPECT_NO_THROW(center.runAction(QStringLiteral("boom")));
    EXPECT_EQ(ids(center), QStringList{QStringLiteral("refresh-1")});
}

TEST(ToastCenterTest, EqualityIgnoresTheClosures) {
    const Toast a{QStringLiteral("i"), std::nullopt, QStringLiteral("m"),
                  Toast::Action{QStringLiteral("Go"), [] {}}};
    Toast b = a;
    // Clearing the closure keeps the toasts equal, whereas removing the whole action below makes
    // them differ.
    b.action->run = nullptr;
    EXPECT_EQ(a, b);
    b.action.reset();
    EXPECT_NE(a, b);
    EXPECT_EQ(b.accessibleName(), QStringLiteral("m"));
    b.title = QStringLiteral("T");
    EXPECT_EQ(b.accessibleName(), QStringLiteral("T. m"));
}

}  // namespace
