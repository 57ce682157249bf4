#pragma once
// "Updated …" dates of the Listing and Reviews tabs: "MMM d, yyyy 'at' h:mma" with "am" and "pm"
// ("Mar 5, 2026 at 3:07pm"), in the user's time zone. Thread-safe.
#include <QDateTime>
#include <QString>

namespace orv {

QString updatedDateText(const QDateTime& date);

}  // namespace orv
