#pragma once
// Finding the message box a window shows (by its object name, waiting for it a little) and pressing
// one of its buttons by title, as a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "support/TestSupport.h"

namespace orvtest {

inline QMessageBox* shownAlert(const QString& objectName) {
    QMessageBox* found = nullptr;
    waitUntil(
        [&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget);
                    box && box->isVisible() && box->objectName() == objectName)
                    found = box;
            return found != nullptr;
        },
        3000);
    return found;
}

inline void press(QMessageBox* box, const QString& title) {
    ASSERT_TRUE(box);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title) {
            button->click();
            drainEvents();
            return;
        }
    ADD_FAILURE() << "no button " << title.toStdString();
}

}  // namespace orvtest
