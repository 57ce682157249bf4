#pragma once
// The JSON form of a record that is nothing but its members, each under its own key, written once as
// a table of fields and read and written from it, so that a record's two forms cannot drift apart.
// A member of type std::optional<T> is an optional key, any other member a required one, with the
// rules of JsonCoding.h; a date field names its form. The keys are read in the table's order, so an
// error names the first bad key of the table.
//
//   constexpr json::RecordCodec sampleCodec{json::field("id", &Sample::id),
//                                           json::dateField("seenAt", &Sample::seenAt, kDates)};
//   Sample Sample::fromJson(const json::Object& o) { return sampleCodec.decode(o); }
//   QJsonObject Sample::toJson() const { return sampleCodec.encode(*this); }
//
// A record with fallbacks, checks or keys that depend on each other keeps its own fromJson.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <tuple>
#include <type_traits>

#include "platform/JsonCoding.h"

namespace orv::json {

template <class Record, class Member>
struct Field {
    using RecordType = Record;
    const char* key;
    Member Record::*member;

    void read(const Object& object, Record& record) const {
        const QString name = QString::fromLatin1(key);
        if constexpr (detail::IsOptional<Member>::value)
            record.*member = object.getOptional<typename Member::value_type>(name);
        else
            record.*member = object.get<Member>(name);
    }
    void write(ObjectBuilder& builder, const Record& record) const {
        builder.set(QString::fromLatin1(key), record.*member);
    }
};

// A QDateTime or std::optional<QDateTime> member in the form its file's owner gives.
template <class Record, class Member>
struct DateField {
    using RecordType = Record;
    const char* key;
    Member Record::*member;
    DateForm form;

    void read(const Object& object, Record& record) const {
        const QString name = QString::fromLatin1(key);
        if constexpr (detail::IsOptional<Member>::value)
            record.*member = object.getOptionalDate(name, form);
        else
            record.*member = object.getDate(name, form);
    }
    void write(ObjectBuilder& builder, const Record& record) const {
        builder.setDate(QString::fromLatin1(key), record.*member, form);
    }
};

template <class Record, class Member>
constexpr Field<Record, Member> field(const char* key, Member Record::*member) {
    return {key, member};
}

template <class Record, class Member>
constexpr DateField<Record, Member> dateField(const char* key, Member Record::*member, DateForm form) {
    static_assert(std::is_same_v<Member, QDateTime> || std::is_same_v<Member, std::optional<QDateTime>>);
    return {key, member, form};
}

template <class Record, class... Fields>
class RecordCodec {
public:
    constexpr explicit RecordCodec(Fields... fields) : m_fields(fields...) {}

    Record decode(const Object& object) const {
        Record record;
        std::apply([&](const auto&... each) { (each.read(object, record), ...); }, m_fields);
        return record;
    }

    QJsonObject encode(const Record& record) const {
        ObjectBuilder builder;
        std::apply([&](const auto&... each) { (each.write(builder, record), ...); }, m_fields);
        return builder;
    }

private:
    std::tuple<Fields...> m_fields;
};

template <class First, class... Rest>
RecordCodec(First, Rest...) -> RecordCodec<typename First::RecordType, First, Rest...>;

}  // namespace orv::json
