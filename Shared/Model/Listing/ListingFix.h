#pragma once
// What the listing editor and the fix sheet edit against, as read straight from App Store Connect:
// the app-info texts and one version's texts per platform, each with the identifier of the App Store
// Connect localisation resource that holds it; and the text changes the user may send back. Value
// records; the rules are pure and never fail.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "Model/Listing/ListingLocalization.h"

namespace orv {

struct ListingFix {
    ListingFix() = delete;

    // The six listing fields, in this order; each one's raw text is App Store Connect's attribute name.
    enum class Field { name, subtitle, keywords, promotionalText, whatsNew, description };
    static QString rawValue(Field field);
    // Name and subtitle live on app-info localisations, the other four on version localisations.
    static bool isAppInfoField(Field field) { return field == Field::name || field == Field::subtitle; }

    // The states in which a version or an app info accepts text changes.
    static const QSet<QString>& editableStates();

    // The texts of one language as read from App Store Connect, with the App Store Connect
    // localisation resource that holds them.
    struct Localization : ListingLocalization {
        std::optional<QString> resourceID;

        bool operator==(const Localization&) const = default;
    };

    // One editable record: the app info, or one version of one platform.
    struct Record {
        bool editable = false;
        // Absent for the app info.
        std::optional<QString> versionID;
        std::optional<QString> versionString;
        QList<Localization> localizations;
        bool isLive = false;

        bool operator==(const Record&) const = default;
    };

    struct Source {
        QString appName;
        QString primaryLocale;
        std::optional<Record> appInfo;
        // Platform code ("" for versions without one) -> that platform's record.
        QMap<QString, Record> versions;

        bool operator==(const Source&) const = default;
    };

    struct Target {
        Field field = Field::name;
        QString locale;
        std::optional<QString> platform;

        bool operator==(const Target&) const = default;
    };

    // One text change the user may apply.
    struct Change {
        Target target;
        QString before;
        QString after;
        // Absent when the language does not exist on the record yet.
        std::optional<QString> resourceID;
        std::optional<QString> versionString;
        bool goesLiveNow = false;

        // Field attribute name, "|", the platform (nothing when absent), "|", the locale in lower case.
        QString id() const;
        bool operator==(const Change&) const = default;
    };
};

}  // namespace orv
