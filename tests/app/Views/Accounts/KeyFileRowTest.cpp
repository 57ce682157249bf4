// The key file row of the account sheets on the offscreen platform, in both looks: the keyboard's way
// through it, the file it reports, which edits of the key ID it reports and what each state shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Views/Accounts/KeyFileRow.h"
#include "app/Views/Common/CircularSpinner.h"

using orv::KeyFileRow;
using Look = KeyFileRow::Look;

namespace {

// The suffix begins with a space because it is joined directly to the state's choose title:
// "Choose Another…" is announced as "Choose Another… (Marketing key)".
KeyFileRow::Options options(Look look) {
    KeyFileRow::Options made;
    made.look = look;
    made.keyIDName = "Marketing key ID";
    made.removeName = "Remove Marketing key";
    made.chooseNameSuffix = " (Marketing key)";
    return made;
}

// Everything but the title keeps its default, which stands for no file, no question for a key ID
// and nothing to remove.
KeyFileRow::State empty(const QString& chooseTitle) {
    KeyFileRow::State state;
    state.chooseTitle = chooseTitle;
    return state;
}

// A row with a file whose name gave no key ID: every control of either look shows.
KeyFileRow::State chosen() {
    KeyFileRow::State state;
    state.chooseTitle = "Choose Another…";
    state.fileName = "marketing.p8";
    state.asksKeyID = true;
    state.removable = true;
    return state;
}

// The row between two fields, in a shown window.
struct Host {
    // `before` and `after` are created by their member initialisers, so they exist when this body
    // adds them. Adding the three to the layout makes them children of `window`, which deletes
    // them; the pointers do not own anything.
    explicit Host(Look look) : row(new KeyFileRow(options(look))) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(row);
        column->addWidget(after);
        window.show();
        // Key events and focus need an active window. EXPECT is used for the check because ASSERT
        // returns from the function, which a constructor does not allow.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QLineEdit* before = new QLineEdit;
    KeyFileRow* row;
    QLineEdit* after = new QLineEdit;
};

TEST(KeyFileRow, TabGoesThroughTheRowInReadingOrder) {
    for (const Look look : {Look::step, Look::form}) {
        SCOPED_TRACE(look == Look::step ? "step" : "form");
        Host host(look);
        host.row->showState(chosen());
        host.before->setFocus();
        QStringList visited;
        // Four presses: one for each of the row's three controls and one to leave it.
        for (int i = 0; i < 4; ++i) {
            // Sent to whichever widget has the focus now, so each press goes on from where the
            // last one led.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            visited << (focus == host.after ? "after" : focus->accessibleName());
        }
        // The looks differ in where the key ID stands: the step look asks for it after the file's
        // buttons, the form look puts it first.
        const QStringList expected = look == Look::step
                                         ? QStringList{"Choose Another… (Marketing key)",
                                                       "Remove Marketing key", "Marketing key ID", "after"}
                                         : QStringList{"Marketing key ID", "Choose Another… (Marketing key)",
                                                       "Remove Marketing key", "after"};
        EXPECT_EQ(visited, expected) << visited.join(" | ").toStdString();

        // Without a file the step look has no remove button and asks for no key ID: Tab passes them by.
        if (look == Look::step) {
            // The same row is given a new state, which must also take back the controls the
            // earlier state had shown.
            host.row->showState(empty("Choose Key File…"));
            host.row->chooseButton()->setFocus();
            QTest::keyClick(host.row->chooseButton(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), host.after);
        }
    }
}

TEST(KeyFileRow, TheChooseButtonReportsAChosenFileOnly) {
    Host host(Look::form);
    host.row->showState(chosen());
    QStringList asked;
    std::optional<QString> answer;
    // Takes the place of the file dialog. `answer` is captured by reference, so setting it before
    // each key press decides what the next choice returns.
    host.row->setFileChooser([&](const QString& message) {
        asked << message;
        return answer;
    });
    host.row->setChooserMessage("Choose a key");
    QSignalSpy chosenFiles(host.row, &KeyFileRow::fileChosen);
    host.row->chooseButton()->setFocus();
    // Cancelled, and an empty answer: nothing to report.
    for (const std::optional<QString>& cancelled : {std::optional<QString>(), std::optional<QString>("")}) {
        answer = cancelled;
        // Space presses the focused button, so the keyboard's way to the chooser is covered too.
        QTest::keyClick(host.row->chooseButton(), Qt::Key_Space);
    }
    answer = "/keys/AuthKey_ABC123XYZ.p8";
    QTest::keyClick(host.row->chooseButton(), Qt::Key_Space);
    // The chooser was opened all three times with the message set above, but only the last answer
    // led to a signal.
    EXPECT_EQ(asked, (QStringList{"Choose a key", "Choose a key", "Choose a key"}));
    ASSERT_EQ(chosenFiles.size(), 1);
    EXPECT_EQ(chosenFiles.first().first().toString(), "/keys/AuthKey_ABC123XYZ.p8");
    // Return in the key ID field is the sheet's (its default button), never a file choice.
    QTest::keyClick(host.row->keyIDField(), Qt::Key_Return);
    EXPECT_EQ(asked.size(), 3);

    QSignalSpy removals(host.row, &KeyFileRow::removeRequested);
    // The row only passes on the request. Taking the file away is left to whoever receives the
    // signal.
    host.row->removeButton()->click();
    EXPECT_EQ(removals.size(), 1);
}

TEST(KeyFileRow, OnlyTheUsersEditsOfTheKeyIDAreReported) {
    for (const Look look : {Look::step, Look::form}) {
        Host host(look);
        QSignalSpy edits(host.row, &KeyFileRow::keyIDEdited);
        KeyFileRow::State state = chosen();
        state.keyID = "FROMMODEL1";
        host.row->showState(state);
        // Showing the same state twice must stay silent too; otherwise a model that redraws the
        // row after each change would get its own text back as an edit.
        host.row->showState(state);
        EXPECT_EQ(host.row->keyIDField()->text(), "FROMMODEL1");
        EXPECT_TRUE(edits.isEmpty());
        host.row->keyIDField()->clear();
        QTest::keyClicks(host.row->keyIDField(), "AB");
        // Clearing the field counts as one edit and each typed letter as another, so the reports
        // are an empty text, "A" and "AB".
        ASSERT_EQ(edits.size(), 3);
        EXPECT_EQ(edits.last().first().toString(), "AB");
    }
}

TEST(KeyFileRow, WhatEachStateShows) {
    Host step(Look::step);
    KeyFileRow& row = *step.row;
    // Measured against the window, so a control inside a hidden line counts as hidden as well.
    const auto shown = [&](QWidget* widget) { return widget->isVisibleTo(&step.window); };
    row.showState(empty("Choose Key File…"));
    EXPECT_FALSE(shown(row.keyIDLine()));
    EXPECT_FALSE(shown(row.removeButton()));
    EXPECT_FALSE(row.isNoteShown());
    EXPECT_EQ(row.chooseButton()->accessibleName(), "Choose Key File… (Marketing key)");

    KeyFileRow::State state = chosen();
    // A file is present and can be removed, but no key ID is asked for: the two are controlled
    // separately.
    state.asksKeyID = false;
    state.note = "That file isn’t an App Store Connect key (.p8).";
    state.noteShown = true;
    row.showState(state);
    EXPECT_FALSE(shown(row.keyIDLine()));
    EXPECT_TRUE(shown(row.removeButton()));
    EXPECT_TRUE(row.isNoteShown());
    EXPECT_EQ(row.noteText(), state.note);
    // While work runs the step look takes no file, no removal and no key ID.
    state.asksKeyID = true;
    state.busy = true;
    row.showState(state);
    // Busy disables the key ID field without hiding its line.
    EXPECT_TRUE(shown(row.keyIDLine()));
    EXPECT_FALSE(row.chooseButton()->isEnabled());
    EXPECT_FALSE(row.removeButton()->isEnabled());
    EXPECT_FALSE(row.keyIDField()->isEnabled());

    Host form(Look::form);
    KeyFileRow& line = *form.row;
    state = empty("Replace…");
    state.keyID = "MAINKEY001";
    state.testing = true;
    state.note = "The API key is missing.";
    state.noteShown = true;
    state.busy = true;
    line.showState(state);
    EXPECT_FALSE(line.chooseButton()->isEnabled());
    EXPECT_FALSE(line.removeButton()->isVisibleTo(&form.window));
    // Unlike the step look, the form keeps the key ID open for editing while busy, and shows it
    // although the state does not ask for one.
    EXPECT_TRUE(line.keyIDField()->isEnabled());
    EXPECT_TRUE(line.findChild<orv::CircularSpinner*>()->isVisibleTo(&form.window));
    EXPECT_TRUE(line.isNoteShown());
    EXPECT_EQ(line.noteText(), "The API key is missing.");
    // The note's text stays in the state, so this proves that the flag alone decides whether it is
    // shown.
    state.noteShown = false;
    line.showState(state);
    EXPECT_FALSE(line.isNoteShown());
}

}  // namespace
