#pragma once
// The analytics store keeps every text (day, metric, dimension, category) once in a lookup table and
// its rows by id. Reads of many rows take the ids and look the texts up here, read once per read: a
// join per column costs SQLite an index seek per row, and each text a conversion to QString.
#include <QString>
#include <cstdint>
#include <unordered_map>

#include "Services/Database/SQLiteDatabase.h"

namespace orv {

using IDTexts = std::unordered_map<std::int64_t, QString>;

// The rows of a two-column (id, text) read, such as a lookup table's ids and keys.
inline IDTexts idTexts(SQLiteDatabase& database, const QString& sql) {
    IDTexts texts;
    SQLiteStatement select = database.prepare(sql);
    while (select.step())
        if (const auto id = select.integer(0))
            if (auto text = select.text(1)) texts.emplace(*id, std::move(*text));
    return texts;
}

inline IDTexts idTexts(SQLiteDatabase& database, const char* sql) {
    return idTexts(database, QString::fromLatin1(sql));
}

}  // namespace orv
