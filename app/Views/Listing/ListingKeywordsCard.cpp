#include "app/Views/Listing/ListingKeywordsCard.h"

#include <QHash>
#include <QLabel>
#include <QLayout>

#include "app/Views/Common/FlowLayout.h"
#include "app/Views/Common/Typography.h"

namespace orv {

// Named: the application's sources are compiled in batches that share anonymous namespaces.
namespace listingkeywords {

// A keyword chip: a selectable one-line label whose size is worked out once per keyword and font
// (a selectable label measures through a text document, and a switch gives the chips new keywords).
class KeywordChip : public QLabel {
public:
    explicit KeywordChip(const QString& keyword) {
        setTextFormat(Qt::PlainText);
        setText(keyword);
    }

    QSize sizeHint() const override { return hint(false); }
    QSize minimumSizeHint() const override { return hint(true); }

private:
    QSize hint(bool minimum) const {
        ensurePolished();
        static QHash<QString, std::pair<QSize, QSize>> known;
        const QString key = text() + QChar(0x1f) + font().key() + QChar(0x1f) + styleSheet();
        auto found = known.constFind(key);
        if (found == known.cend()) {
            if (known.size() > 5000) known.clear();
            found = known.insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
        }
        return minimum ? found->second : found->first;
    }
};

}  // namespace listingkeywords

ListingKeywordsCard::ListingKeywordsCard(Appearance appearance, QWidget* parent)
    : ListingCard(QStringLiteral("Keywords"), appearance, false, parent) {
    m_value = notSet();
    setContent(m_value);
}

bool ListingKeywordsCard::showKeywords(const QStringList& keywords, const QString& text) {
    bool made = false;
    if (keywords.isEmpty()) {
        if (!m_chips) return false;
        replaceWidget(m_value, notSet());
        m_chips = nullptr;
        m_count = nullptr;
        return true;
    }
    if (!m_chips) {
        m_chips = new QWidget;
        m_chips->setObjectName(QStringLiteral("listing.chips"));
        // One style sheet for all the chips: a sheet of its own on every chip is parsed once per chip.
        m_chips->setStyleSheet(
            QStringLiteral("QLabel { background: rgba(128,128,128,0.14); border-radius: 7px;"
                           " padding: 4px 9px; }"));
        new FlowLayout(6, 6, m_chips);
        m_count = label({}, 11, QFont::Normal, ColorRole::tertiaryLabel);
        m_count->setObjectName(QStringLiteral("listing.keywordCount"));
        replaceWidget(m_value, column(12, {m_chips, m_count}));
        made = true;
    }
    // The chips shown take the new keywords; the rest are made or go.
    QLayout* flow = m_chips->layout();
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        if (i < flow->count()) {
            auto* chip = static_cast<QLabel*>(flow->itemAt(int(i))->widget());
            if (chip->text() != keywords[i]) chip->setText(keywords[i]);
            continue;
        }
        auto* chip = new listingkeywords::KeywordChip(keywords[i]);
        chip->setFont(uiFont(12));
        chip->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        flow->addWidget(chip);
        made = true;
    }
    dropFrom(flow, int(keywords.size()));
    const QString count = QStringLiteral("%1 keyword%2, %3 of 100 characters")
                              .arg(keywords.size())
                              .arg(keywords.size() == 1 ? QString() : QStringLiteral("s"))
                              .arg(text.size());
    if (m_count->text() != count) m_count->setText(count);
    return made;
}

}  // namespace orv
