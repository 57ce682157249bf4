#include "QSWServerInterfaceJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace qsw::serverjson {

namespace {

std::optional<QJsonValue> fromJSONValue(const QJsonValue& value) {
    if (value.isDouble() && !std::isfinite(value.toDouble())) return std::nullopt;
    return value;
}

template <typename Map>
std::optional<QJsonValue> fromMap(const Map& map) {
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const auto converted = toJSONValue(it.value());
        if (!converted) return std::nullopt;
        object.insert(it.key(), *converted);
    }
    return object;
}

}  // namespace

std::optional<QJsonValue> toJSONValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return QJsonValue(QJsonValue::Null);
        case QMetaType::Bool:
            return QJsonValue(value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
            return QJsonValue(value.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong n = value.toULongLong();
            if (n > qulonglong(std::numeric_limits<qint64>::max())) return QJsonValue(double(n));
            return QJsonValue(qint64(n));
        }
        case QMetaType::Float:
        case QMetaType::Double: {
            const double d = value.toDouble();
            if (!std::isfinite(d)) return std::nullopt;
            return QJsonValue(d);
        }
        case QMetaType::QString:
            return QJsonValue(value.toString());
        case QMetaType::QStringList:
            return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
        case QMetaType::QVariantList: {
            QJsonArray array;
            for (const QVariant& element : value.toList()) {
                const auto converted = toJSONValue(element);
                if (!converted) return std::nullopt;
                array.append(*converted);
            }
            return QJsonValue(array);
        }
        case QMetaType::QVariantMap:
            return fromMap(value.toMap());
        case QMetaType::QVariantHash:
            return fromMap(value.toHash());
        case QMetaType::QJsonValue:
            return fromJSONValue(value.toJsonValue());
        case QMetaType::QJsonObject:
            return QJsonValue(value.toJsonObject());
        case QMetaType::QJsonArray:
            return QJsonValue(value.toJsonArray());
        case QMetaType::QJsonDocument: {
            const QJsonDocument document = value.toJsonDocument();
            if (document.isObject()) return QJsonValue(document.object());
            if (document.isArray()) return QJsonValue(document.array());
            return QJsonValue(QJsonValue::Null);
        }
        default:
            return std::nullopt;
    }
}

std::optional<QByteArray> compactData(const QVariant& object) {
    const auto converted = toJSONValue(object);
    if (!converted || !(converted->isObject() || converted->isArray())) {
        const char* reason =
            converted ? "top-level value is not an object or an array" : "value has no JSON form";
        std::fprintf(stderr, "JSONSerialization failed with %s (%s)\n", reason,
                     object.typeName() ? object.typeName() : "nil");
        return std::nullopt;
    }
    const QJsonDocument document =
        converted->isObject() ? QJsonDocument(converted->toObject()) : QJsonDocument(converted->toArray());
    // "/" only ever occurs inside strings in JSON text, so escaping every one is safe.
    return document.toJson(QJsonDocument::Compact).replace("/", "\\/");
}

std::optional<QString> prettyString(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented));
    return std::nullopt;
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
