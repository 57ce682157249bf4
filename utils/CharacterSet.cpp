/*
 * Keeps an ICU UnicodeSet behind a shared pointer to const data. The factories and the set
 * operations all end in frozen(); an operation first copies the members into a fresh set and
 * changes only that, so a set already handed out never changes.
 */
#include "utils/CharacterSet.h"

#include <unicode/uniset.h>

namespace qsw {

// Frozen sets answer `contains` without locking, which is what lets copies cross threads.
struct CharacterSet::Data {
    icu::UnicodeSet set;
};

namespace {

std::shared_ptr<const CharacterSet::Data> frozen(icu::UnicodeSet set) {
    auto data = std::make_shared<CharacterSet::Data>();
    data->set = std::move(set);
    data->set.freeze();
    return data;
}

// Copies of a frozen set are frozen too and ignore every change, so derived sets start thawed.
icu::UnicodeSet thawed(const icu::UnicodeSet& source) {
    icu::UnicodeSet set;
    set.addAll(source);
    return set;
}

// Copies the units into ICU's string, whose length is an int32_t, so the text must stay below 2^31
// units.
icu::UnicodeString icuString(QStringView text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

}  // namespace

CharacterSet::CharacterSet() : m_data(frozen(icu::UnicodeSet())) {}

CharacterSet::CharacterSet(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

CharacterSet CharacterSet::fromCharacters(QStringView characters) {
    icu::UnicodeSet set;
    const icu::UnicodeString s = icuString(characters);
    // Steps by code point: for U+1F600, stored as two units, i goes from 0 to 2 and one scalar is
    // added.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) set.add(s.char32At(i));
    return CharacterSet(frozen(std::move(set)));
}

// When first is greater than last, ICU gives the empty set.
CharacterSet CharacterSet::fromRange(char32_t first, char32_t last) {
    return CharacterSet(frozen(icu::UnicodeSet(UChar32(first), UChar32(last))));
}

CharacterSet CharacterSet::fromPattern(QStringView pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icuString(pattern), status);
    if (U_FAILURE(status)) return CharacterSet();
    return CharacterSet(frozen(std::move(set)));
}

bool CharacterSet::contains(char16_t unichar) const {
    if (unichar >= 0xD800 && unichar <= 0xDFFF) return false;
    return m_data->set.contains(UChar32(unichar));
}

bool CharacterSet::containsScalar(char32_t scalar) const {
    if (scalar >= 0xD800 && scalar <= 0xDFFF) return false;
    return m_data->set.contains(UChar32(scalar));
}

CharacterSet CharacterSet::inverted() const {
    icu::UnicodeSet set = thawed(m_data->set);
    // The complement runs over U+0000 to U+10FFFF, surrogates included; the guards in contains()
    // and containsScalar() still answer false for those.
    set.complement();
    return CharacterSet(frozen(std::move(set)));
}

CharacterSet CharacterSet::united(const CharacterSet& other) const {
    icu::UnicodeSet set = thawed(m_data->set);
    set.addAll(other.m_data->set);
    return CharacterSet(frozen(std::move(set)));
}

CharacterSet CharacterSet::intersected(const CharacterSet& other) const {
    icu::UnicodeSet set = thawed(m_data->set);
    set.retainAll(other.m_data->set);
    return CharacterSet(frozen(std::move(set)));
}

bool CharacterSet::isEmpty() const {
    // Looks at the stored members, so a set holding nothing but surrogates is not empty, although
    // contains() denies every unit.
    return m_data->set.isEmpty();
}

}  // namespace qsw
