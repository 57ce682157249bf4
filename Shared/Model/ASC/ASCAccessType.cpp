/*
 * Maps the access types to their exact raw texts and back; any other text gives none.
 */
#include "Model/ASC/ASCAccessType.h"

namespace orv {

QString ASCAccessType::rawValue() const {
    // A third enum value would come out as ONE_TIME_SNAPSHOT here.
    return m_value == ongoing ? QStringLiteral("ONGOING") : QStringLiteral("ONE_TIME_SNAPSHOT");
}

std::optional<ASCAccessType> ASCAccessType::fromRawValue(const QString& rawValue) {
    if (rawValue == QLatin1String("ONGOING")) return ASCAccessType(ongoing);
    if (rawValue == QLatin1String("ONE_TIME_SNAPSHOT")) return ASCAccessType(oneTimeSnapshot);
    return std::nullopt;
}

}  // namespace orv
