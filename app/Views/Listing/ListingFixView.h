#pragma once
// The sheet that reviews suggested listing changes before they are saved (from an insight card, the
// listing review, a chat answer or the edit sheet): a header, the phase's content (loading, failed,
// or the notices and one card per change (ListingFixCard) with a word diff, rewording, the count against the
// field's limit and the save state) and a footer with Back, Cancel or Done and "Apply Changes" or "Copy to
// Clipboard". Thin over ListingFixModel: every control calls one model operation.
//
// A change in another language than the listing's primary one also shows its texts translated into
// that language, through `translator`: at once where the translator can do so without asking
// (`installed`), else on the row's "Show in <language>" (`supported`); a row whose text changes
// after a run translates again 0.6 seconds after the last change.
//
// Main thread. Renders once per event-loop turn after the model changed. A change's card is made
// once while its change is shown and kept from render to render; a part of it (a side's text, its
// translation, the count and save state) is made again only when what that part shows changed, so
// an opening lays each card out once, and a click or typing in one card leaves the others as they
// are. Open wording editors stay while their card does, so typing keeps its cursor.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

#include "Model/Listing/ListingFix.h"
#include "app/Views/Listing/ListingFixCard.h"
#include "utils/CoalescedCall.h"

class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace orv {

class ListingFixModel;
class ListingFixTranslations;
class ListingSheetFooter;
class ListingSheetHeader;
class Translator;

class ListingFixView : public QWidget {
    Q_OBJECT

public:
    // A row's translation waits this long after its text last changed, once it was translated before.
    static constexpr int translationDelayMs = 600;

    // Without a translator no translation is offered. The translator outlives the view.
    ListingFixView(ListingFixModel& model, const QImage& icon, Translator* translator = nullptr,
                   QWidget* parent = nullptr);
    ~ListingFixView() override;

    // The status notice; parts joined with one space only between non-empty parts.
    static QString statusNotice(const ListingFixModel& model);

    void render();
    QPushButton* mainButton() const { return m_main; }
    QPushButton* closeButton() const { return m_close; }
    QWidget* body() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What a row of one change runs for its translation: keyed by its texts, restarted when they
    // change, dropped with the row. Also restarted when what is known of its language's availability
    // changes, so that the other rows of a language translate once one run made it `installed`.
    struct RowTask {
        QStringList texts;
        QPointer<ListingFixTranslations> translations;
        std::optional<int> availability;
        quint64 generation = 0;
    };
    struct TranslationRun {
        QString source;
        QString target;
    };

    struct ListPage;

    void renderList();
    ListingFixCard* makeCard(const ListingFix::Change& change);
    // `anySavable`: whether any change of the sheet can be saved (those that cannot are copy-only).
    void updateCard(ListingFixCard& card, const ListingFix::Change& change, bool anySavable);
    // What a card's frame is made for; a card whose frame no longer fits is made anew.
    QVariantList cardFrame(const ListingFix::Change& change) const;
    // The texts compared and translated of a change: its card's when the card shows its texts.
    ListingFixCard::Sides sidesOf(const ListingFix::Change& change) const;
    QPlainTextEdit* editor(const QString& changeID, const QString& text);
    // The language a change's texts are translated from; none when they are in the target's.
    std::optional<QString> sourceLanguage(const QString& locale) const;
    // What one side's translation line shows ("In <language>: …" under its texts, or on the proposed
    // side "Show in <language>"), empty for no line; the card makes the line from it.
    QVariantList translationState(const QString& changeID, const std::optional<QString>& from,
                                  const QStringList& texts, bool proposed) const;
    void watchTranslations();
    // Starts, keeps or drops each row's translation task for the changes shown.
    void syncRowTasks();
    void runRowTask(const QString& changeID, quint64 generation, bool afterWait);
    void startTranslationRun(const QString& changeID);
    void scheduleRender();

    ListingFixModel& m_model;
    ListingSheetHeader* m_header;
    QScrollArea* m_scroll;
    // While the sheet lists changes: its page (the scroll area's widget) and cards.
    std::unique_ptr<ListPage> m_list;
    ListingSheetFooter* m_footer;
    QWidget* m_saving;
    QPushButton* m_back;
    QPushButton* m_close;
    QPushButton* m_main;
    QSet<QString> m_editing;
    QHash<QString, QPointer<QPlainTextEdit>> m_editors;
    // Where the focus goes once the rows are built again: a change's row and the object name of the
    // control in it (Edit puts it in the editor, Done back on the button). Empty: where it was.
    std::optional<std::pair<QString, QString>> m_focusAfterRender;
    Translator* m_translator;
    QPointer<ListingFixTranslations> m_watchedTranslations;
    QHash<QString, RowTask> m_rowTasks;
    quint64 m_rowTaskGeneration = 0;
    // Change id -> the run its translation was started with; only grows.
    QHash<QString, TranslationRun> m_translationRuns;
    // Change id -> translation sessions of its row that have not answered yet.
    QHash<QString, int> m_translating;
    qsw::CoalescedCall m_renderCall{this, [this] { render(); }};
    bool m_closeScheduled = false;
    // The phase of the last render was applied.
    bool m_wasApplied = false;
};

}  // namespace orv
