// The one alert helper on the offscreen platform: it never blocks, it is a sheet of its window (or
// application-modal without one), Return and Escape press the buttons it names, and the answer
// arrives once, only while its context lives.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "support/TestSupport.h"
#include "utils/ui/Alert.h"

namespace {

using qsw::Alert;

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title) return button;
    return nullptr;
}

TEST(AlertTest, ANoticeIsASheetClosedByReturnOrEscape) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QWidget window;
        window.show();
        QList<int> answers;
        QPointer<QMessageBox> box = qsw::showAlert(
            Alert::notice(Alert::Icon::warning, "Couldn’t share the graph.", "The disk is full."), &window,
            &window, [&](int button) { answers.append(button); });
        // Returned at once, open as a sheet of the window.
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->text(), "Couldn’t share the graph.");
        EXPECT_EQ(box->informativeText(), "The disk is full.");
        EXPECT_EQ(box->windowTitle(), "Orvenna");
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), "OK");
        EXPECT_EQ(box->buttons().first()->accessibleName(), "OK");
        EXPECT_TRUE(answers.isEmpty());
        QTest::keyClick(box, key);
        EXPECT_EQ(answers, QList<int>{0});
        ASSERT_TRUE(orvtest::waitUntil([&] { return box.isNull(); }));  // deleted once closed
        EXPECT_EQ(answers, QList<int>{0});
    }
}

TEST(AlertTest, WithoutAWindowItIsApplicationModalAndStillAnswersOnce) {
    QObject context;
    int calls = 0;
    int answer = -2;
    QMessageBox* box = qsw::showAlert("Move Orvenna out of your Downloads folder", QString(), nullptr,
                                      &context, [&](int button) {
                                          ++calls;
                                          answer = button;
                                      });
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(calls, 0);
    box->close();  // closed by the window manager: the one button is also the escape button
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, 0);
}

TEST(AlertTest, ConfirmationsKeepTheirDefaultAndEscapeButtons) {
    QWidget window;
    window.show();
    const std::vector<std::tuple<Alert::Button::Role, Qt::Key, int>> cases = {
        {Alert::Button::Role::accept, Qt::Key_Return, 0},       // the action is the default
        {Alert::Button::Role::destructive, Qt::Key_Return, 1},  // a destructive one is not: Cancel is
        {Alert::Button::Role::destructive, Qt::Key_Escape, 1},
    };
    for (const auto& [role, key, expected] : cases) {
        int answer = -2;
        QMessageBox* box =
            qsw::showAlert(Alert::confirmation(Alert::Icon::warning, "Remove “App”?",
                                               "Its data will be deleted.", "Remove", role, "Remove App"),
                           &window, &window, [&](int button) { answer = button; });
        EXPECT_EQ(box->windowTitle(), "Remove App");
        QAbstractButton* remove = buttonTitled(box, "Remove");
        ASSERT_TRUE(remove);
        EXPECT_EQ(box->buttonRole(remove), role == Alert::Button::Role::destructive
                                               ? QMessageBox::DestructiveRole
                                               : QMessageBox::AcceptRole);
        QTest::keyClick(box, key);
        EXPECT_EQ(answer, expected);
    }

    // Three buttons, the middle one pressed by hand; and an answer whose context went first is dropped.
    Alert alert;
    alert.message = "Reports aren’t active for App";
    alert.buttons = {{"Add and Activate…", Alert::Button::Role::accept},
                     {"Add Without Activating", Alert::Button::Role::action},
                     {"Cancel", Alert::Button::Role::reject}};
    alert.defaultButton = 0;
    alert.escapeButton = 2;
    alert.objectName = "activation";
    int answer = -2;
    QMessageBox* box = qsw::showAlert(alert, &window, &window, [&](int button) { answer = button; });
    EXPECT_EQ(window.findChild<QMessageBox*>("activation"), box);
    EXPECT_EQ(box->defaultButton()->text(), "Add and Activate…");
    buttonTitled(box, "Add Without Activating")->click();
    EXPECT_EQ(answer, 1);

    auto* gone = new QObject;
    bool called = false;
    QMessageBox* orphan = qsw::showAlert(alert, &window, gone, [&](int) { called = true; });
    delete gone;
    QTest::keyClick(orphan, Qt::Key_Escape);
    EXPECT_FALSE(called);
}

// A web address in the informative text stays on one line, the text wrapping around it (F1 without
// a browser names the help page it could not open).
TEST(AlertTest, AWebAddressStaysOnOneLine) {
    QWidget window;
    window.show();
    const QString address = "https://orvenna.example/help/getting-started/first-steps-with-orvenna.html";
    QPointer<QMessageBox> box = qsw::showAlert(
        Alert::notice(Alert::Icon::warning, "Couldn’t open the web page.",
                      "No web browser opened " + address + ". The desktop said: no method available."),
        &window);
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_TRUE(informative);
    EXPECT_GE(informative->width(), QFontMetrics(informative->font()).horizontalAdvance(address + "."));
    box->close();
}

}  // namespace
