/*
 * Passes both texts to Error by move, with 0 between them.
 */
#include "Services/Database/CoreDataError.h"

namespace orv {

CoreDataError::CoreDataError(QString description, QString detail)
    : Error(std::move(description), 0, std::move(detail)) {}

}  // namespace orv
