#include "Model/Listing/ListingFix.h"

namespace orv {

QString ListingFix::rawValue(Field field) {
    switch (field) {
        case Field::name:
            return QStringLiteral("name");
        case Field::subtitle:
            return QStringLiteral("subtitle");
        case Field::keywords:
            return QStringLiteral("keywords");
        case Field::promotionalText:
            return QStringLiteral("promotionalText");
        case Field::whatsNew:
            return QStringLiteral("whatsNew");
        case Field::description:
            return QStringLiteral("description");
    }
    return {};
}

const QSet<QString>& ListingFix::editableStates() {
    static const QSet<QString> states{QStringLiteral("PREPARE_FOR_SUBMISSION"),
                                      QStringLiteral("DEVELOPER_REJECTED"), QStringLiteral("REJECTED"),
                                      QStringLiteral("METADATA_REJECTED"), QStringLiteral("INVALID_BINARY")};
    return states;
}

QString ListingFix::Change::id() const {
    return rawValue(target.field) + QLatin1Char('|') + target.platform.value_or(QString()) +
           QLatin1Char('|') + target.locale.toLower();
}

}  // namespace orv
