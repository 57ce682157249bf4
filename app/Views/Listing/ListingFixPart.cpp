#include "app/Views/Listing/ListingFixPart.h"

#include <QVBoxLayout>
#include <QWidget>

namespace orv {

void ListingFixPart::place(QBoxLayout* layout) {
    m_holder = new QWidget;
    auto* box = new QVBoxLayout(m_holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    layout->addWidget(m_holder);
}

void ListingFixPart::show(const QVariantList& what, QWidget* content) {
    m_key = what;
    m_made = true;
    QLayout* box = m_holder->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!content) {
        m_holder->hide();
        return;
    }
    box->addWidget(content);
    // Showing lays out what shows and its shown parents: a card not shown yet is laid out once,
    // when it shows, with all of its parts.
    if (m_holder->isHidden())
        m_holder->show();
    else if (m_holder->isVisible())
        content->show();
}

}  // namespace orv
