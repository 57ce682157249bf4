/*
 * Sorts scanned images into upload rows from what their paths and pixel sizes say. `make` takes
 * each file through `languageToken`, `localeCandidates` and the display type for its size, and
 * groups what passes by locale and display type. Each group then becomes a row: its files are put
 * in upload order, compared index by index with the set's present screenshots, and given a status.
 * Files that fail a check go to `unplaced`, and tokens with several possible locales are collected
 * in `ambiguous`. The name readers share `nameTokens` and the lookup tables, which are built on
 * first use and not changed after.
 */
#include "app/Models/Screenshots/ScreenshotUploadPlan.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <algorithm>

#include "Model/Insights/ListingText.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"

namespace orv {

namespace {

// True for empty text as well, so callers check the length themselves.
bool isLetters(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The hyphen is a separator too, so "01_en-US (2).png" gives 01, en, US, 2; callers that want a
// locale code must join the pieces with '-' again. Empty pieces are dropped, so a run of
// separators counts as one.
QStringList nameTokens(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot at index 0 starts a hidden name, not an extension, so ".png" is kept whole here and
    // yields the token "png".
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    QStringList tokens;
    QString piece;
    for (QChar c : stem) {
        if (ScreenshotUploadPlan::nameSeparators().contains(c)) {
            if (!piece.isEmpty()) tokens.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty()) tokens.append(piece);
    return tokens;
}

bool namesLanguage(const QString& token) {
    return !ScreenshotUploadPlan::localeCandidates(token).isEmpty();
}

const QCollator& finderCollator() {
    // Built once, on the first call. Numeric mode is what puts "shot 2" before "shot 10".
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Falls back to the code itself, so a locale without a known name still has something to sort by.
QString englishName(const QString& locale) {
    return ListingText::localeName(locale).value_or(locale);
}

bool containsIgnoringCase(const QStringList& list, const QString& value) {
    return list.contains(value, Qt::CaseInsensitive);
}

}  // namespace

bool ScreenshotUploadPlan::isInFinderOrder(const QString& a, const QString& b) {
    // QCollator is not safe to share between threads for compare(); a copy per call is cheap.
    QCollator collator = finderCollator();
    // Paths that differ in case alone compare as 0, so neither comes before the other and a stable
    // sort leaves them in the order they had.
    return collator.compare(a, b) < 0;
}

// ---- names ----

const QString& ScreenshotUploadPlan::nameSeparators() {
    static const QString separators = QStringLiteral(" _-.()[]");
    return separators;
}

// Keys must stay lower-case, because `localeCandidates` looks up the lower-cased token; an entry
// with capitals would not be found.
const QMap<QString, QString>& ScreenshotUploadPlan::localeAliases() {
    static const QMap<QString, QString> aliases = {
        {QStringLiteral("zh-cn"), QStringLiteral("zh-Hans")},
        {QStringLiteral("zh-sg"), QStringLiteral("zh-Hans")},
        {QStringLiteral("zh-hans-cn"), QStringLiteral("zh-Hans")},
        {QStringLiteral("zh-tw"), QStringLiteral("zh-Hant")},
        {QStringLiteral("zh-hk"), QStringLiteral("zh-Hant")},
        {QStringLiteral("zh-hant-tw"), QStringLiteral("zh-Hant")},
        {QStringLiteral("zh-hant-hk"), QStringLiteral("zh-Hant")},
        {QStringLiteral("nb"), QStringLiteral("no")},
        {QStringLiteral("nn"), QStringLiteral("no")},
        {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("in"), QStringLiteral("id")},
    };
    return aliases;
}

// Tries the narrowest reading first: an exact code, then an alias, then the language part alone.
// With en-GB and en-US in the list but no plain en, "EN" gives both, in list order. More than one
// result means the token is ambiguous, which `make` has to settle.
QStringList ScreenshotUploadPlan::localeCandidates(const QString& token) {
    const QStringList& codes = ListingNewLanguageModel::appStoreLocales();
    const QString lower = token.toLower();
    for (const QString& code : codes)
        if (code.toLower() == lower) return {code};
    // Must come before the split below: "zh-tw" would otherwise be taken as language zh with
    // region tw, and could match nothing but a plain "zh".
    if (const auto alias = localeAliases().constFind(lower); alias != localeAliases().constEnd())
        return {alias.value()};
    const QStringList pieces = lower.split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() >= 3) return {};
    const QString& language = pieces.first();
    if (language.size() < 2 || language.size() > 3 || !isLetters(language)) return {};
    QStringList collected;
    for (const QString& code : codes)
        if (code.section(u'-', 0, 0).toLower() == language) collected.append(code);
    if (pieces.size() == 1) return collected;
    const QString& region = pieces.at(1);
    // Anything but a two-letter region ends the search, so "es-419" gives nothing unless the list
    // or the aliases hold it.
    if (region.size() != 2 || !isLetters(region)) return {};
    // An unlisted region falls back to the plain language code, not to another region: "de-AT" can
    // become "de", but "en-NZ" does not become "en-US".
    QStringList bare;
    for (const QString& code : collected)
        if (!code.contains(u'-')) bare.append(code);
    return bare;
}

std::optional<QString> ScreenshotUploadPlan::languageToken(const QString& relativePath) {
    const QStringList components = relativePath.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty()) return std::nullopt;
    // Folders are tried from the innermost outwards and win over the file name, so "fr/en_01.png"
    // is "fr". A folder has to name a language as a whole; it is not cut into tokens. For a bare
    // file name the loop starts at -1 and does not run.
    for (qsizetype i = components.size() - 2; i >= 0; --i) {
        QString folder = components.at(i);
        folder.replace(u'_', u'-');
        if (namesLanguage(folder)) return folder;
    }
    const QStringList tokens = nameTokens(components.last());
    const qsizetype n = tokens.size();
    if (n == 0) return std::nullopt;
    // The end of the name is tried before its start, and longer joins before shorter ones, so that
    // a region or script is not lost. "01_en_US.png" fails as "01-en-US" and then matches as
    // "en-US", before "US" alone is tried.
    QList<QString> tries;
    if (n >= 3) tries.append(tokens.mid(n - 3).join(u'-'));
    if (n >= 2) tries.append(tokens.mid(n - 2).join(u'-'));
    tries.append(tokens.last());
    if (n >= 3) tries.append(tokens.mid(0, 3).join(u'-'));
    if (n >= 2) tries.append(tokens.mid(0, 2).join(u'-'));
    tries.append(tokens.first());
    for (const QString& attempt : tries)
        if (namesLanguage(attempt)) return attempt;

    // Last resort: the tokens between the first and the last, which count only if they mention a
    // single language between them.
    const QStringList middle = n > 2 ? tokens.mid(1, n - 2) : QStringList();
    QStringList mentions;
    for (qsizetype i = 0; i < middle.size(); ++i) {
        if (i + 1 < middle.size()) {
            const QString pair = middle.at(i) + u'-' + middle.at(i + 1);
            if (namesLanguage(pair)) {
                mentions.append(pair);
                continue;
            }
        }
        // The second half of a pair already counted must not count again: in "fr_CA", "CA" could
        // also be read as Catalan, and that second mention would spoil a clear "fr-CA".
        const bool secondHalf = i > 0 && namesLanguage(middle.at(i - 1) + u'-' + middle.at(i));
        if (!secondHalf && namesLanguage(middle.at(i))) mentions.append(middle.at(i));
    }
    // Two or more mentions give no answer rather than a guess, even if they repeat the same
    // language.
    if (mentions.size() == 1) return mentions.first();
    return std::nullopt;
}

std::optional<int> ScreenshotUploadPlan::position(const QString& fileName) {
    const QStringList tokens = nameTokens(fileName);
    if (tokens.isEmpty()) return std::nullopt;
    // The first token wins over the last: "01_home_02" is 1 and "IMG (3)" is 3. The limit of three
    // characters includes a leading '+', keeps years such as 2024 out, and means `toInt` cannot
    // overflow.
    for (const QString& token : {tokens.first(), tokens.last()}) {
        if (token.isEmpty() || token.size() > 3) continue;
        const QString digits = token.startsWith(u'+') ? token.mid(1) : token;
        if (digits.isEmpty() ||
            !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        return digits.toInt();
    }
    return std::nullopt;
}

// ---- rows ----

bool ScreenshotUploadPlan::Row::is(Simple simple) const {
    // `get_if` gives null while the status holds `DuplicatePositions`, so such a row matches no
    // `Simple` value.
    const auto* value = std::get_if<Simple>(&status);
    return value && *value == simple;
}

int ScreenshotUploadPlan::Row::newFileCount() const {
    // Screenshots without a checksum cannot vouch for a file, so the file they came from still
    // counts as new. Position plays no part here, unlike in `isUnchanged`.
    QSet<QString> known;
    for (const ListingScreenshot& screenshot : current)
        if (screenshot.checksum) known.insert(screenshot.checksum->toLower());
    return int(std::count_if(files.begin(), files.end(), [&](const ScreenshotFile& file) {
        return !known.contains(file.checksum.toLower());
    }));
}

bool ScreenshotUploadPlan::Row::isUnchanged(int index) const {
    // The two lists can differ in length, so the index is checked against both before either is
    // read.
    if (index < 0 || index >= files.size() || index >= current.size()) return false;
    // Only a processed screenshot stands for a file: one still processing or refused is sent again.
    const auto& checksum = current.at(index).checksum;
    return current.at(index).deliveryState == QStringLiteral("COMPLETE") && checksum &&
           checksum->toLower() == files.at(index).checksum.toLower();
}

QStringList ScreenshotUploadPlan::displayTypes() const {
    QStringList types;
    for (const Row& row : rows)
        if (!types.contains(row.displayType)) types.append(row.displayType);
    return types;
}

// Rows that are up to date, too full, not on the version or have repeated positions are left out;
// the result holds copies.
QList<ScreenshotUploadPlan::Row> ScreenshotUploadPlan::changedRows() const {
    QList<Row> changed;
    for (const Row& row : rows)
        if (row.is(Row::Simple::changes)) changed.append(row);
    return changed;
}

ScreenshotUploadPlan ScreenshotUploadPlan::make(const QList<ScreenshotFile>& files, const QString& platform,
                                                const QString& primaryLocale, const QStringList& locales,
                                                const QMap<QString, QList<ListingScreenshotSet>>& current,
                                                const QMap<QString, QStringList>& choices) {
    ScreenshotUploadPlan plan;
    // Keyed by the lower-cased token, so files marked "EN" and "en" share one entry and one
    // choice.
    QMap<QString, AmbiguousCode> ambiguous;
    // Locale -> display type -> files; both in first-seen order.
    QList<std::pair<QString, QList<std::pair<QString, QList<ScreenshotFile>>>>> groups;
    // Linear searches over lists keep the first-seen order that a map would lose. The iterators
    // are taken again after each append, since appending can invalidate them.
    auto addToGroup = [&](const QString& locale, const QString& displayType, const ScreenshotFile& file) {
        auto localeGroup =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == locale; });
        if (localeGroup == groups.end()) {
            groups.append({locale, {}});
            localeGroup = groups.end() - 1;
        }
        auto& types = localeGroup->second;
        auto typeGroup =
            std::find_if(types.begin(), types.end(), [&](const auto& g) { return g.first == displayType; });
        if (typeGroup == types.end()) {
            types.append({displayType, {}});
            typeGroup = types.end() - 1;
        }
        typeGroup->second.append(file);
    };

    for (const ScreenshotFile& file : files) {
        // The first check that fails decides the reason, so a file is listed in `unplaced` at most
        // once.
        if (file.problem) {
            plan.unplaced.append({file, *file.problem == ScreenshotFile::Problem::unreadable
                                            ? Unplaced::Simple::unreadable
                                            : Unplaced::Simple::unsupportedFormat});
            continue;
        }
        const auto token = languageToken(file.relativePath);
        if (!token) {
            plan.unplaced.append({file, Unplaced::Simple::noLanguage});
            continue;
        }
        const QStringList candidates = localeCandidates(*token);
        if (candidates.isEmpty()) {
            plan.unplaced.append({file, Unplaced::UnknownLanguage{*token}});
            continue;
        }
        // Comes before the ambiguity step, so an image with no matching slot does not raise an
        // ambiguous code's `fileCount`.
        const auto displayType =
            ListingScreenshotSet::displayTypeForSize(file.pixelWidth, file.pixelHeight, platform);
        if (!displayType) {
            plan.unplaced.append({file, Unplaced::NoSlot{file.pixelWidth, file.pixelHeight}});
            continue;
        }
        // The version's own locales narrow the candidates. If "en" could be en-GB or en-US and the
        // version has en-US alone, the file goes there without a question. A sole candidate is
        // used even when the version lacks it; its row then becomes `notOnVersion`.
        QStringList matched;
        for (const QString& candidate : candidates)
            if (containsIgnoringCase(locales, candidate)) matched.append(candidate);
        QStringList targets;
        if (candidates.size() == 1) {
            targets = candidates;
        } else if (matched.size() == 1) {
            targets = matched;
        } else {
            const QString key = token->toLower();
            const QStringList choiceList = matched.size() >= 2 ? matched : candidates;
            std::optional<QStringList> chosen;
            // An empty stored choice counts as none. The primary locale then serves as the
            // default, if it is among the candidates.
            if (const auto choice = choices.constFind(key);
                choice != choices.constEnd() && !choice->isEmpty()) {
                chosen = *choice;
            } else {
                for (const QString& candidate : choiceList)
                    if (candidate.compare(primaryLocale, Qt::CaseInsensitive) == 0) {
                        chosen = QStringList{candidate};
                        break;
                    }
            }
            // The entry is recorded even when a locale is already chosen, so the choice stays
            // visible and can be changed. Files with the same key compute the same candidates and
            // choice, so overwriting them is harmless; only the count grows.
            AmbiguousCode& entry = ambiguous[key];
            entry.code = key;
            entry.candidates = choiceList;
            entry.fileCount += 1;
            entry.chosen = chosen;
            // Without a choice the file is in no row and not in `unplaced` either; the entry's
            // count is its only trace.
            if (!chosen) continue;
            targets = *chosen;
        }
        // A choice of several locales puts the same file in a row for each.
        for (const QString& locale : targets) addToGroup(locale, *displayType, file);
    }

    plan.ambiguous = ambiguous.values();  // QMap keeps its keys in plain ascending order

    for (const auto& [locale, types] : groups) {
        // Locale keys are matched ignoring case, which a direct map lookup would not do.
        QList<ListingScreenshotSet> sets;
        for (auto it = current.constBegin(); it != current.constEnd(); ++it)
            if (it.key().compare(locale, Qt::CaseInsensitive) == 0) {
                sets = it.value();
                break;
            }
        for (const auto& [displayType, groupFiles] : types) {
            Row row;
            row.locale = locale;
            row.displayType = displayType;
            row.files = groupFiles;
            // The order set here is the upload order, and `isUnchanged` compares by index, so
            // sorting has to come before the status is worked out.
            std::stable_sort(row.files.begin(), row.files.end(),
                             [](const ScreenshotFile& a, const ScreenshotFile& b) {
                                 const auto pa = position(a.fileName());
                                 const auto pb = position(b.fileName());
                                 // Numbered files come first, by value, and unnumbered ones after
                                 // them: 10_a, intro, 2_b becomes 2_b, 10_a, intro. Equal numbers,
                                 // or none on both sides, fall through to the path order.
                                 if (pa != pb) return pa && (!pb || *pa < *pb);
                                 return isInFinderOrder(a.relativePath, b.relativePath);
                             });
            // Positions are compared as numbers, so "01_a" and "1_b" clash on 1. Files without a
            // number cannot clash.
            QList<int> seen;
            QList<int> repeated;
            for (const ScreenshotFile& file : row.files) {
                const auto p = position(file.fileName());
                if (!p) continue;
                if (seen.contains(*p)) {
                    if (!repeated.contains(*p)) repeated.append(*p);
                } else {
                    seen.append(*p);
                }
            }
            std::sort(repeated.begin(), repeated.end());
            for (const ListingScreenshotSet& set : sets)
                if (set.displayType == displayType) {
                    row.current = set.screenshots;
                    break;
                }
            // The same images in another order are not the same row, since each index must match.
            // With no set yet, `current` is empty and the sizes already differ.
            bool same = row.files.size() == row.current.size();
            for (qsizetype i = 0; same && i < row.files.size(); ++i) same = row.isUnchanged(int(i));
            // The order decides which status shows when several apply: anything that blocks the
            // upload comes before `upToDate` and `changes`, and a row both too long and with
            // repeated numbers shows `tooMany`. Exactly `maxImagesPerSet` files are still allowed.
            if (!containsIgnoringCase(locales, locale))
                row.status = Row::Simple::notOnVersion;
            else if (row.files.size() > maxImagesPerSet)
                row.status = Row::Simple::tooMany;
            else if (!repeated.isEmpty())
                row.status = Row::DuplicatePositions{repeated};
            else if (same)
                row.status = Row::Simple::upToDate;
            else
                row.status = Row::Simple::changes;
            plan.rows.append(row);
        }
    }

    // Names are looked up once per locale, not per comparison.
    QMap<QString, QString> names;
    for (const Row& row : plan.rows)
        if (!names.contains(row.locale)) names.insert(row.locale, englishName(row.locale));
    // The primary locale leads, the others follow by English name, and rows of one locale follow
    // the display type order.
    std::stable_sort(plan.rows.begin(), plan.rows.end(), [&](const Row& a, const Row& b) {
        const bool aPrimary = a.locale.compare(primaryLocale, Qt::CaseInsensitive) == 0;
        const bool bPrimary = b.locale.compare(primaryLocale, Qt::CaseInsensitive) == 0;
        if (aPrimary != bPrimary) return aPrimary;
        const QString& an = names[a.locale];
        const QString& bn = names[b.locale];
        if (an != bn) return an < bn;
        return ListingScreenshotSet::displayOrder(a.displayType) <
               ListingScreenshotSet::displayOrder(b.displayType);
    });
    // Sorted by path alone, so files with different reasons are mixed.
    std::stable_sort(plan.unplaced.begin(), plan.unplaced.end(), [](const Unplaced& a, const Unplaced& b) {
        return isInFinderOrder(a.file.relativePath, b.file.relativePath);
    });
    return plan;
}

}  // namespace orv
