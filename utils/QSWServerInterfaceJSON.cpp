#include "utils/QSWServerInterfaceJSON.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

#include "utils/JSONHelpers.h"
#include "utils/Logger.h"

namespace qsw::serverjson {

std::optional<QByteArray> compactData(const QVariant& object) {
    const auto converted = jsonValue(object, JSONInput::lenient);
    const auto data = converted ? compactJSONData(*converted) : std::nullopt;
    if (!data) {
        const char* reason =
            converted ? "top-level value is not an object or an array" : "value has no JSON form";
        Logger::writeDiagnostic(QStringLiteral("JSONSerialization failed with %1 (%2)")
                                    .arg(QString::fromLatin1(reason),
                                         QString::fromLatin1(object.typeName() ? object.typeName() : "nil")));
    }
    return data;
}

QString plainText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Float:
        case QMetaType::Double: {
            const double d = value.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
                return QString::number(static_cast<qint64>(d));
            }
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case QMetaType::QJsonValue:
            return plainText(value.toJsonValue().toVariant());
        default:
            return value.toString();
    }
}

}  // namespace qsw::serverjson
