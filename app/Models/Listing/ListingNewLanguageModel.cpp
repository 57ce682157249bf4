/*
 * Holds the state of an add-language form: the chosen locale, the app name and a phase, next to
 * the names and locales read once from the snapshot at construction. setLocale() and setName()
 * change the choice, and the name follows the locale until the user types one of their own.
 * createLanguage() proceeds when canCreate() allows it, copies the choice and hands the write to
 * ListingSheetCalls::create, whose callbacks emit closed() or set the failed phase.
 */
#include "app/Models/Listing/ListingNewLanguageModel.h"

#include <algorithm>

#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Insights/ListingText.h"
#include "app/Models/Listing/ListingSheetCalls.h"

namespace orv {

ListingNewLanguageModel::ListingNewLanguageModel(const TrackedApp& app, const ListingSnapshot& snapshot,
                                                 const ListingVersion& version, Environment environment,
                                                 QObject* parent)
    : QObject(parent),
      m_app(app),
      m_platform(version.platform.value_or(QString())),
      m_versionID(version.id),
      m_versionString(version.versionString),
      m_environment(std::move(environment)) {
    QList<ListingLocalization> infos = snapshot.appInfo;
    // Pending app info goes last, so for a locale in both lists its name replaces the current one
    // in m_names.
    if (snapshot.pendingAppInfo) infos += *snapshot.pendingAppInfo;
    for (const ListingLocalization& info : infos)
        if (info.name && !info.name->isEmpty()) m_names.insert(info.locale, *info.name);
    // The map's keys are case-sensitive, so the primary locale is found by a scan that ignores
    // case. Without a match m_primaryName stays unset and suggestedName() falls back to the app's
    // own name.
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        if (it.key().compare(snapshot.primaryLocale, Qt::CaseInsensitive) == 0) m_primaryName = it.value();
    if (const auto texts = snapshot.texts.constFind(version.id); texts != snapshot.texts.cend())
        for (const ListingLocalization& localization : texts->localizations)
            m_existing.append(localization.locale);
    // The locale must be set before the name, which is suggested from it. With no locale left
    // m_locale is empty, and canCreate() stays false.
    const QStringList available = availableLocales(m_existing);
    m_locale = available.isEmpty() ? QString() : available.first();
    m_name = suggestedName(m_locale);
}

ListingNewLanguageModel::~ListingNewLanguageModel() {
    // Cancels the token that createLanguage() passed along with its write.
    m_cancel.cancel();
}

const QStringList& ListingNewLanguageModel::appStoreLocales() {
    // Each fragment but the last ends in a space; without it split() would see the codes on both
    // sides of the break as one, such as "huid".
    static const QStringList locales = QStringLiteral(
                                           "ar-SA bn-BD ca zh-Hans zh-Hant hr cs da nl-NL en-AU en-CA en-GB "
                                           "en-US fi fr-FR fr-CA de-DE el gu-IN he hi hu "
                                           "id it ja kn-IN ko ms ml-IN mr-IN no or-IN pl pt-BR pt-PT pa-IN "
                                           "ro ru sk sl-SI es-MX es-ES sv ta-IN te-IN th "
                                           "tr uk ur-PK vi")
                                           .split(u' ');
    return locales;
}

namespace {

bool isMissingFrom(const QStringList& existing, const QString& code) {
    return !existing.contains(code, Qt::CaseInsensitive);
}

}  // namespace

bool ListingNewLanguageModel::hasAvailableLocale(const QStringList& existing) {
    const QStringList& offered = appStoreLocales();
    return std::any_of(offered.begin(), offered.end(),
                       [&](const QString& code) { return isMissingFrom(existing, code); });
}

QStringList ListingNewLanguageModel::availableLocales(const QStringList& existing) {
    QList<std::pair<QString, QString>> kept;
    for (const QString& code : appStoreLocales())
        if (isMissingFrom(existing, code)) kept.append({ListingCheck::languageName(code), code});
    // Compares plain strings, not by the user's collation; codes whose names are equal keep the
    // table's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList codes;
    for (const auto& [name, code] : kept) codes.append(code);
    return codes;
}

std::optional<QString> ListingNewLanguageModel::existingName(const QString& locale) const {
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        if (it.key().compare(locale, Qt::CaseInsensitive) == 0) return it.value();
    return std::nullopt;
}

// Tries the app's name in this locale, then the primary locale's name, then the tracked app's
// name. setLocale() also compares with this value to tell a suggestion from typed text.
QString ListingNewLanguageModel::suggestedName(const QString& locale) const {
    if (const auto name = existingName(locale)) return *name;
    return m_primaryName.value_or(m_app.name);
}

QString ListingNewLanguageModel::title() const {
    return QStringLiteral("Version ") + m_versionString.value_or(m_app.name) + QStringLiteral(" for ") +
           AppStorePlatform::presentation(m_platform).displayName;
}

void ListingNewLanguageModel::setLocale(const QString& locale) {
    if (locale == m_locale) return;
    const QString typed = ListingText::trimmedSpaces(m_name);
    // Worked out before m_locale changes, because the comparison is with the old locale's
    // suggestion. If that was "Notes" and the field still holds it or is blank, the new suggestion
    // replaces it; a typed "My Notes" is kept.
    const bool ownName = !typed.isEmpty() && typed != suggestedName(m_locale);
    m_locale = locale;
    Q_EMIT localeChanged();
    if (!ownName) setName(suggestedName(locale));
}

void ListingNewLanguageModel::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    Q_EMIT nameChanged();
}

void ListingNewLanguageModel::setPhase(const Phase& phase) {
    if (phase == m_phase) return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

// A blank name passes only if the app already has a name in this locale. The failed phase doesn't
// block, so the user can try again.
bool ListingNewLanguageModel::canCreate() const {
    return m_phase.kind != Phase::Kind::creating && !m_locale.isEmpty() &&
           (existingName(m_locale) || !ListingText::trimmedSpaces(m_name).isEmpty());
}

void ListingNewLanguageModel::createLanguage() {
    if (!canCreate()) return;
    // Copies, because the setters still work while the write runs; the write and closed() keep the
    // values from the start.
    const QString locale = m_locale;
    const QString name = ListingText::trimmedSpaces(m_name);
    // Set before the call, so canCreate() turns away a second one. Success leaves the phase at
    // creating.
    setPhase({Phase::Kind::creating, {}});
    ListingSheetCalls::Creation creation;
    creation.reason = QStringLiteral("a refused new language");
    creation.fallback = QStringLiteral("Couldn’t add the language.");
    creation.signal = QStringLiteral("Listing.languageAdded");
    creation.parameters = {{QStringLiteral("platform"), m_platform}, {QStringLiteral("locale"), locale}};
    creation.demo = m_app.isDemo.value_or(false);
    const QString versionID = m_versionID;
    ListingSheetCalls::create(
        this,
        [this, versionID, locale, name]() -> ListingSheetCalls::Work {
            const Create create = m_environment.prepareCreate(versionID);
            // Captures copies and not the model, so the worker never reads members that the main
            // thread may change or destroy.
            return [create, locale, name](const qsw::CancelToken& cancel) { create(locale, name, cancel); };
        },
        m_cancel, creation, m_environment.errorMessage, m_environment.usage,
        [this, locale] { Q_EMIT closed(locale); },
        [this](const QString& message) {
            setPhase({Phase::Kind::failed, message});
        });
}

}  // namespace orv
