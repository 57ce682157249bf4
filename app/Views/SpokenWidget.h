#pragma once
// A painted widget that assistive technology reads as one element with a name, a value and a
// description (a chart reads its figures, a report cover its period), its children ignored. The
// accessible interface is installed for every SpokenWidget the first time one is made.
#include <QAccessible>
#include <QString>
#include <QWidget>

namespace orv {

class SpokenWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpokenWidget(QWidget* parent = nullptr);

    virtual QString spokenName() const { return accessibleName(); }
    virtual QString spokenValue() const { return QString(); }
    virtual QAccessible::Role spokenRole() const { return QAccessible::Graphic; }
    // A picture is one element; a group (a card) keeps its children (its buttons).
    virtual bool spokenChildrenIgnored() const { return true; }
};

}  // namespace orv
