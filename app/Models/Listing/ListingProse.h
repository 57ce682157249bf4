#pragma once
// A plain listing text (an App Store description) as blocks the listing view lays out: a line in
// capitals is a heading, a line that starts with a bullet (a dash only when white space follows) is
// a list item, and runs of other lines are paragraphs. Pure; any thread.
#include <QList>
#include <QString>

namespace orv {

class ListingProse {
public:
    ListingProse() = delete;

    struct Block {
        enum class Kind { heading, paragraph, bullet };
        Kind kind = Kind::paragraph;
        QString text;
        bool operator==(const Block&) const = default;
    };

    static QList<Block> blocks(const QString& text);
};

}  // namespace orv
