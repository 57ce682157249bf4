// The "listing" tool and what the screenshots tool shares with it: the listing in hand (read through
// the agent only when there is no listing file yet), the choice of a version, and the messages for
// the agent's outcomes.
#include <QJsonArray>

#include "Catalog/AppStorePlatform.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPToolError.h"
#include "utils/StringExtras.h"

namespace orv::mcp {

namespace {

const QJsonValue kNull(QJsonValue::Null);

// Makes a caller's "en-us" match a stored "en-US".
bool sameLocale(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The listing's locales: the primary one, then those of the cached version texts (newest version
// first), then the app-level ones; each once, compared in lower case.
QStringList listingLocales(const ListingSnapshot& snapshot) {
    QStringList locales;
    QSet<QString> seen;
    // The first spelling met is the one listed: after "en-US", a later "en-us" is dropped. An
    // empty code is skipped, so a listing without a primary locale adds no blank entry.
    auto add = [&](const QString& code) {
        if (code.isEmpty() || seen.contains(code.toLower())) return;
        seen.insert(code.toLower());
        locales.append(code);
    };
    add(snapshot.primaryLocale);
    // A version whose text isn't cached adds no locales, so the list can grow once more versions
    // have been read.
    for (const ListingVersion& version : ListingVersion::sortedNewestFirst(snapshot.versions))
        if (const auto text = snapshot.texts.constFind(version.id); text != snapshot.texts.constEnd())
            for (const ListingLocalization& localization : text->localizations) add(localization.locale);
    for (const ListingLocalization& localization : snapshot.appInfo) add(localization.locale);
    return locales;
}

QJsonObject localizationEntry(const ListingLocalization& localization) {
    return {{QStringLiteral("locale"), localization.locale},
            {QStringLiteral("description"), textOrNull(localization.description)},
            {QStringLiteral("keywords"), textOrNull(localization.keywords)},
            {QStringLiteral("promotionalText"), textOrNull(localization.promotionalText)},
            {QStringLiteral("whatsNew"), textOrNull(localization.whatsNew)}};
}

// Worded to stand inside the sentences of outcomeMessage, as in "Orvenna is still reading version
// 2.1 from App Store Connect".
QString versionSubject(const ListingVersion& version) {
    return version.versionString ? QStringLiteral("version ") + *version.versionString
                                 : QStringLiteral("that version");
}

}  // namespace

QString MCPQueries::platformDisplayName(const std::optional<QString>& platform) {
    if (!platform) return QStringLiteral("Unknown platform");
    return AppStorePlatform::presentation(*platform).displayName;
}

std::optional<QString> MCPQueries::trimmedStringArgument(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    // Unlike requiredString, nothing is refused here: null, 5 and "  " all count as an argument
    // not given, and the caller falls back to its default.
    if (!value.isString()) return std::nullopt;
    const QString text = qsw::trimmed(value.toString());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

QString MCPQueries::outcomeMessage(const Outcome& outcome, const QString& subject) {
    // The subject lands in the middle of a sentence, so it must be a noun phrase without a full
    // stop. A successful read has nothing to report and gives an empty string; callers deal with
    // that case before they ask for a message.
    switch (outcome.kind) {
        case Outcome::Kind::notReachable:
            return QStringLiteral("Orvenna's background agent isn't answering, so ") + subject +
                   QStringLiteral(" couldn't be read.");
        case Outcome::Kind::stillReading:
            return QStringLiteral("Orvenna is still reading ") + subject +
                   QStringLiteral(" from App Store Connect; ask again in a moment.");
        case Outcome::Kind::refused:
            return QStringLiteral("Orvenna couldn't read ") + subject + QStringLiteral(": ") +
                   outcome.message;
        case Outcome::Kind::read:
            break;
    }
    return {};
}

ListingSnapshot MCPQueries::cachedListing(const TrackedApp& app) {
    const ListingStore listings(m_store.paths());
    // The listing file answers whenever it exists, however old it is; the agent is asked only when
    // there is none.
    if (auto snapshot = listings.snapshot(app.id)) return *snapshot;
    const QString subject = app.name + QStringLiteral("'s App Store listing");
    const Outcome outcome = m_hooks.agentReads.refreshListing(app.id);
    switch (outcome.kind) {
        case Outcome::Kind::read:
            // The outcome carries no listing. What the agent read can be seen only in the listing
            // file, so the store is asked a second time, and a read that still left no file is
            // refused rather than answered with an empty listing.
            if (auto snapshot = listings.snapshot(app.id)) return *snapshot;
            throw ToolError::badRequest(
                QStringLiteral("Orvenna read ") + app.name +
                QStringLiteral("'s App Store listing but nothing was cached to answer from. Ask "
                               "again in a moment."));
        case Outcome::Kind::notReachable:
            throw ToolError::badRequest(
                outcomeMessage(outcome, subject) +
                QStringLiteral(" Open Orvenna once \u2014 that starts the agent \u2014 and ask again."));
        case Outcome::Kind::stillReading:
        // Both leave the switch for the throw below it, since their message needs no further
        // advice.
        case Outcome::Kind::refused:
            break;
    }
    throw ToolError::badRequest(outcomeMessage(outcome, subject));
}

std::optional<ListingVersion> MCPQueries::chooseVersion(const std::optional<QString>& argument,
                                                        const ListingSnapshot& snapshot) {
    // Nothing chosen is not an error: it tells the caller to take its own default versions.
    if (!argument) return std::nullopt;
    const QString& wanted = *argument;
    // The id is tried first and must match exactly. That makes the advice in the message for
    // several matches work: a versionId copied from it leads to one version even when version
    // names repeat.
    for (const ListingVersion& version : snapshot.versions)
        if (version.id == wanted) return version;
    const QList<ListingVersion> newestFirst = ListingVersion::sortedNewestFirst(snapshot.versions);
    QList<ListingVersion> matches;
    for (const ListingVersion& version : newestFirst)
        if (version.versionString && version.versionString->compare(wanted, Qt::CaseInsensitive) == 0)
            matches.append(version);
    // One name can belong to several platforms: with 2.0 on both iPhone and Mac there are two
    // matches, and the refusal below lists each with its platform and versionId.
    if (matches.size() == 1) return matches.first();
    if (matches.size() > 1) {
        QStringList named;
        for (const ListingVersion& version : matches)
            named.append(*version.versionString + QStringLiteral(" (") +
                         platformDisplayName(version.platform) + QStringLiteral(", versionId ") + version.id +
                         QStringLiteral(")"));
        throw ToolError::badRequest(QStringLiteral("More than one version is called ") + quoted(wanted) +
                                    QStringLiteral(": ") + named.join(QStringLiteral(", ")) +
                                    QStringLiteral(". Ask with its versionId."));
    }
    // Versions without a name are passed over, so this can be empty although the app has versions;
    // the message then ends without a list.
    QStringList onRecord;
    for (const ListingVersion& version : newestFirst)
        if (version.versionString) onRecord.append(*version.versionString);
    QString message =
        QStringLiteral("No version called ") + quoted(wanted) + QStringLiteral(" is on record for this app");
    if (onRecord.isEmpty()) throw ToolError::badRequest(message + QStringLiteral("."));
    // Names the five newest at most. With seven on record it gives five and an ellipsis; with
    // exactly five there is no ellipsis.
    message += QStringLiteral(". Versions on record: ") + onRecord.mid(0, 5).join(QStringLiteral(", "));
    if (onRecord.size() > 5) message += QStringLiteral(", \u2026");
    throw ToolError::badRequest(message + QStringLiteral("."));
}

// Settles the version first, has the agent read the texts that are missing, loads the listing
// again, and only then checks the locale and builds the answer. The locale has to wait because a
// text read during this call can bring in the very locale asked for.
QJsonObject MCPQueries::listing(const QJsonObject& arguments) {
    const TrackedApp app = resolveAppBehindTheStore(
        arguments, QStringLiteral(" is a demo app: its listing is canned data inside the app, and "
                                  "there is no App Store listing behind it to read."));
    const auto versionArgument = trimmedStringArgument(arguments, QStringLiteral("version"));
    const auto localeArgument = trimmedStringArgument(arguments, QStringLiteral("locale"));
    ListingSnapshot snapshot = cachedListing(app);
    const std::optional<ListingVersion> chosen = chooseVersion(versionArgument, snapshot);
    // Holds version ids. It decides both which texts are read by default and which versions are
    // marked live in the answer.
    const QSet<QString> live = ListingVersion::newestByPlatform(snapshot.versions);

    // With a chosen version only its own text matters. Otherwise only the live versions are
    // completed; an older one without text still appears in the answer, with "textRead" false, and
    // costs no read.
    QList<ListingVersion> missing;
    if (chosen) {
        if (!snapshot.texts.contains(chosen->id)) missing.append(*chosen);
    } else {
        for (const ListingVersion& version : ListingVersion::sortedNewestFirst(snapshot.versions))
            if (live.contains(version.id) && !snapshot.texts.contains(version.id)) missing.append(version);
    }
    QJsonObject readFailures;
    for (const ListingVersion& version : std::as_const(missing)) {
        const Outcome outcome = m_hooks.agentReads.fetchListingVersion(app.id, version.id);
        if (outcome.kind == Outcome::Kind::read) continue;
        const QString message = outcomeMessage(outcome, versionSubject(version));
        // When one version was asked for, failing to read it leaves nothing to answer with. In the
        // default case the failure is noted under the version's id and the other versions are
        // still read.
        if (chosen) throw ToolError::badRequest(message);
        readFailures.insert(version.id, message);
    }
    // The texts just read are in the listing file, not in the snapshot in hand, so it is loaded
    // again even if some reads failed. If that gives nothing, the earlier snapshot stays in use.
    // The chosen version is a copy, so replacing the snapshot doesn't touch it.
    if (!missing.isEmpty())
        if (auto reread = ListingStore(m_store.paths()).snapshot(app.id)) snapshot = std::move(*reread);

    const QStringList locales = listingLocales(snapshot);
    std::optional<QString> locale;
    // Takes over the listing's own spelling of the code. A locale found nowhere is refused with
    // the known ones, so the caller doesn't get an answer with empty texts and no explanation.
    if (localeArgument) {
        for (const QString& code : locales)
            if (sameLocale(code, *localeArgument)) {
                locale = code;
                break;
            }
        if (!locale)
            throw ToolError::badRequest(
                QStringLiteral("This app's listing has nothing cached in ") + quoted(*localeArgument) +
                QStringLiteral(". Locales it has: ") + locales.join(QStringLiteral(", ")) +
                QStringLiteral(
                    ". A version's text is read when that version is asked for \u2014 by name here, or by "
                    "opening it in the Listing tab \u2014 so a locale that belongs to an unread version "
                    "isn't here yet."));
    }
    // Without a locale argument each code passes. The same test filters the app-level entries and
    // the version texts, so both parts of the answer cover the same locales.
    const auto wanted = [&](const QString& code) { return !locale || sameLocale(code, *locale); };

    QJsonArray appInfo;
    for (const ListingLocalization& localization : snapshot.appInfo) {
        if (!wanted(localization.locale)) continue;
        QJsonObject entry{{QStringLiteral("locale"), localization.locale},
                          {QStringLiteral("name"), textOrNull(localization.name)},
                          {QStringLiteral("subtitle"), textOrNull(localization.subtitle)}};
        // Collects values that are waiting beside the current name and subtitle. The member is
        // added only when at least one exists, so its absence means nothing is pending.
        QJsonObject pending;
        if (const auto name = snapshot.pendingAppInfoValue(&ListingLocalization::name, localization.locale))
            pending.insert(QStringLiteral("name"), *name);
        if (const auto subtitle =
                snapshot.pendingAppInfoValue(&ListingLocalization::subtitle, localization.locale))
            pending.insert(QStringLiteral("subtitle"), *subtitle);
        if (!pending.isEmpty()) entry.insert(QStringLiteral("pending"), pending);
        appInfo.append(entry);
    }

    // QMap sorts by key, so the order in which platforms are first met is kept apart. With
    // versions newest first as Mac 3.0, iPhone 2.9, Mac 2.8, the answer lists Mac (3.0, 2.8) and
    // then iPhone (2.9).
    QStringList platformOrder;
    QMap<QString, QJsonArray> groups;
    QMap<QString, std::optional<QString>> groupPlatform;
    for (const ListingVersion& version : ListingVersion::sortedNewestFirst(snapshot.versions)) {
        if (chosen && version.id != chosen->id) continue;
        // Versions without a platform share the empty key. The original optional is kept in
        // groupPlatform, so the answer can still give that group as an absent platform and not as
        // an empty name.
        const QString key = version.platform.value_or(QString());
        if (!groups.contains(key)) {
            platformOrder.append(key);
            groupPlatform.insert(key, version.platform);
        }
        const bool isLive = live.contains(version.id);
        const auto text = snapshot.texts.constFind(version.id);
        // Guards each use of the iterator below. It also lets the reader of the answer tell two
        // empty lists apart: a text not read yet, and a text that was read but has nothing in the
        // wanted locale.
        const bool textRead = text != snapshot.texts.constEnd();
        QJsonArray localizations;
        if (textRead)
            for (const ListingLocalization& localization : text->localizations)
                if (wanted(localization.locale)) localizations.append(localizationEntry(localization));
        // For a live version the fixed wording replaces the text of its state, while "state" still
        // carries the stored value.
        groups[key].append(
            QJsonObject{{QStringLiteral("versionId"), version.id},
                        {QStringLiteral("version"), textOrNull(version.versionString)},
                        {QStringLiteral("state"), textOrNull(version.state)},
                        {QStringLiteral("stateText"),
                         isLive ? QStringLiteral("Live on the App Store") : version.stateText()},
                        {QStringLiteral("isLive"), isLive},
                        {QStringLiteral("createdAt"), jsonDate(version.createdDate)},
                        {QStringLiteral("textRead"), textRead},
                        {QStringLiteral("textReadAt"), textRead ? jsonDate(text->fetchedAt) : kNull},
                        {QStringLiteral("localizations"), localizations}});
    }
    QJsonArray platforms;
    for (const QString& key : std::as_const(platformOrder))
        platforms.append(
            QJsonObject{{QStringLiteral("platform"), textOrNull(groupPlatform.value(key))},
                        {QStringLiteral("platformName"), platformDisplayName(groupPlatform.value(key))},
                        {QStringLiteral("versions"), groups.value(key)}});

    QJsonObject answer{{QStringLiteral("appId"), snapshot.appID},
                       {QStringLiteral("name"), app.name},
                       {QStringLiteral("primaryLocale"), snapshot.primaryLocale},
                       {QStringLiteral("readAt"), jsonDate(snapshot.fetchedAt)},
                       {QStringLiteral("locales"), QJsonArray::fromStringList(locales)},
                       {QStringLiteral("appInfo"), appInfo},
                       {QStringLiteral("platforms"), platforms}};
    // Present only when a default version couldn't be read; the rest of the answer stands, and the
    // ids used as keys match the "versionId" members above.
    if (!readFailures.isEmpty()) answer.insert(QStringLiteral("readFailures"), readFailures);
    return answer;
}

}  // namespace orv::mcp
