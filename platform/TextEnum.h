#pragma once
// The one mechanism behind the enumerations whose cases have fixed texts: the form a case is stored
// and sent in (JSON files, folder names, the agent socket). A class takes part by deriving from
// TextEnum<Itself> and declaring, beside its `enum Value`,
//   static constexpr int count = <last case> + 1;
//   static constexpr auto kRawValues = enumTexts<count>(u"first", u"second", ...);
// in case order (or declaring kRawValues `static const` and defining it with enumTextsOf from the
// rows that describe the cases in its source file). Both refuse a list of another length at compile
// time, so a case without its text does not build. The base then gives
//   fromRawValue(text)   the case whose text equals `text` exactly (case-sensitive), or nothing;
//   rawValue()           the case's text;
//   allCases()           every case, in declared order (a class may hide it with a narrower list);
//   fromJsonValue/toJsonValue, the JSON form: the text; an unknown text fails decoding with
//                        "Cannot initialize <Type> from invalid String value <text>";
//   qHash                by case.
// Everything is built once, on first use (thread-safe), and lives until the process ends.
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace orv {

// The texts of an enumeration's N cases, in case order; refuses a list of another length.
template <std::size_t N, class... Texts>
consteval std::array<std::u16string_view, N> enumTexts(const Texts&... texts) {
    static_assert(sizeof...(Texts) == N, "every case needs exactly one text, in case order");
    return {std::u16string_view(texts)...};
}

// The same taken from a table of rows, one per case in case order, whose member `text` holds the
// case's text; refuses a table of another length.
template <std::size_t N, class Row, std::size_t M, class Text>
consteval std::array<std::u16string_view, N> enumTextsOf(const std::array<Row, M>& rows, Text Row::*text) {
    static_assert(M == N, "every case needs exactly one row, in case order");
    std::array<std::u16string_view, N> texts;
    for (std::size_t i = 0; i < N; ++i) texts[i] = rows[i].*text;
    return texts;
}

namespace text_enum {
// The texts as QStrings and the index of each text; a repeated or empty text is a fault of the
// table and is reported through qsw::checkFailed.
struct Table {
    QList<QString> texts;
    QHash<QString, int> indexByText;
};
Table makeTable(const std::u16string_view* texts, std::size_t count, const std::type_info& type);
[[noreturn]] void throwUnknownText(const std::type_info& type, const QString& text, const QString& path);
// The JSON value as text, or the codec's type mismatch; out of line so that only the files that read
// JSON need the codec.
QString jsonText(const QJsonValue& value, const QString& path);
}  // namespace text_enum

template <class Derived>
class TextEnum {
public:
    static std::optional<Derived> fromRawValue(const QString& rawValue) {
        const auto& index = table().indexByText;
        const auto it = index.constFind(rawValue);
        if (it == index.constEnd()) return std::nullopt;
        return Derived(typename Derived::Value(*it));
    }

    QString rawValue() const { return table().texts.at(position()); }

    static const QList<Derived>& allCases() {
        static const QList<Derived> cases = [] {
            QList<Derived> list;
            list.reserve(Derived::count);
            for (int i = 0; i < Derived::count; ++i) list.append(Derived(typename Derived::Value(i)));
            return list;
        }();
        return cases;
    }

    static Derived fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

    friend size_t qHash(const Derived& value, size_t seed = 0) noexcept {
        return ::qHash(int(typename Derived::Value(value)), seed);
    }

private:
    int position() const { return int(typename Derived::Value(static_cast<const Derived&>(*this))); }

    static const text_enum::Table& table() {
        static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(Derived::kRawValues)>> ==
                          std::size_t(Derived::count),
                      "one text per case");
        static const text_enum::Table built =
            text_enum::makeTable(Derived::kRawValues.data(), Derived::kRawValues.size(), typeid(Derived));
        return built;
    }
};

template <class Derived>
Derived TextEnum<Derived>::fromJsonValue(const QJsonValue& value, const QString& path) {
    const QString text = text_enum::jsonText(value, path);
    if (auto found = fromRawValue(text)) return *found;
    text_enum::throwUnknownText(typeid(Derived), text, path);
}

}  // namespace orv
