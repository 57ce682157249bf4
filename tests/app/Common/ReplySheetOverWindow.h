#pragma once
// The reply sheet of a long review in another language (French) over a window, for a demo app: what
// the main window's pictures and the text-fit walk show over the Listing tab beside the chat. It owns
// the translations the sheet reads, and the sheet goes with it.
//
// Main thread.
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "app/Views/Reviews/ReviewReplyView.h"
#include "support/TestSupport.h"

namespace orvtest {

class ReplySheetOverWindow {
public:
    // Presents the sheet over `window`; the review's body holds its one complaint `repeats` times.
    ReplySheetOverWindow(QWidget* window, int repeats) : m_translations({"en"}, &m_translator) {
        const orv::CustomerReview review =
            ReviewBuilder("r", 2)
                .title("Se ferme au démarrage")
                .body(QStringLiteral("Application très pratique, mais depuis la dernière mise à jour elle se "
                                     "ferme toute seule au démarrage. ")
                          .repeated(repeats)
                          .trimmed());
        m_translations.sourceLanguage(review);
        drainEvents();
        orv::TrackedApp app;
        app.id = QStringLiteral("demo-reply");
        app.name = QStringLiteral("Crumb & Timer");
        app.isDemo = true;
        auto* model = new orv::ReviewReplyModel(app, review, &m_translations, {}, true, {});
        m_sheet = new orv::ReviewReplyView(model, QImage());
        m_sheet->present(window, orv::ReviewReplyView::preferredHeight);
    }
    ~ReplySheetOverWindow() { delete m_sheet; }
    ReplySheetOverWindow(const ReplySheetOverWindow&) = delete;
    ReplySheetOverWindow& operator=(const ReplySheetOverWindow&) = delete;

    // Waits until the sheet is shown and its page has settled (no scroll bar where the page fits);
    // false when it never showed.
    bool settle() {
        if (!QTest::qWaitForWindowExposed(m_sheet)) return false;
        (void)waitUntil([&] { return m_sheet->pageScrollArea()->verticalScrollBar()->maximum() == 0; });
        return true;
    }
    orv::ReviewReplyView* sheet() const { return m_sheet; }

private:
    FakeTranslator m_translator;
    orv::ReviewTranslations m_translations;
    QPointer<orv::ReviewReplyView> m_sheet;
};

}  // namespace orvtest
