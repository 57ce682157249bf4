#pragma once
// What assistive tools read of a pop-up button (a QComboBox): its accessible name ("Agent", "Sort
// by") as its name and the chosen item as its value; one without a name of its own is named by its
// choice. Qt's own interface names every pop-up after its chosen item on this desktop and leaves the
// name to a label's relation, so a pop-up without a label beside it, or a reader that reads names
// only, heard "Latest" or "Claude Code".
//
// install() adds the interface factory once; main thread.
#include <QAccessibleWidget>

class QComboBox;

namespace orv {

class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* comboBox);

    // Makes every QComboBox answer through this interface from now on.
    static void install();

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QComboBox* comboBox() const;
};

}  // namespace orv
