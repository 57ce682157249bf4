/*
 * Turns a description into a column of heading, paragraph and bullet widgets, and on later calls
 * updates that column in place. showDescription splits the text into blocks and matches them to
 * the existing widgets by position, relying on the kind that blockWidget stores on each one; the
 * column's object name tells it apart from the "Not set" label.
 */
#include "app/Views/Listing/ListingDescriptionCard.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/Models/Listing/ListingProse.h"
#include "app/Views/Common/WrappedText.h"

namespace orv {

// Named: the application's sources are compiled in batches that share anonymous namespaces.
namespace listingdescription {

const char* const blocksName = "listing.descriptionBlocks";
// The kind of block a widget of the column shows.
const char* const kindProperty = "orv.block";

QWidget* blockWidget(const ListingProse::Block& block) {
    QWidget* made = nullptr;
    switch (block.kind) {
        case ListingProse::Block::Kind::heading:
            made = ListingCard::prose(block.text, 12, QFont::DemiBold);
            break;
        case ListingProse::Block::Kind::paragraph:
            made = ListingCard::prose(block.text, 13);
            break;
        case ListingProse::Block::Kind::bullet: {
            made = new QWidget;
            auto* row = new QHBoxLayout(made);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            QLabel* dot =
                ListingCard::label(QStringLiteral("•"), 13, QFont::Normal, ColorRole::tertiaryLabel);
            dot->setFixedWidth(10);
            row->addWidget(dot, 0, Qt::AlignTop);
            row->addWidget(ListingCard::prose(block.text, 13), 1);
            break;
        }
    }
    made->setProperty(kindProperty, int(block.kind));
    return made;
}

}  // namespace listingdescription

ListingDescriptionCard::ListingDescriptionCard(Appearance appearance, QWidget* parent)
    : ListingCard(QStringLiteral("Description"), appearance, false, parent) {
    m_value = notSet();
    setContent(m_value);
}

bool ListingDescriptionCard::showDescription(const std::optional<QString>& description) {
    const QString name = QString::fromLatin1(listingdescription::blocksName);
    if (!description || description->isEmpty()) {
        // Without the name the card already shows "Not set", so nothing is made and the answer is
        // false.
        if (m_value->objectName() != name) return false;
        replaceWidget(m_value, notSet());
        return true;
    }
    bool made = false;
    if (m_value->objectName() != name) {
        replaceWidget(m_value, column(11, {}));
        // replaceWidget has pointed m_value at the new column, which needs the name so that the
        // next call finds and reuses it.
        m_value->setObjectName(name);
        made = true;
    }
    // A block of the same kind keeps its widget and takes the new text.
    QLayout* layout = m_value->layout();
    const QList<ListingProse::Block> blocks = ListingProse::blocks(*description);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ListingProse::Block& block = blocks[i];
        // Going from heading, paragraph, bullet to heading, bullet keeps widget 0, replaces widget
        // 1 with a bullet row and leaves widget 2 for dropFrom.
        QWidget* shown = i < layout->count() ? layout->itemAt(int(i))->widget() : nullptr;
        if (shown && shown->property(listingdescription::kindProperty).toInt() == int(block.kind)) {
            // blockWidget returns headings and paragraphs as the bare WrappedText, which makes the
            // cast valid, while a bullet's text lies inside its row.
            auto* text = block.kind == ListingProse::Block::Kind::bullet ? shown->findChild<WrappedText*>()
                                                                         : static_cast<WrappedText*>(shown);
            text->setText(block.text);
            continue;
        }
        QWidget* replacement = listingdescription::blockWidget(block);
        if (shown)
            replaceWidget(shown, replacement);
        else
            layout->addWidget(replacement);
        made = true;
    }
    // Dropping surplus widgets alone leaves `made` false, as it reports only new ones.
    dropFrom(layout, int(blocks.size()));
    return made;
}

}  // namespace orv
