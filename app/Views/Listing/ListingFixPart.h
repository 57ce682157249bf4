#pragma once
// A place in one of the fix sheet's layouts (ListingFixView, ListingFixCard) whose widget is made
// again only when what it shows changes, as its key says. Empty, it is hidden and takes no room. Its
// holder widget belongs to the layout's widget.
//
// Main thread.
#include <QVariantList>

class QBoxLayout;
class QWidget;

namespace orv {

class ListingFixPart {
public:
    // Adds the holder to `layout`; called once, before anything is shown.
    void place(QBoxLayout* layout);
    bool shows(const QVariantList& what) const { return m_made && m_key == what; }
    // `content` (none for nothing) in place of what was shown, which is deleted at once: renders run
    // from the event loop, never inside a signal of a control they replace.
    void show(const QVariantList& what, QWidget* content);

private:
    QWidget* m_holder = nullptr;
    QVariantList m_key;
    bool m_made = false;
};

}  // namespace orv
