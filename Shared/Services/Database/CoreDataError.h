#pragma once
// Why the object store (CoreDataManager, CoreDataObject) failed: the sentence is the store's own
// ("Failed to locate DataModel in app bundle", "Failed to add persistent store: <reason>", ...), the
// detail the low-level cause where there is one.
#include <QString>

#include "platform/Error.h"

namespace orv {

class CoreDataError : public Error {
public:
    explicit CoreDataError(QString description, QString detail = {});
};

}  // namespace orv
