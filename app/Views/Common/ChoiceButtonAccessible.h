#pragma once
// What assistive tools read of a button that is one of several of which one is chosen (the segments
// of a mode control, the cards of a choice): a radio button, checked when it is the choice, named by
// its accessible name or else its text. Qt's own interface reads every checkable button as a check
// box, which says any number may be on.
//
// markAsOneChoice() makes a button read so (it installs the interface factory the first time): call
// it as the button is made, before anything asks for its interface (setting a name or a text may),
// which is kept once made. Main thread.
#include <QAccessibleWidget>

class QAbstractButton;

namespace orv {

class ChoiceButtonAccessible : public QAccessibleWidget {
public:
    explicit ChoiceButtonAccessible(QAbstractButton* button);

    static void markAsOneChoice(QAbstractButton& button);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QAbstractButton* button() const;
};

}  // namespace orv
