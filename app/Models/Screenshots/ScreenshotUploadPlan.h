#pragma once
// Where each scanned screenshot goes on the version being prepared: rows per locale and display
// type (one screenshot set each) with the images in upload order and what sending the row would
// do, the language codes that need the developer's choice, and the images that go nowhere with
// their reason. Building one is a pure computation on values; the upload model builds a new plan
// whenever its inputs change.
//
// The name readers (languageToken, localeCandidates, position) place an image by what its folder
// and file names say.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "Model/Listing/ListingScreenshot.h"
#include "Model/Listing/ListingScreenshotSet.h"
#include "app/Models/Screenshots/ScreenshotFile.h"

namespace orv {

struct ScreenshotUploadPlan {
    static constexpr int maxImagesPerSet = 10;

    struct Row {
        struct DuplicatePositions {
            // Each repeated number once, ascending.
            QList<int> positions;
            bool operator==(const DuplicatePositions&) const = default;
        };
        enum class Simple { upToDate, changes, notOnVersion, tooMany };
        using Status = std::variant<DuplicatePositions, Simple>;

        QString locale;
        QString displayType;
        // In upload order.
        QList<ScreenshotFile> files;
        // The set's screenshots now, in App Store Connect's order; empty without a set.
        QList<ListingScreenshot> current;
        Status status = Simple::changes;

        bool operator==(const Row&) const = default;

        // "<locale>|<display type>".
        QString id() const { return locale + u'|' + displayType; }
        bool is(Simple simple) const;
        // Files whose checksum none of the current screenshots has.
        int newFileCount() const;
        // Both lists have an entry at `index`, the screenshot is processed ("COMPLETE") and the
        // checksums agree (case ignored).
        bool isUnchanged(int index) const;
    };

    struct AmbiguousCode {
        // The language token lower-cased: the key of the developer's choice.
        QString code;
        // Locale codes to choose from, in locale-list order.
        QStringList candidates;
        int fileCount = 0;
        // Where these images go now; absent: nowhere yet.
        std::optional<QStringList> chosen;
        bool operator==(const AmbiguousCode&) const = default;
    };

    struct Unplaced {
        struct UnknownLanguage {
            QString token;
            bool operator==(const UnknownLanguage&) const = default;
        };
        struct NoSlot {
            qint64 width = 0;
            qint64 height = 0;
            bool operator==(const NoSlot&) const = default;
        };
        enum class Simple { unreadable, unsupportedFormat, noLanguage };
        using Reason = std::variant<UnknownLanguage, NoSlot, Simple>;

        ScreenshotFile file;
        Reason reason;
        bool operator==(const Unplaced&) const = default;
    };

    QList<Row> rows;
    QList<AmbiguousCode> ambiguous;
    QList<Unplaced> unplaced;

    bool operator==(const ScreenshotUploadPlan&) const = default;

    // `current`: locale -> the version's sets (empty when not read); `choices`: ambiguous code ->
    // chosen locales.
    static ScreenshotUploadPlan make(const QList<ScreenshotFile>& files, const QString& platform,
                                     const QString& primaryLocale, const QStringList& locales,
                                     const QMap<QString, QList<ListingScreenshotSet>>& current,
                                     const QMap<QString, QStringList>& choices);

    // Distinct display types of the rows, first appearance first.
    QStringList displayTypes() const;
    // The rows an upload sends.
    QList<Row> changedRows() const;

    // ---- names ----
    // The characters that split file names into tokens.
    static const QString& nameSeparators();
    // Lower-case alias -> App Store locale code.
    static const QMap<QString, QString>& localeAliases();
    // The App Store locale codes a token can mean, in list order; empty when none.
    static QStringList localeCandidates(const QString& token);
    // The piece of a relative path that names a language, as found ("en-US", "EN", folder "pt_BR"
    // as "pt-BR"), or none.
    static std::optional<QString> languageToken(const QString& relativePath);
    // The position number of a file name (first or last token, 1 to 3 digits), or none.
    static std::optional<int> position(const QString& fileName);

    // Paths in the file manager's order: case ignored, runs of digits by value.
    static bool isInFinderOrder(const QString& a, const QString& b);
};

}  // namespace orv
