/*
 * Keeps translations of change texts into one target language. translate() and checkAvailability()
 * ask the Translator and store its answers; untranslated(), translation() and availabilityFrom()
 * read what is stored without asking. Source languages are keyed by their minimal identifier, so
 * spellings that reduce to the same one share entries. Signals tell when stored translations or
 * statuses change.
 */
#include "app/Models/Listing/ListingFixTranslations.h"

#include "Model/Insights/ListingText.h"
#include "Services/Insights/LanguageDetection.h"

namespace orv {

size_t qHash(const ListingFixTranslations::Key& key, size_t seed) {
    return qHashMulti(seed, key.language, key.text);
}

ListingFixTranslations::ListingFixTranslations(const QString& target, QObject* parent)
    : QObject(parent), m_target(target) {}

QStringList ListingFixTranslations::counting(const QStringList& texts) const {
    QStringList out;
    for (const QString& text : texts)
        if (!ListingText::isBlank(text)) out.append(text);
    return out;
}

// The result is kept because untranslated() and translation() ask about the same texts again. An
// undetected language counts as not in the target, so such a text is offered for translation.
// Though const, the method writes to the cache, so calls from several threads would need a lock.
bool ListingFixTranslations::inTarget(const QString& text) const {
    if (const auto known = m_inTarget.constFind(text); known != m_inTarget.cend()) return *known;
    const auto language = LanguageDetection::detectLanguage(text);
    const bool in = language && LanguageDetection::isSameLanguage(*language, m_target);
    m_inTarget.insert(text, in);
    return in;
}

QStringList ListingFixTranslations::untranslated(const QStringList& texts, const QString& from) const {
    const QString language = identifier(from);
    QStringList out;
    for (const QString& text : counting(texts))
        if (!inTarget(text) && !m_translated.contains({language, text})) out.append(text);
    return out;
}

std::optional<QString> ListingFixTranslations::translation(const QStringList& texts,
                                                           const QString& from) const {
    const QStringList source = counting(texts);
    if (source.isEmpty()) return std::nullopt;
    const QString language = identifier(from);
    QStringList out;
    for (const QString& text : source) {
        if (inTarget(text)) {
            out.append(text);
            continue;
        }
        const auto found = m_translated.constFind({language, text});
        // One text without a translation yields none for the whole, so no half-translated text
        // comes out.
        if (found == m_translated.cend()) return std::nullopt;
        out.append(*found);
    }
    // If each text came out as it went in, there is no translation to show beside the original.
    if (out == source) return std::nullopt;
    return out.join(QStringLiteral("\n…\n"));
}

void ListingFixTranslations::checkAvailability(const QString& from, Translator& translator,
                                               std::function<void(Translator::Availability)> done) {
    const QString key = identifier(from);
    const auto known = m_availability.constFind(key);
    if (known != m_availability.cend()) {
        const Translator::Availability status = *known;
        // Queued, so `done` runs after this call has returned, even though the answer is known.
        // With `this` as context, the call is dropped if the object is gone by then.
        QMetaObject::invokeMethod(
            this, [done, status] { done(status); }, Qt::QueuedConnection);
        return;
    }
    translator.availability(from, m_target, this, [this, key, done](Translator::Availability status) {
        // contains() goes first, since operator[] on a missing key would insert a default entry.
        if (!m_availability.contains(key) || m_availability[key] != status) {
            m_availability.insert(key, status);
            Q_EMIT availabilityChanged();
        }
        done(status);
    });
}

void ListingFixTranslations::translate(const QString& changeID, const QString& from, Translator& translator,
                                       std::function<void()> finished) {
    const QStringList texts = untranslated(pending.value(changeID), from);
    if (texts.isEmpty()) {
        if (finished) QMetaObject::invokeMethod(this, finished, Qt::QueuedConnection);
        return;
    }
    QList<Translator::Request> requests;
    // The index serves as the identifier, so answers may come in any order or in part: "1" stands
    // for texts[1].
    for (qsizetype i = 0; i < texts.size(); ++i) requests.append({texts[i], QString::number(i)});
    const QString language = identifier(from);
    translator.translate(
        requests, from, m_target, this,
        [this, texts, language, finished](std::optional<QList<Translator::Response>> responses) {
            // A run without an answer leaves the caches as they are, but `finished` still runs, so
            // the caller isn't left waiting.
            if (!responses) {
                if (finished) finished();
                return;
            }
            bool changed = false;
            for (const Translator::Response& response : *responses) {
                bool ok = false;
                const int at = response.clientIdentifier.toInt(&ok);
                if (!ok || at < 0 || at >= texts.size()) continue;
                // Uses the texts and language captured at the start, as `pending` may have changed
                // while the request ran.
                const Key key{language, texts[at]};
                // value() gives an empty string for a missing key, so contains() is needed to tell
                // that from a stored empty translation.
                if (m_translated.value(key) == response.text && m_translated.contains(key)) continue;
                m_translated.insert(key, response.text);
                changed = true;
            }
            if (changed) Q_EMIT translatedChanged();
            // An answer, even an empty list, is taken as proof that the language can be
            // translated, so it overrules a status stored earlier.
            if (m_availability.value(language, Translator::Availability::unsupported) !=
                    Translator::Availability::installed ||
                !m_availability.contains(language)) {
                m_availability.insert(language, Translator::Availability::installed);
                Q_EMIT availabilityChanged();
            }
            if (finished) finished();
        });
}

bool ListingFixTranslations::isTargetLanguage(const QString& locale) const {
    if (const auto known = m_targetLocales.constFind(locale); known != m_targetLocales.cend()) return *known;
    const bool same = LanguageDetection::isSameLanguage(locale, m_target);
    m_targetLocales.insert(locale, same);
    return same;
}

QString ListingFixTranslations::identifier(const QString& language) const {
    if (const auto known = m_identifiers.constFind(language); known != m_identifiers.cend()) return *known;
    return *m_identifiers.insert(language, LanguageDetection::minimalIdentifier(language));
}

// None means that no status has been stored yet, which differs from a stored `unsupported`.
std::optional<Translator::Availability> ListingFixTranslations::availabilityFrom(
    const QString& language) const {
    const auto known = m_availability.constFind(identifier(language));
    if (known == m_availability.cend()) return std::nullopt;
    return *known;
}

}  // namespace orv
