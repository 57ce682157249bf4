#pragma once
// The reply sheet of one customer review (a SetupSheet 560 wide, at most 540 high): the review as a
// card (translated when the user translated it), the editor with its counter, the AI suggestion and
// translation controls with their notes, the failure and information notices, and the footer with
// "Delete Reply…", "Cancel" and "Send Reply" / "Update Reply" (Ctrl+Return). Everything follows the
// ReviewReplyModel; every control calls one of its operations. Escape cancels, except while sending
// or deleting. A suggestion or translation lands in the editor with the focus; Return on Cancel asks
// before the sheet closes on what the editor holds.
//
// Main thread. The sheet deletes itself when closed; the model's closeRequested closes it.
#include "app/Views/Common/SetupSheet.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orv {

class ReviewReplyModel;
class RoleLabel;

class ReviewReplyView : public SetupSheet {
    Q_OBJECT

public:
    static constexpr int preferredHeight = 540;

    ReviewReplyView(ReviewReplyModel* model, const QImage& icon, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* translateButton() const { return m_translate; }
    QPushButton* suggestButton() const { return m_suggest; }
    RoleLabel* counter() const { return m_counter; }
    QString failureText() const;
    QString noteText() const;
    // Escape and the close button: as Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void confirmDelete();
    // Return on Cancel: closes at once when nothing is written, else asks first.
    void confirmDiscard();
    void cancel();

    ReviewReplyModel* m_model;
    QPlainTextEdit* m_editor;
    RoleLabel* m_counter;
    QWidget* m_assistance;
    QPushButton* m_suggest;
    QPushButton* m_translate;
    QWidget* m_noteRow;
    QVBoxLayout* m_noteLayout;
    QWidget* m_failure;
    QLabel* m_failureText;
    QPushButton* m_delete;
    QWidget* m_progress;
    QLabel* m_progressText;
    QPushButton* m_cancel;
    QPushButton* m_send;
    QString m_noteState;
    // A suggestion or a translation was being made at the last refresh.
    bool m_wasWriting = false;
};

}  // namespace orv
