/*
 * Turns an enumeration's list of texts into a two-way table, position to text and text to
 * position, and supplies the non-template steps of JSON decoding: reading the string, then
 * throwing when no case matches.
 */
#include "platform/TextEnum.h"

#include "platform/JsonCoding.h"
#include "utils/Check.h"
#include "utils/Error.h"
#include "utils/Logger.h"

namespace orv {

namespace text_enum {

Table makeTable(const std::u16string_view* texts, std::size_t count, const std::type_info& type) {
    Table table;
    table.texts.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        const QString text = QString::fromUtf16(texts[i].data(), qsizetype(texts[i].size()));
        // A text that is empty or repeated would read back as another case (or none).
        const bool distinct = !text.isEmpty() && !table.indexByText.contains(text);
        if (!distinct)
            qsw::Logger::writeDiagnostic(QStringLiteral("%1: case %2 has the text \"%3\"")
                                             .arg(qsw::shortTypeName(type))
                                             .arg(i)
                                             .arg(text));
        QSW_CHECK(distinct);
        table.texts.append(text);
        // If the check returns, the first case keeps a repeated text: "a", "b", "a" indexes "a" as
        // 0, while the list still gets three entries so positions match the cases.
        if (!table.indexByText.contains(text)) table.indexByText.insert(text, int(i));
    }
    return table;
}

// Reached only after jsonText has yielded a string, so this reports an unmatched text, not a wrong
// JSON type.
void throwUnknownText(const std::type_info& type, const QString& text, const QString& path) {
    throw json::DecodingError(json::DecodingError::dataCorrupted, path,
                              QStringLiteral("Cannot initialize ") + qsw::shortTypeName(type) +
                                  QStringLiteral(" from invalid String value ") + text);
}

QString jsonText(const QJsonValue& value, const QString& path) {
    return json::Coder<QString>::decode(value, path);
}

}  // namespace text_enum

}  // namespace orv
