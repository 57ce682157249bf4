// The "screenshots" tool: a version's screenshots per locale and display type as App Store Connect
// has them now, read through the agent on every call (never cached), optionally with up to ten of
// the images attached as JPEG for the framing to send after the text.
#include <QJsonArray>
#include <cmath>

#include "Model/Listing/ListingScreenshotSet.h"
#include "Services/Network/BlockingGet.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPToolError.h"

namespace orv::mcp {

namespace {

// A named QJsonValue so that the width and height ternaries in `screenshots` have one type on both
// branches.
const QJsonValue kNull(QJsonValue::Null);
// The cap covers one whole call, not one version or one set: `screenshots` passes the same
// ImageState to every `attachImage`.
constexpr int kMaxImages = 10;

// Locale codes and display names arrive as the caller typed them, so "en-us" has to match "en-US".
bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// States of a version that is no longer (or never again) on its way to the store.
const QSet<QString>& settledStates() {
    // `defaultScreenshotVersions` uses this set by exclusion: a state that is not listed here
    // counts as on its way, so a state name added by Apple later is treated as pending until it is
    // put in the list.
    static const QSet<QString> states = {
        QStringLiteral("READY_FOR_SALE"),          QStringLiteral("READY_FOR_DISTRIBUTION"),
        QStringLiteral("PREORDER_READY_FOR_SALE"), QStringLiteral("REPLACED_WITH_NEW_VERSION"),
        QStringLiteral("REPLACED_WITH_NEW_INFO"),  QStringLiteral("DEVELOPER_REMOVED_FROM_SALE"),
        QStringLiteral("REMOVED_FROM_SALE")};
    return states;
}

// Accepts three spellings of a display, ignoring case: the raw type, the type without "APP_", and
// the device name. For APP_IPHONE_67 the caller may write "app_iphone_67", "iphone_67" or whatever
// `deviceName` returns for it.
bool displayMatches(const ListingScreenshotSet& set, const QString& display) {
    QString bare = set.displayType;
    bare.remove(QStringLiteral("APP_"));
    return sameText(display, set.displayType) || sameText(display, bare) ||
           sameText(display, ListingScreenshotSet::deviceName(set.displayType));
}

// Running totals of one `screenshots` call. The order of `images` is part of the answer, because
// each entry's imageIndex points into it.
struct ImageState {
    QVariantList images;
    int omitted = 0;
};

// Fetches the screenshot's image when fewer than ten are attached; marks its entry either way.
void attachImage(const ListingScreenshot& shot, QJsonObject& entry, ImageState& state,
                 const std::function<std::optional<QByteArray>(const QUrl&)>& fetch) {
    // Checked before any download, so screenshots past the cap cost no network time. They get
    // neither imageIndex nor imageUnavailable and show up only in the total. A failed download
    // appends nothing and so uses up none of the ten places.
    if (state.images.size() >= kMaxImages) {
        ++state.omitted;
        return;
    }
    std::optional<QUrl> url;
    // Both sides must be known and positive, since the ratio below divides by the width. Otherwise
    // no URL is built and nothing is fetched.
    if (shot.width && shot.height && *shot.width >= 1 && *shot.height >= 1) {
        // The longer side is brought to 1200, but `imageURL` is given a height. A 1290 x 2796
        // portrait asks for 1200; a 2796 x 1290 landscape asks for 1200 * 1290 / 2796, rounded to
        // 554, which keeps its width near 1200.
        const qint64 height =
            *shot.height > *shot.width
                ? 1200
                : static_cast<qint64>(std::round(1200.0 * double(*shot.height) / double(*shot.width)));
        url = shot.imageURL(height, QStringLiteral("jpg"));
    }
    const std::optional<QByteArray> bytes = url ? fetch(*url) : std::nullopt;
    if (bytes) {
        state.images.append(*bytes);
        // Taken after the append, so the index counts from 1: the first attached image gets 1.
        entry.insert(QStringLiteral("imageIndex"), static_cast<qint64>(state.images.size()));
        return;
    }
    entry.insert(QStringLiteral("imageUnavailable"),
                 shot.templateURL ? QStringLiteral("The image couldn\u2019t be downloaded.")
                                  : QStringLiteral("Apple hasn\u2019t finished processing this image."));
}

}  // namespace

std::optional<QByteArray> MCPQueries::fetchImage(const QUrl& url) {
    const BlockingGet::Result result = BlockingGet::get(url, false);
    // Any outcome but ok becomes nullopt, so the caller learns that there is no image but not why.
    if (result.kind != BlockingGet::Result::Kind::ok) return std::nullopt;
    return result.body;
}

// Picks the versions to read when the caller names none. Each platform gives its newest pending
// version, then its live one; if it has neither, its newest version stands in. With 2.1 in
// preparation, 2.0 live and 1.9 replaced, the result is 2.1 and 2.0.
QList<ListingVersion> MCPQueries::defaultScreenshotVersions(const ListingSnapshot& snapshot) {
    const QList<ListingVersion> newestFirst = ListingVersion::sortedNewestFirst(snapshot.versions);
    const QSet<QString> live = ListingVersion::newestByPlatform(snapshot.versions);
    QStringList platforms;
    for (const ListingVersion& version : newestFirst) {
        // Versions without a platform share the empty key and form a group of their own. Platforms
        // keep the order in which they first appear, so the one with the newest version leads.
        const QString key = version.platform.value_or(QString());
        if (!platforms.contains(key)) platforms.append(key);
    }
    QList<ListingVersion> chosen;
    for (const QString& platform : std::as_const(platforms)) {
        std::optional<ListingVersion> liveVersion;
        std::optional<ListingVersion> onItsWay;
        std::optional<ListingVersion> newest;
        for (const ListingVersion& version : newestFirst) {
            if (version.platform.value_or(QString()) != platform) continue;
            if (!newest) newest = version;
            // Tested before the pending check, so a live version cannot also be picked as pending
            // and appear twice. The break also leaves out everything older than the live version,
            // such as an abandoned draft.
            if (live.contains(version.id)) {
                liveVersion = version;
                break;
            }
            // Newest first, so the first hit is the newest pending version. A version with no
            // state at all does not qualify, though it can still be chosen as `newest`.
            if (!onItsWay && version.state && !settledStates().contains(*version.state)) onItsWay = version;
        }
        if (onItsWay) chosen.append(*onItsWay);
        if (liveVersion) chosen.append(*liveVersion);
        if (!onItsWay && !liveVersion && newest) chosen.append(*newest);
    }
    return chosen;
}

// Returns a QVariantMap instead of a QJsonObject because the images travel as raw bytes under
// "_images", which `MCPStdioServer::callTool` takes out before it encodes the rest.
QVariantMap MCPQueries::screenshots(const QJsonObject& arguments) {
    const TrackedApp app = resolveAppBehindTheStore(
        arguments, QStringLiteral(" is a demo app: there is no App Store listing behind it, so it has "
                                  "no screenshots to read."));
    const auto locale = trimmedStringArgument(arguments, QStringLiteral("locale"));
    const auto display = trimmedStringArgument(arguments, QStringLiteral("display"));
    const QJsonValue imagesValue = arguments.value(QStringLiteral("images"));
    // Only a JSON true turns images on; the string "true" or the number 1 leaves them off without
    // an error.
    const bool withImages = imagesValue.isBool() && imagesValue.toBool();
    if (withImages && !locale)
        throw ToolError::badRequest(
            QStringLiteral("Images need a `locale`: a whole listing can hold hundreds of screenshots. Ask "
                           "for one language, and a "
                           "`display` to narrow further."));

    const ListingSnapshot snapshot = cachedListing(app);
    const auto chosen = chooseVersion(trimmedStringArgument(arguments, QStringLiteral("version")), snapshot);
    // A version the caller named is read alone; otherwise the default choice applies, which is
    // empty only when the snapshot holds no versions.
    const QList<ListingVersion> versions =
        chosen ? QList<ListingVersion>{*chosen} : defaultScreenshotVersions(snapshot);
    if (versions.isEmpty())
        throw ToolError::badRequest(app.name +
                                    QStringLiteral(" has no versions on record to read screenshots from."));
    const QSet<QString> live = ListingVersion::newestByPlatform(snapshot.versions);
    const QString& primary = snapshot.primaryLocale;

    QJsonArray entries;
    QJsonObject readFailures;
    ImageState images;
    for (const ListingVersion& version : versions) {
        const auto [outcome, shots] = m_hooks.agentReads.fetchScreenshots(snapshot.appID, version.id, locale);
        // A read that reports success but brings no screenshots is handled as a failure too. Its
        // outcome is swapped for `notReachable` below, so that the message is not worded from a
        // success.
        if (outcome.kind != Outcome::Kind::read || !shots) {
            const QString subject =
                version.versionString ? QStringLiteral("the screenshots of version ") + *version.versionString
                                      : QStringLiteral("that version\u2019s screenshots");
            const QString message = outcomeMessage(
                outcome.kind == Outcome::Kind::read ? Outcome::notReachable() : outcome, subject);
            // When the caller asked for this very version there is nothing else to answer, so the
            // call fails. In the default choice the failure is noted under the version's id and
            // the other versions are still read.
            if (chosen) throw ToolError::badRequest(message);
            readFailures.insert(version.id, message);
            continue;
        }
        // `codes` keeps every localization of the version for versionLocales and the note further
        // down; only `listed` is narrowed to the requested locale.
        QStringList codes = shots->localizationIDs.keys();
        QStringList listed;
        for (const QString& code : std::as_const(codes))
            if (!locale || sameText(code, *locale)) listed.append(code);
        // The primary language comes first and the rest follow by code: with en-US as primary,
        // de-DE, en-US, fr-FR becomes en-US, de-DE, fr-FR.
        std::stable_sort(listed.begin(), listed.end(), [&primary](const QString& a, const QString& b) {
            const bool aPrimary = sameText(a, primary);
            const bool bPrimary = sameText(b, primary);
            if (aPrimary != bPrimary) return aPrimary;
            return a < b;
        });
        QJsonArray localeEntries;
        for (const QString& code : std::as_const(listed)) {
            QJsonArray sets;
            qint64 count = 0;
            for (const ListingScreenshotSet& set : shots->sets.value(code)) {
                // Skipped sets are left out of `count` as well, so screenshotCount covers just the
                // displays that were asked for.
                if (display && !displayMatches(set, *display)) continue;
                count += set.screenshots.size();
                QJsonObject setEntry{
                    {QStringLiteral("displayType"), set.displayType},
                    {QStringLiteral("display"), ListingScreenshotSet::deviceName(set.displayType)},
                    {QStringLiteral("count"), static_cast<qint64>(set.screenshots.size())}};
                // Single screenshots are listed only for one requested locale. Without it each set
                // gives its count alone, which keeps the answer for a whole listing small.
                if (locale) {
                    QJsonArray list;
                    qint64 position = 0;
                    for (const ListingScreenshot& shot : set.screenshots) {
                        QJsonObject entry{
                            {QStringLiteral("position"), ++position},
                            {QStringLiteral("id"), shot.id},
                            {QStringLiteral("fileName"), textOrNull(shot.fileName)},
                            {QStringLiteral("width"), shot.width ? QJsonValue(*shot.width) : kNull},
                            {QStringLiteral("height"), shot.height ? QJsonValue(*shot.height) : kNull},
                            {QStringLiteral("state"), textOrNull(shot.deliveryState)}};
                        if (!shot.deliveryErrors.isEmpty())
                            entry.insert(QStringLiteral("errors"),
                                         QJsonArray::fromStringList(shot.deliveryErrors));
                        // Must run before the entry is appended, because `append` stores a copy
                        // and a later imageIndex would not reach it. Images are taken in listing
                        // order, so earlier versions and sets fill the ten places first.
                        if (withImages) attachImage(shot, entry, images, m_hooks.agentReads.fetchImage);
                        list.append(entry);
                    }
                    setEntry.insert(QStringLiteral("screenshots"), list);
                }
                sets.append(setEntry);
            }
            QJsonObject localeEntry{{QStringLiteral("locale"), code},
                                    {QStringLiteral("screenshotCount"), count},
                                    {QStringLiteral("sets"), sets}};
            // Empty sets mean a fallback to the primary language only if no display filter could
            // have emptied them, and the primary language cannot fall back to itself.
            if (sets.isEmpty() && !display && !sameText(code, primary))
                localeEntry.insert(QStringLiteral("usesPrimaryLanguageScreenshots"), true);
            localeEntries.append(localeEntry);
        }
        const bool isLive = live.contains(version.id);
        QJsonObject entry{{QStringLiteral("versionId"), version.id},
                          {QStringLiteral("version"), textOrNull(version.versionString)},
                          {QStringLiteral("platform"), textOrNull(version.platform)},
                          {QStringLiteral("platformName"), platformDisplayName(version.platform)},
                          {QStringLiteral("stateText"),
                           isLive ? QStringLiteral("Live on the App Store") : version.stateText()},
                          {QStringLiteral("isLive"), isLive},
                          {QStringLiteral("versionLocales"), QJsonArray::fromStringList(codes)},
                          {QStringLiteral("locales"), localeEntries}};
        // Compared with all of the version's codes, so the note appears only when the localization
        // itself is missing, not when it exists without screenshots.
        if (locale &&
            std::none_of(codes.begin(), codes.end(), [&](const QString& c) { return sameText(c, *locale); }))
            entry.insert(QStringLiteral("note"),
                         QStringLiteral("This version has no ") + quoted(*locale) +
                             QStringLiteral(" localization, so the store will show the ") + primary +
                             QStringLiteral(" screenshots in that language."));
        entries.append(entry);
    }

    QJsonObject answer{{QStringLiteral("appId"), snapshot.appID},
                       {QStringLiteral("name"), app.name},
                       {QStringLiteral("primaryLocale"), primary},
                       {QStringLiteral("versions"), entries}};
    // Present only when a default version could not be read. If all of them failed, "versions" is
    // empty and this object carries the reasons.
    if (!readFailures.isEmpty()) answer.insert(QStringLiteral("readFailures"), readFailures);
    if (withImages) {
        answer.insert(QStringLiteral("imagesAttached"), static_cast<qint64>(images.images.size()));
        if (images.omitted > 0) answer.insert(QStringLiteral("imagesOmitted"), images.omitted);
    }
    QVariantMap result = answer.toVariantMap();
    // Added after the conversion from JSON, since a QJsonObject has no type for raw bytes.
    if (withImages) result.insert(QStringLiteral("_images"), images.images);
    return result;
}

}  // namespace orv::mcp
