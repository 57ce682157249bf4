#pragma once
// The analytics store keeps every text (day, metric, dimension, category) once in a lookup table and
// its rows by id. Reads of many rows take the ids and look the texts up here, read once per read: a
// join per column costs SQLite an index seek per row, and each text a conversion to QString.
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "Services/Database/SQLiteDatabase.h"

namespace orv {

using IDTexts = std::unordered_map<std::int64_t, QString>;

// The rows of a two-column (id, text) read, such as a lookup table's ids and keys.
inline IDTexts idTexts(SQLiteDatabase& database, const char* sql) {
    IDTexts texts;
    SQLiteStatement select = database.prepare(QString::fromLatin1(sql));
    while (select.step())
        if (const auto id = select.integer(0))
            if (auto text = select.text(1)) texts.emplace(*id, std::move(*text));
    return texts;
}

// The text of an id, or nothing for an id the lookup table lacks (as a join would drop its row).
inline const QString* textOf(const IDTexts& texts, const std::optional<std::int64_t>& id) {
    if (!id) return nullptr;
    const auto found = texts.find(*id);
    return found == texts.end() ? nullptr : &found->second;
}

}  // namespace orv
