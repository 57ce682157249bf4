#pragma once
// An immutable set of Unicode scalars, cheap to copy (the members are shared), safe to read from
// any thread. The text helpers and the scanner test single UTF-16 units against it: a unit in the
// surrogate range is never a member, whatever the set holds, because half a pair is no character.
#include <QString>
#include <QStringView>
#include <memory>

namespace qsw {

class CharacterSet {
public:
    // The empty set.
    CharacterSet();

    // Every scalar of `characters` (surrogate pairs are read as the scalar they encode).
    static CharacterSet fromCharacters(QStringView characters);
    // The scalars first to last, both included.
    static CharacterSet fromRange(char32_t first, char32_t last);
    // An ICU set pattern such as "[:Nd:]" or "[[:Zs:]\t]"; the empty set when it does not parse.
    static CharacterSet fromPattern(QStringView pattern);

    bool contains(char16_t unichar) const;
    bool contains(QChar unit) const { return contains(unit.unicode()); }
    bool containsScalar(char32_t scalar) const;

    CharacterSet inverted() const;
    CharacterSet united(const CharacterSet& other) const;
    CharacterSet intersected(const CharacterSet& other) const;

    bool isEmpty() const;

    struct Data;

private:
    explicit CharacterSet(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> m_data;
};

}  // namespace qsw
