#pragma once
// The sheet that reviews suggested listing changes before they are saved (from an insight card, the
// listing review, a chat answer or the edit sheet): a header, the phase's content (loading, failed,
// or the notices and one card per change with a word diff, rewording, the count against the field's
// limit and the save state) and a footer with Back, Cancel or Done and "Apply Changes" or "Copy to
// Clipboard". Thin over ListingFixModel: every control calls one model operation.
//
// Main thread. Re-renders once per event-loop turn after the model changed; open wording editors
// survive re-renders so typing keeps its cursor.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "utils/CoalescedCall.h"

class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace orv {

class ListingFixModel;
class ListingSheetFooter;
class ListingSheetHeader;

class ListingFixView : public QWidget {
    Q_OBJECT

public:
    ListingFixView(ListingFixModel& model, const QImage& icon, QWidget* parent = nullptr);
    ~ListingFixView() override;

    // Characters as a person counts them, then " of ", the limit and " characters".
    static QString countText(const QString& text, int limit);
    // The status notice; parts joined with one space only between non-empty parts.
    static QString statusNotice(const ListingFixModel& model);

    void render();
    QPushButton* mainButton() const { return m_main; }
    QPushButton* closeButton() const { return m_close; }
    QWidget* body() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* changeCard(int index);
    QPlainTextEdit* editor(const QString& changeID, const QString& text);
    void scheduleRender();

    ListingFixModel& m_model;
    ListingSheetHeader* m_header;
    QScrollArea* m_scroll;
    ListingSheetFooter* m_footer;
    QWidget* m_saving;
    QPushButton* m_back;
    QPushButton* m_close;
    QPushButton* m_main;
    QSet<QString> m_editing;
    QHash<QString, QPointer<QPlainTextEdit>> m_editors;
    qsw::CoalescedCall m_renderCall{this, [this] { render(); }};
    bool m_closeScheduled = false;
};

}  // namespace orv
