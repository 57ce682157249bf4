#pragma once
// What the fix sheet knows of translating changes into the listing's primary language: the
// translations made so far (by source language and text), each source language's availability,
// and the texts each change waits to have translated. Tables only grow while the object lives.
// A text detected to be in the target language needs no translation; a text too short to detect
// always does.
//
// Main thread; translatedChanged and availabilityChanged fire only on a real change.
#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/Models/Common/Translator.h"

namespace orv {

class ListingFixTranslations : public QObject {
    Q_OBJECT

public:
    struct Key {
        QString language;  // minimal identifier of the text's language
        QString text;      // untrimmed
        bool operator==(const Key&) const = default;
    };

    explicit ListingFixTranslations(const QString& target, QObject* parent = nullptr);

    const QString& target() const { return m_target; }
    const QHash<Key, QString>& translated() const { return m_translated; }
    const QMap<QString, Translator::Availability>& availability() const { return m_availability; }
    // Whether text in `locale`'s language is already in the target language.
    bool isTargetLanguage(const QString& locale) const;
    // The known availability of translating from `language` (any form of its identifier); none
    // before it was asked.
    std::optional<Translator::Availability> availabilityFrom(const QString& language) const;
    // Change id -> texts the sheet wants translated; written by the sheet.
    QMap<QString, QStringList> pending;

    // The texts in the target language joined by "\n…\n"; none while one is missing or when nothing
    // would change.
    std::optional<QString> translation(const QStringList& texts, const QString& from) const;
    QStringList untranslated(const QStringList& texts, const QString& from) const;
    // From memory when known; else asks the translator and remembers the answer.
    void checkAvailability(const QString& from, Translator& translator,
                           std::function<void(Translator::Availability)> done);
    // Translates the change's pending texts that still need it; a failed session leaves no trace.
    // `finished` runs once the session answered (or at once, queued, when nothing needed it), after
    // the translations are stored; not when this object is gone.
    void translate(const QString& changeID, const QString& from, Translator& translator,
                   std::function<void()> finished = {});

Q_SIGNALS:
    void translatedChanged();
    void availabilityChanged();

private:
    QStringList counting(const QStringList& texts) const;
    bool inTarget(const QString& text) const;
    // LanguageDetection::minimalIdentifier, remembered.
    QString identifier(const QString& language) const;

    QString m_target;
    QHash<Key, QString> m_translated;
    QMap<QString, Translator::Availability> m_availability;
    // What the sheet asks again for every change on each render, remembered: text -> whether it was
    // detected to be in the target language; locale -> whether it is the target language; language
    // -> its minimal identifier.
    mutable QHash<QString, bool> m_inTarget;
    mutable QHash<QString, bool> m_targetLocales;
    mutable QHash<QString, QString> m_identifiers;
};

size_t qHash(const ListingFixTranslations::Key& key, size_t seed = 0);

}  // namespace orv
