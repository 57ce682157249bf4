/*
 * Decides whether a review can be translated for the user, requests the translation and keeps the
 * result by review id. sourceLanguage() is the gate: it combines the cached language detection,
 * the preferred languages and the translator's cached availability answer, and translate() does
 * nothing unless it names a language. Availability and translations both arrive through callbacks,
 * so callers read the current state and read it again on `changed`. A stored translation counts
 * only while the review's text is the one it was made from, and a generation counter separates
 * requests made before a reset() from later ones.
 */
#include "app/Models/Reviews/ReviewTranslations.h"

#include <unicode/uloc.h>

#include <QLocale>
#include <optional>

#include "Services/Insights/LanguageDetection.h"

namespace orv {

ReviewTranslations::ReviewTranslations(QStringList preferred, Translator* translator, QObject* parent)
    : QObject(parent), m_preferred(std::move(preferred)) {
    setTranslator(translator);
}

void ReviewTranslations::setTranslator(Translator* translator) {
    m_translator = translator;
    m_translatorGuard = dynamic_cast<QObject*>(translator);
    // The stored answers came from the previous translator and say nothing about the new one, so
    // each language is asked about again when next needed.
    m_availability.clear();
    Q_EMIT changed();
}

// Serves both as the input of language detection and as the key that tells whether a translation
// is still current. A title "Great" and a body "Works well" give "Great\nWorks well"; with one of
// them missing there is no newline.
QString ReviewTranslations::reviewText(const CustomerReview& review) {
    QStringList parts;
    if (review.title && !review.title->isEmpty()) parts << *review.title;
    if (review.body && !review.body->isEmpty()) parts << *review.body;
    return parts.join(QLatin1Char('\n'));
}

std::optional<QString> ReviewTranslations::detectedLanguage(const QString& text) {
    const auto found = m_detected.constFind(text);
    // The cached value is itself optional, so a text whose language could not be detected is
    // remembered too and not examined again.
    if (found != m_detected.cend()) return *found;
    const std::optional<QString> language = LanguageDetection::detectLanguage(text);
    m_detected.insert(text, language);
    return language;
}

// Unsupported without a translator, the stored answer once there is one, and none while the answer
// is pending. The caller must make sure that m_preferred is not empty, because first() needs an
// element; sourceLanguage() checks this beforehand.
std::optional<Translator::Availability> ReviewTranslations::availability(const QString& from) {
    if (!m_translator) return Translator::Availability::unsupported;
    const auto found = m_availability.constFind(from);
    if (found != m_availability.cend()) return *found;
    // The empty entry marks the question as asked, so further calls do not ask again. It has to go
    // in before the request: a translator that answers at once would otherwise have its answer
    // overwritten by it.
    m_availability.insert(from, std::nullopt);
    m_translator->availability(from, m_preferred.first(), this,
                               [this, from](Translator::Availability answer) {
                                   m_availability.insert(from, answer);
                                   Q_EMIT changed();
                               });
    return std::nullopt;
}

// Not const, because it fills both caches and may start an availability request. The first call
// for a new language can therefore return none, and a later one, after `changed`, the language.
std::optional<QString> ReviewTranslations::sourceLanguage(const CustomerReview& review) {
    const std::optional<QString> language = detectedLanguage(reviewText(review));
    if (!language || m_preferred.isEmpty()) return std::nullopt;
    // Any preferred language rules a translation out, not just the first. With "en" and "de"
    // preferred, a German review is left alone although translations go into English. The
    // translator is asked only after this check.
    for (const QString& preferred : m_preferred)
        if (LanguageDetection::isSameLanguage(preferred, *language)) return std::nullopt;
    const auto answer = availability(*language);
    if (!answer || *answer == Translator::Availability::unsupported) return std::nullopt;
    return language;
}

std::optional<ReviewTranslations::Translation> ReviewTranslations::translation(
    const CustomerReview& review) const {
    const auto found = m_translations.constFind(review.id);
    // An edited review no longer matches its stored text and is treated as untranslated. The old
    // entry stays in the hash until a new translation replaces it or reset() clears it.
    if (found == m_translations.cend() || found->sourceText != reviewText(review)) return std::nullopt;
    return *found;
}

std::pair<std::optional<QString>, std::optional<QString>> ReviewTranslations::displayed(
    const CustomerReview& review) const {
    // Title and body fall back separately, so a part that came back without a translation is shown
    // in the original beside the translated one.
    if (!m_showingOriginal.contains(review.id))
        if (const auto made = translation(review))
            return {made->title ? made->title : review.title, made->body ? made->body : review.body};
    return {review.title, review.body};
}

void ReviewTranslations::translate(const CustomerReview& review) {
    const std::optional<QString> source = sourceLanguage(review);
    if (!source || !m_translator || m_translating.contains(review.id)) return;
    QList<Translator::Request> requests;
    // The identifiers tie each response to its part of the review, so the order of the responses
    // does not matter.
    if (review.title && !review.title->isEmpty()) requests.append({*review.title, QStringLiteral("title")});
    if (review.body && !review.body->isEmpty()) requests.append({*review.body, QStringLiteral("body")});
    // Entered before `changed` and the request, so anything that reacts by calling translate()
    // again for this review returns early.
    m_translating.insert(review.id);
    Q_EMIT changed();
    const quint64 generation = m_generation;
    const QString id = review.id;
    // Taken at the time of the request. If the review is edited while the answer is under way, the
    // result is stored with the old text and is recognised as stale.
    const QString sourceText = reviewText(review);
    const QString from = *source;
    m_translator->translate(
        requests, from, m_preferred.first(), this,
        [this, generation, id, sourceText, from](std::optional<QList<Translator::Response>> responses) {
            // A reset in between (another app) cancels the request: its answer is dropped silently.
            if (generation != m_generation) return;
            // Must follow the generation check: after a reset the same id may belong to a newer
            // request, whose mark an old answer would otherwise remove.
            m_translating.remove(id);
            if (!responses) {
                Q_EMIT changed();
                Q_EMIT translationFailed(
                    QStringLiteral("The review couldn\u2019t be translated. Try again."));
                return;
            }
            Translation made{std::nullopt, std::nullopt, from, sourceText};
            for (const Translator::Response& response : *responses) {
                if (response.clientIdentifier == QLatin1String("title") && !made.title)
                    made.title = response.text;
                if (response.clientIdentifier == QLatin1String("body") && !made.body)
                    made.body = response.text;
            }
            m_translations.insert(id, made);
            // A new translation is shown at once, even if the user had switched this review to its
            // original before.
            m_showingOriginal.remove(id);
            Q_EMIT changed();
            const QString code = languageCode(from);
            Q_EMIT translated({{QStringLiteral("from"), code.isEmpty() ? QStringLiteral("unknown") : code}});
        });
}

void ReviewTranslations::showOriginal(const QString& reviewID) {
    if (m_showingOriginal.contains(reviewID)) return;
    m_showingOriginal.insert(reviewID);
    Q_EMIT changed();
}

void ReviewTranslations::showTranslation(const QString& reviewID) {
    if (m_showingOriginal.remove(reviewID)) Q_EMIT changed();
}

void ReviewTranslations::reset() {
    // Raised even when the early return follows, so that no answer requested earlier can pass the
    // check in translate(). The detection and availability caches are kept, as they depend on
    // texts and languages and not on the reviews being shown.
    ++m_generation;
    if (m_translations.isEmpty() && m_translating.isEmpty() && m_showingOriginal.isEmpty()) return;
    m_translations.clear();
    m_translating.clear();
    m_showingOriginal.clear();
    Q_EMIT changed();
}

QStringList ReviewTranslations::systemLanguages() {
    return readableLanguages(QLocale::system().uiLanguages());
}

// The shortened name is used only for the test; the entry is kept as it was given. "C.UTF-8"
// shortens to "C" and is dropped, and a list holding nothing else becomes "en", so the result is
// never empty.
QStringList ReviewTranslations::readableLanguages(const QStringList& uiLanguages) {
    QStringList languages;
    for (const QString& language : uiLanguages) {
        // "C.UTF-8", "POSIX@euro": the locale's name before its codeset and modifier.
        const QString name = language.section(u'.', 0, 0).section(u'@', 0, 0);
        if (name == QLatin1String("C") || name == QLatin1String("POSIX") || languageCode(name).isEmpty())
            continue;
        languages.append(language);
    }
    if (languages.isEmpty()) languages.append(QStringLiteral("en"));
    return languages;
}

QString ReviewTranslations::languageCode(const QString& language) {
    // Puts the identifier into ICU's underscore form: "zh-Hant" becomes "zh_Hant", from which ICU
    // takes "zh".
    const QByteArray id = language.toUtf8().replace('-', '_');
    char code[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(id.constData(), code, sizeof code, &status);
    return U_SUCCESS(status) ? QString::fromLatin1(code) : QString();
}

QString ReviewTranslations::languageName(const QString& language, const QString& inLocale) {
    const QString code = languageCode(language);
    if (code.isEmpty()) return LanguageDetection::minimalIdentifier(language);
    // Gives none when ICU fails, returns nothing, falls back to default data or merely echoes the
    // code, so the caller can try the next locale. A name that does not fit into the 128 units is
    // reported as an error and ends the same way.
    const auto nameIn = [&code](const QByteArray& display) -> std::optional<QString> {
        UChar name[128] = {};
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            uloc_getDisplayLanguage(code.toLatin1().constData(), display.constData(), name, 128, &status);
        // ICU answers with the code itself when it has no name (a warning, not an error).
        if (U_FAILURE(status) || length <= 0 || status == U_USING_DEFAULT_WARNING) return std::nullopt;
        const QString found = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
        if (found == code) return std::nullopt;
        return found;
    };
    // The POSIX locale (and any locale ICU has no data for) names no language: English names then,
    // so a button never reads "Translate to en".
    const QString display = inLocale.isEmpty() ? QLocale().name() : inLocale;
    // Tries the display locale first, then English, and ends with the bare code, so some label
    // results even for a language ICU cannot name.
    if (const auto name = nameIn(display.toUtf8())) return *name;
    return nameIn(QByteArrayLiteral("en_US")).value_or(code);
}

}  // namespace orv
