// The listing operations of the client: the editor's source read, its changes and new languages,
// and the agent's snapshot read. Every request waits for the one before it.
#include <QJsonArray>

#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/ASC/ListingFixParser.h"
#include "Services/ASC/NewLanguageError.h"

namespace orv {

namespace {

// Reads and writes the texts of an app's store listing, which App Store Connect splits between the
// app info (name, subtitle) and each version (description, keywords and the like). The two reads
// first choose which version and app info to look at, then fetch the localizations of those alone
// and hand the JSON to ListingFixParser or ASCDocument. The two writes either patch existing texts
// or create the localizations a new language needs, app info before version. The path helpers and
// field names here are shared by reads and writes, and nothing is kept from one call to the next.
const QString limit = QStringLiteral("limit");
const QString fifty = QStringLiteral("50");
const QString appInfoFields = QStringLiteral("fields[appInfos]");
const QString appInfoStates = QStringLiteral("state,appStoreState");
const QString appInfoLocalizationFields = QStringLiteral("fields[appInfoLocalizations]");
const QString versionLocalizationFields = QStringLiteral("fields[appStoreVersionLocalizations]");
const QString versionTexts = QStringLiteral("locale,description,keywords,promotionalText,whatsNew");

QString appPath(const QString& appID) {
    return QStringLiteral("/v1/apps/") + ASCServerInterface::segment(appID);
}

QString versionLocalizationsPath(const QString& versionID) {
    return QStringLiteral("/v1/appStoreVersions/") + ASCServerInterface::segment(versionID) +
           QStringLiteral("/appStoreVersionLocalizations");
}

QString appInfoLocalizationsPath(const QString& appInfoID) {
    return QStringLiteral("/v1/appInfos/") + ASCServerInterface::segment(appInfoID) +
           QStringLiteral("/appInfoLocalizations");
}

// A version without a platform falls under the empty string, so listingSource treats such versions
// as one more platform group.
QString platformOf(const ListingVersion& version) {
    return version.platform.value_or(QString());
}

// The first test guards the dereference: a version whose state is missing counts as not editable.
bool isEditable(const ListingVersion& version) {
    return version.state && ListingFix::editableStates().contains(*version.state);
}

// Case is ignored, so an existing "en-us" counts as "en-US" and addLanguage does not try to create
// it a second time.
bool hasLocale(const QList<ListingFix::Localization>& localizations, const QString& locale) {
    return std::any_of(localizations.begin(), localizations.end(),
                       [&](const ListingFix::Localization& entry) {
                           return entry.locale.compare(locale, Qt::CaseInsensitive) == 0;
                       });
}

// The text shown beside the changes of a refused patch: the key-role message when the key lacks
// the listing role, else every error entry, else the error's own description.
QString patchFailureMessage(const std::exception_ptr& error) {
    if (const auto access = ASCErrorText::deniedAccess(error)) return ASCErrorText::keyRoleMessage(*access);
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again here to reach the
        // std::exception inside. Anything not derived from that ends in the last branch.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (const auto details = ASCErrorText::details(e)) return *details;
        return ASCErrorText::message(e);
    } catch (...) {
        return ASCErrorText::message(error);
    }
}

}  // namespace

// Builds one record per platform plus one for the app info. Per platform the version asked for
// wins, then the newest editable one, then a live one. A request that throws ends the whole read,
// so no partly filled source is returned.
ListingFix::Source ASCServerInterface::listingSource(const QString& appID, const QString& appName,
                                                     const std::optional<QString>& platform,
                                                     const std::optional<QString>& versionID,
                                                     const qsw::CancelToken& cancel) {
    const QJsonObject app = getDocument(
        appPath(appID), {{QStringLiteral("fields[apps]"), QStringLiteral("primaryLocale")}}, cancel);
    const QList<ListingVersion> versions = appStoreVersions(appID, cancel);
    const QSet<QString> live = ListingVersion::newestByPlatform(versions);

    QSet<QString> platforms;
    // Once something is live, only platforms with a live version count. With a live iOS version
    // and only a draft for macOS, macOS is left out unless the caller names it; with nothing live,
    // the platform of every version is taken.
    for (const ListingVersion& version : versions)
        if (live.isEmpty() || live.contains(version.id)) platforms.insert(platformOf(version));
    if (platform) platforms.insert(*platform);

    ListingFix::Source source;
    source.appName = appName;
    for (const QString& visited : platforms) {
        QList<ListingVersion> candidates;
        for (const ListingVersion& version : versions)
            if (platformOf(version) == visited) candidates.append(version);
        // The search below takes the first match, so this order is what makes it the newest one.
        candidates = ListingVersion::sortedNewestFirst(candidates);
        std::optional<ListingVersion> target;
        // Fills the target only while it is still empty, which makes the order of the three calls
        // below the order of preference. Swapping them changes which version is shown.
        const auto find = [&](const auto& matches) {
            const auto it = std::find_if(candidates.begin(), candidates.end(), matches);
            if (!target && it != candidates.end()) target = *it;
        };
        // Only this platform's versions are searched, so an ID that belongs to another platform
        // matches nothing here and the choice falls to the next rules.
        if (versionID) find([&](const ListingVersion& version) { return version.id == *versionID; });
        find(isEditable);
        find([&](const ListingVersion& version) { return live.contains(version.id); });
        // Reached when a platform has neither an editable nor a live version, or when the caller
        // named a platform without versions. It then gets no entry in the source.
        if (!target) continue;

        const QJsonObject texts =
            getDocument(versionLocalizationsPath(target->id),
                        {{limit, fifty}, {versionLocalizationFields, versionTexts}}, cancel);
        ListingFix::Record record;
        // Has to be worked out from the chosen version, because the one asked for by ID or the
        // live one may be locked.
        record.editable = isEditable(*target);
        record.versionID = target->id;
        record.versionString = target->versionString;
        record.localizations = ListingFixParser::versionLocalizations(texts);
        record.isLive = live.contains(target->id);
        source.versions.insert(visited, record);
    }

    // App infos belong to the app and not to a platform, so they are read once, after the loop.
    const QJsonObject infos = getDocument(appPath(appID) + QStringLiteral("/appInfos"),
                                          {{limit, fifty}, {appInfoFields, appInfoStates}}, cancel);
    if (const auto chosen = ListingFixParser::editableAppInfo(infos)) {
        const QJsonObject names = getDocument(
            appInfoLocalizationsPath(chosen->id),
            {{limit, fifty}, {appInfoLocalizationFields, QStringLiteral("locale,name,subtitle")}}, cancel);
        ListingFix::Record record;
        // The chosen app info can be a locked one, so its own flag is carried over instead of
        // assuming true.
        record.editable = chosen->editable;
        record.localizations = ListingFixParser::appInfoLocalizations(names);
        source.appInfo = record;
    }
    source.primaryLocale = ASCDocument::primaryLocale(app).value_or(QStringLiteral("en-US"));
    return source;
}

// Sends the patches one by one and returns a message for each change that was refused, keyed by
// change ID. A refused patch does not stop those after it, and an empty map means that no send
// threw.
QMap<QString, QString> ASCServerInterface::applyListingChanges(const QList<ListingFix::Change>& changes,
                                                               const qsw::CancelToken& cancel) {
    QMap<QString, QString> failures;
    for (const ListingFixParser::Patch& patch : ListingFixParser::patches(changes)) {
        try {
            send(patch.endpoint, HTTPMethod::patch, patch.payload, {}, std::nullopt, cancel);
        } catch (...) {
            const QString message = patchFailureMessage(std::current_exception());
            // One patch can carry several changes and fails as a whole: if it holds changes a and
            // b, both get the same message.
            for (const QString& id : patch.changeIDs) failures.insert(id, message);
        }
    }
    return failures;
}

// Adds the locale to the app info first and to the version second, looking each time whether it is
// already there. If the second POST fails, a repeated call finds the first localization in place
// and goes on with the version.
void ASCServerInterface::addLanguage(const QString& appID, const QString& versionID, const QString& locale,
                                     const QString& name, const qsw::CancelToken& cancel) {
    const QJsonObject infos = getDocument(appPath(appID) + QStringLiteral("/appInfos"),
                                          {{limit, fifty}, {appInfoFields, appInfoStates}}, cancel);
    const auto chosen = ListingFixParser::editableAppInfo(infos);
    if (!chosen) throw NewLanguageError::noAppName();

    const QJsonObject names =
        getDocument(appInfoLocalizationsPath(chosen->id),
                    {{limit, fifty}, {appInfoLocalizationFields, QStringLiteral("locale")}}, cancel);
    if (!hasLocale(ListingFixParser::appInfoLocalizations(names), locale)) {
        // A locked app info matters only when the name still has to be created. If the locale is
        // already there, the given name goes unused and the version step runs regardless.
        if (!chosen->editable) throw NewLanguageError::noAppName();
        const QJsonObject body =
            resource(QStringLiteral("appInfoLocalizations"),
                     {{QStringLiteral("locale"), locale}, {QStringLiteral("name"), name}},
                     QStringLiteral("appInfo"), QStringLiteral("appInfos"), chosen->id);
        send(QStringLiteral("/v1/appInfoLocalizations"), HTTPMethod::post, body, {}, std::nullopt, cancel);
    }

    const QStringList versionLocales = versionLocalizations(versionID, cancel).keys();
    // The version already has the language, so there is nothing left to create.
    if (versionLocales.contains(locale, Qt::CaseInsensitive)) return;
    const QJsonObject body =
        resource(QStringLiteral("appStoreVersionLocalizations"), {{QStringLiteral("locale"), locale}},
                 QStringLiteral("appStoreVersion"), QStringLiteral("appStoreVersions"), versionID);
    send(QStringLiteral("/v1/appStoreVersionLocalizations"), HTTPMethod::post, body, {}, std::nullopt,
         cancel);
}

// Returns the raw document; listingSnapshot decodes it, for the live and for the pending app info
// alike.
QJsonObject ASCServerInterface::appInfoLocalizations(const QString& appInfoID,
                                                     const qsw::CancelToken& cancel) {
    return getDocument(appInfoLocalizationsPath(appInfoID),
                       {{limit, fifty}, {appInfoLocalizationFields, QStringLiteral("locale,name,subtitle")}},
                       cancel);
}

// Lists all versions but reads the texts of the displayed one only, so the texts map holds a
// single entry. The caller's time stamps both the snapshot and that entry.
ListingSnapshot ASCServerInterface::listingSnapshot(const QString& appID, const QDateTime& now,
                                                    const qsw::CancelToken& cancel) {
    const QJsonObject app = getDocument(
        appPath(appID), {{QStringLiteral("fields[apps]"), QStringLiteral("name,primaryLocale")}}, cancel);
    const QList<ListingVersion> versions = appStoreVersions(appID, cancel);
    const auto displayed = ListingVersion::defaultVersion(versions);
    if (!displayed) throw ASCError::malformedResponse(QStringLiteral("no App Store versions were returned"));

    const QJsonObject infos = getDocument(appPath(appID) + QStringLiteral("/appInfos"),
                                          {{limit, fifty}, {appInfoFields, appInfoStates}}, cancel);
    const auto liveID = ASCDocument::liveAppInfoID(infos);
    // Without a live app info an empty data array stands in for the answer, so the decoding below
    // gets a document of the usual shape and no request is made.
    const QJsonObject liveNames =
        liveID ? appInfoLocalizations(*liveID, cancel) : QJsonObject{{QStringLiteral("data"), QJsonArray{}}};
    QList<ListingLocalization> pending;
    const auto pendingID = ASCDocument::pendingAppInfoID(infos);
    // When both IDs name the same app info, its names are already in the live document, so the
    // pending list stays empty and a second read is saved.
    if (pendingID && pendingID != liveID)
        pending = ASCDocument::appInfoLocalizations(appInfoLocalizations(*pendingID, cancel));

    const QJsonObject texts =
        getDocument(versionLocalizationsPath(displayed->id),
                    {{limit, fifty}, {versionLocalizationFields, versionTexts}}, cancel);

    ListingSnapshot snapshot;
    snapshot.appID = appID;
    snapshot.primaryLocale = ASCDocument::primaryLocale(app).value_or(QStringLiteral("en-US"));
    snapshot.fetchedAt = now;
    snapshot.appInfo = ASCDocument::appInfoLocalizations(liveNames);
    snapshot.pendingAppInfo = pending;
    snapshot.versions = versions;
    snapshot.texts.insert(displayed->id, ListingVersionText{now, ASCDocument::versionLocalizations(texts)});
    return snapshot;
}

}  // namespace orv
