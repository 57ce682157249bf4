#pragma once
// The feedback form: a header, a body band and a bottom bar, 520 pixels wide, with no state of its
// own: everything it shows and edits lives in the FeedbackModel, and it follows the model's changes.
//
// Writing: Title, Details (130 pixels high, a placeholder while exactly empty), Name and Email side
// by side, a warning while the e-mail looks wrong, the attachment (or "A screenshot or file, if it
// helps") with "Choose File…", "Include log files" with its explanation, and the problem at the foot.
// Sending: the form and Cancel are disabled and the bar shows a spinner and "Sending…" or "Sending
// with logs…". Sent: "Thanks for the Feedback!" and a thank-you line, with only Done.
//
// Send and Done are the default buttons (Return), Cancel the Escape button (the window routes
// Escape to pressEscape()). Main thread.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orv {

class CircularSpinner;
class FeedbackModel;
class RoleLabel;
class SetupNote;
class SetupSheetHeader;
class SymbolView;

class FeedbackView : public QWidget {
    Q_OBJECT
public:
    static constexpr int formWidth = 520;

    explicit FeedbackView(FeedbackModel& model, QWidget* parent = nullptr);

    // What Escape does: Cancel while writing, Done once sent, nothing while sending.
    void pressEscape();

    // For the window and tests.
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* detailsEditor() const { return m_details; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* emailField() const { return m_email; }
    QCheckBox* includeLogsBox() const { return m_includeLogs; }
    QPushButton* chooseFileButton() const { return m_chooseFile; }
    QToolButton* removeAttachmentButton() const { return m_removeAttachment; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* doneButton() const { return m_done; }
    SetupSheetHeader* header() const { return m_header; }
    bool showsEmailWarning() const;
    // The problem note's text while shown, else empty.
    QString shownProblem() const;
    // The status beside the spinner while sending, else empty.
    QString sendingText() const;
    // "photo" or "doc" while an attachment is shown, else empty.
    QString attachmentSymbol() const;
    QString attachmentNameText() const;
    // The attachment's name as painted, shortened in its middle to the label's width.
    QString attachmentNameShown() const;

Q_SIGNALS:
    // "Choose File…": the owner asks for an attachment.
    void chooseFileRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildForm(QWidget* form);
    void sync();

    FeedbackModel& m_model;
    SetupSheetHeader* m_header = nullptr;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_thanks = nullptr;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    SetupNote* m_emailWarning = nullptr;
    QWidget* m_attachmentRow = nullptr;
    SymbolView* m_attachmentPhoto = nullptr;
    SymbolView* m_attachmentDoc = nullptr;
    QLabel* m_attachmentName = nullptr;
    RoleLabel* m_attachmentSize = nullptr;
    QToolButton* m_removeAttachment = nullptr;
    RoleLabel* m_noAttachment = nullptr;
    QPushButton* m_chooseFile = nullptr;
    QCheckBox* m_includeLogs = nullptr;
    SetupNote* m_problem = nullptr;
    CircularSpinner* m_spinner = nullptr;
    RoleLabel* m_sending = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_done = nullptr;
};

}  // namespace orv
