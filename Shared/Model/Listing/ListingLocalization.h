#pragma once
// The listing texts of one locale. The same record carries the app-level texts (name, subtitle: in a
// snapshot's appInfo and pendingAppInfo) and the version-level texts (description, keywords,
// promotional text, What's New: in a version's texts); which half is filled depends on where the
// entry sits. Locale codes compare without regard to letter case.
//
// JSON: each field under its own name; "locale" required, every other key may be missing or null
// and is left out when absent. Unknown keys are ignored.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct ListingLocalization {
    QString locale;
    std::optional<QString> name;
    std::optional<QString> subtitle;
    std::optional<QString> description;
    // Keywords separated by commas.
    std::optional<QString> keywords;
    std::optional<QString> promotionalText;
    std::optional<QString> whatsNew;

    // Names one of the optional text fields, e.g. &ListingLocalization::subtitle.
    using TextField = std::optional<QString> ListingLocalization::*;

    // The keywords, each trimmed, empty pieces dropped, duplicates kept, in field order.
    QStringList keywordList() const;

    bool operator==(const ListingLocalization&) const = default;

    static ListingLocalization fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
