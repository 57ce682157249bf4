#pragma once
// One read of a JSON file that another process writes, telling apart the three outcomes that
// matter to its users: readers take "missing" and "unreadable" alike as "no file" and say nothing,
// but a writer must not take an unreadable file for a missing one and write over it (it moves the
// file aside first), so the outcome keeps them apart.
//
// T is a record of the JSON codec (fromJson/toJson); its own fromJson picks the date form.
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "Services/Storage/DataPath.h"
#include "platform/JsonCoding.h"

namespace orv {

template <class T>
struct JsonFileRead {
    enum class Status { missing, unreadable, decoded };

    Status status = Status::missing;
    // Present exactly when decoded.
    std::optional<T> value;
    // Why an unreadable file could not be read, for the writer's log; empty otherwise.
    QString problem;

    bool isMissing() const { return status == Status::missing; }
    bool isUnreadable() const { return status == Status::unreadable; }

    // Never throws. A file that exists but cannot be opened, read or decoded is unreadable.
    static JsonFileRead read(const DataPath& file) {
        JsonFileRead result;
        QFile f(file.path());
        if (!f.open(QIODevice::ReadOnly)) {
            if (QFileInfo::exists(file.path())) {
                result.status = Status::unreadable;
                result.problem = f.errorString();
            }
            return result;
        }
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            result.status = Status::unreadable;
            result.problem = f.errorString();
            return result;
        }
        try {
            result.value = json::decodeDocument<T>(bytes);
            result.status = Status::decoded;
        } catch (const Error& e) {
            result.status = Status::unreadable;
            result.problem = e.description();
        }
        return result;
    }
};

}  // namespace orv
