#pragma once
// Which customer reviews are written in a language the user does not read, their translations into
// the user's first preferred language (made on request through the Translator, kept for as long as
// the object lives), and per review whether the user chose to see the original. One instance belongs
// to the Reviews tab's model and is shared with its cards and every reply sheet it opens, so a
// translation made in one place shows in all.
//
// A translation is offered only while the Translator calls the pair (review language, first
// preferred language) supported or installed; the answer is asked once per pair and `changed` fires
// when it arrives. Languages are BCP 47 identifiers as LanguageDetection gives them.
//
// Main thread; `changed` fires after every change of the translations, the reviews being translated,
// the originals shown or an availability answer.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

#include "Model/Reviews/CustomerReview.h"
#include "app/Models/Common/Translator.h"

namespace orv {

class ReviewTranslations : public QObject {
    Q_OBJECT

public:
    struct Translation {
        std::optional<QString> title;
        std::optional<QString> body;
        QString source;
        // reviewText() of the review when it was translated; a mismatch makes the translation stale.
        QString sourceText;
        bool operator==(const Translation&) const = default;
    };

    // `preferred`: the user's languages in order (the application passes systemLanguages()).
    explicit ReviewTranslations(QStringList preferred, Translator* translator = nullptr,
                                QObject* parent = nullptr);

    const QStringList& preferred() const { return m_preferred; }
    Translator* translator() const { return m_translator; }
    void setTranslator(Translator* translator);

    // Title and body, each when not empty, joined by a newline.
    static QString reviewText(const CustomerReview& review);
    // The language a translation is offered from; none when no translation is offered.
    std::optional<QString> sourceLanguage(const CustomerReview& review);
    // The cached detection of `text` (detected once per distinct text).
    std::optional<QString> detectedLanguage(const QString& text);
    std::optional<Translation> translation(const CustomerReview& review) const;
    bool isTranslating(const QString& reviewID) const { return m_translating.contains(reviewID); }
    bool isShowingOriginal(const QString& reviewID) const { return m_showingOriginal.contains(reviewID); }
    // The title and body to show under the display rule (translation unless the original was asked for).
    std::pair<std::optional<QString>, std::optional<QString>> displayed(const CustomerReview& review) const;

    // One request per review at a time; the answer arrives later on the main thread.
    void translate(const CustomerReview& review);
    void showOriginal(const QString& reviewID);
    void showTranslation(const QString& reviewID);
    // Forgets translations, requests under way (their answers are dropped) and originals shown.
    void reset();

    // The name of a language's code in `inLocale` (default: the user's locale); its English name when
    // that locale has none (the POSIX locale names no language); the code when neither has a name;
    // the minimal identifier when the language has no code.
    static QString languageName(const QString& language, const QString& inLocale = {});
    // The user's languages as the desktop states them (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), in
    // order. The POSIX locale ("C", "POSIX", "C.UTF-8") names no language: its entries are left out,
    // and a list left empty is the system's own language, English.
    static QStringList systemLanguages();
    static QStringList readableLanguages(const QStringList& uiLanguages);
    // The language code ("zh" of "zh-Hant"); empty when there is none.
    static QString languageCode(const QString& language);

Q_SIGNALS:
    void changed();
    // A translation failed: the text to show.
    void translationFailed(const QString& message);
    // A translation arrived: the usage signal "Review.translated"'s parameters.
    void translated(const QMap<QString, QString>& parameters);

private:
    std::optional<Translator::Availability> availability(const QString& from);

    QStringList m_preferred;
    QPointer<QObject> m_translatorGuard;
    Translator* m_translator = nullptr;
    QHash<QString, Translation> m_translations;
    QSet<QString> m_translating;
    QSet<QString> m_showingOriginal;
    QHash<QString, std::optional<QString>> m_detected;
    QHash<QString, std::optional<Translator::Availability>> m_availability;  // by source language
    quint64 m_generation = 0;
};

}  // namespace orv
