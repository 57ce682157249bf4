/*
 * Lays out the feedback sheet: a header, a stack of two faces (the form and a thank-you line) and
 * a bar of buttons. Edits go from the widgets into FeedbackModel, and its changed signal runs
 * sync, which writes the model's state back into the widgets and picks the face, the visible
 * buttons and the default one. The constructor builds the widgets before it sets the tab order and
 * calls sync, since both reach into all parts of the sheet. Picking a file is left to whoever
 * handles chooseFileRequested.
 */
#include "app/Views/Feedback/FeedbackView.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Models/Common/ByteCountText.h"
#include "app/Models/Feedback/FeedbackModel.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/SetupSheetHeader.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

constexpr int kFeedbackPadding = 20;
constexpr int kDetailsHeight = 130;
constexpr int kRemoveSymbol = 14;

// A one-line label that cuts a long file name in its middle, so the extension stays visible.
class MiddleElidedLabel : public QLabel {
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {
        // Its size comes from QLabel, which would lay a file name that looks like markup out as rich text.
        setTextFormat(Qt::PlainText);
    }
    // Lets the row shrink the name to 40 pixels; QLabel's own minimum would be the full name and
    // could push the row past the fixed form width.
    QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }
    // Measures the uncut name and leaves 2 pixels to spare, so a label given its hint shows the
    // name whole.
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(text()) + 2, QLabel::sizeHint().height());
    }
    // The text as painted at the label's present width.
    QString shownText() const {
        return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(ColorRoles::color(ColorRole::label, this));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }
};

// The bottom bar: a line in the separator colour along its top edge.
class BarView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), ColorRoles::color(ColorRole::separator, this));
    }
};

// The colour is looked up when the function is called with an appearance, not fixed here.
DynamicColor sheetBody() {
    return [](Appearance appearance) { return ColorRoles::sheetBodyBackground(appearance); };
}

RoleLabel* fieldLabel(const QString& text, QWidget* parent) {
    return new RoleLabel(text, uiFont(12, QFont::DemiBold), ColorRoles::dynamic(ColorRole::secondaryLabel),
                         parent);
}

// A label above its control, 5 pixels apart.
QVBoxLayout* fieldGroup(const QString& label, QWidget* control, QWidget* parent) {
    // Has no parent yet: the caller must add it to another layout, which then owns it. The caption
    // belongs to the parent widget.
    auto* group = new QVBoxLayout;
    group->setSpacing(5);
    group->setContentsMargins(0, 0, 0, 0);
    RoleLabel* caption = fieldLabel(label, parent);
    // The buddy link tells accessibility tools which control the caption belongs to.
    caption->setBuddy(control);
    group->addWidget(caption);
    group->addWidget(control);
    return group;
}

QLineEdit* textField(const QString& placeholder, const QString& accessibleName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setFont(uiFont(13));
    return field;
}

}  // namespace

FeedbackView::FeedbackView(FeedbackModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFixedWidth(formWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new SetupSheetHeader(QStringLiteral("Send Feedback"),
                                    QStringLiteral("Report a problem or share an idea."), this);
    column->addWidget(m_header);

    auto* body = new TintedView(sheetBody(), std::nullopt, 0, this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(kFeedbackPadding, kFeedbackPadding, kFeedbackPadding, kFeedbackPadding);
    // Holds the form and the thank-you face; sync switches between them.
    m_faces = new QStackedWidget(body);
    bodyLayout->addWidget(m_faces);
    column->addWidget(body);

    m_form = new QWidget(m_faces);
    buildForm(m_form);
    m_faces->addWidget(m_form);

    m_thanks = new QWidget(m_faces);
    auto* thanks = new QHBoxLayout(m_thanks);
    thanks->setContentsMargins(0, 0, 0, 0);
    thanks->setSpacing(12);
    thanks->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 24,
                                     ColorRoles::dynamic(ColorRole::systemGreen), m_thanks),
                      0, Qt::AlignTop);
    auto* thankYou = new RoleLabel(QStringLiteral("Your input helps make Orvenna better. Thank you."),
                                   uiFont(13), ColorRoles::dynamic(ColorRole::label), m_thanks);
    thankYou->setWordWrap(true);
    thanks->addWidget(thankYou, 1, Qt::AlignTop);
    m_faces->addWidget(m_thanks);

    auto* bar = new BarView(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(kFeedbackPadding, 14, kFeedbackPadding, 14);
    barLayout->setSpacing(8);
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), bar);
    m_sending = new RoleLabel(QString(), uiFont(12), ColorRoles::dynamic(ColorRole::secondaryLabel), bar);
    barLayout->addWidget(m_spinner);
    barLayout->addWidget(m_sending);
    barLayout->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    m_send = new QPushButton(QStringLiteral("Send"), bar);
    m_done = new QPushButton(QStringLiteral("Done"), bar);
    for (QPushButton* button : {m_cancel, m_send, m_done}) {
        button->setAccessibleName(button->text());
        // Keeps a focused button from taking over as the dialog's default. The default is set
        // explicitly and sync moves it between Send and Done.
        button->setAutoDefault(false);
        barLayout->addWidget(button);
    }
    m_send->setDefault(true);
    column->addWidget(bar);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Runs before the close request, so the drafts are dealt with before a host reacts to it.
        m_model.saveDrafts();
        Q_EMIT m_model.closeRequested();
    });
    connect(m_send, &QPushButton::clicked, this, [this] { m_model.submit(); });
    // Closes without saveDrafts. This button is shown once the message has been sent.
    connect(m_done, &QPushButton::clicked, &m_model, &FeedbackModel::closeRequested);
    // Edits pass through here too: a setter that emits changed brings the new state straight back
    // to the widgets.
    connect(&m_model, &FeedbackModel::changed, this, &FeedbackView::sync);

    // Each call places its second widget right after the first, so the chain has to be built in
    // this order. Tab skips the widgets that are hidden or disabled at the time.
    setTabOrder(m_title, m_details);
    setTabOrder(m_details, m_name);
    setTabOrder(m_name, m_email);
    setTabOrder(m_email, m_chooseFile);
    setTabOrder(m_chooseFile, m_removeAttachment);
    setTabOrder(m_removeAttachment, m_includeLogs);
    setTabOrder(m_includeLogs, m_cancel);
    setTabOrder(m_cancel, m_send);
    setTabOrder(m_send, m_done);
    // Fills the fields from what the model already holds and sets the first visibility of each
    // note and button.
    sync();
}

// Creates the form's controls and connects them to the model. Texts and visibility that depend on
// the model are left to sync, so this must run before the first sync.
void FeedbackView::buildForm(QWidget* form) {
    auto* stack = new QVBoxLayout(form);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    m_title = textField(QStringLiteral("A summary of your message"), QStringLiteral("Title"), form);
    stack->addLayout(fieldGroup(QStringLiteral("Title"), m_title, form));

    // The editor on a rounded panel of the text background, stroked in the separator colour.
    auto* panel = new TintedView(ColorRoles::dynamic(ColorRole::textBackground),
                                 ColorRoles::dynamic(ColorRole::separator), 8, form);
    // The height is fixed on the panel, not the editor: with 6-pixel margins above and below, the
    // editor gets 130 - 12 = 118.
    panel->setFixedHeight(kDetailsHeight);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    m_details = new QPlainTextEdit(panel);
    m_details->setFrameShape(QFrame::NoFrame);
    // The viewport and the style sheet below both leave the background unpainted, so the panel's
    // rounded fill shows through instead of a square one.
    m_details->viewport()->setAutoFillBackground(false);
    m_details->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_details->setFont(uiFont(13));
    m_details->setPlaceholderText(QStringLiteral(
        "What happened, and what did you expect? If something went wrong, the steps to make it happen "
        "again help a lot."));
    // Otherwise Tab would type a tab character and keyboard users could not get from here to the
    // name field.
    m_details->setTabChangesFocus(true);
    m_details->setAccessibleName(QStringLiteral("Details"));
    panelLayout->addWidget(m_details);
    // Put together by hand instead of with fieldGroup, because the layout holds the panel while
    // the caption's buddy is the editor inside it.
    auto* detailsGroup = new QVBoxLayout;
    detailsGroup->setSpacing(5);
    RoleLabel* detailsLabel = fieldLabel(QStringLiteral("Details"), form);
    detailsLabel->setBuddy(m_details);
    detailsGroup->addWidget(detailsLabel);
    detailsGroup->addWidget(panel);
    stack->addLayout(detailsGroup);

    auto* people = new QHBoxLayout;
    people->setSpacing(12);
    m_name = textField(QStringLiteral("Your name"), QStringLiteral("Name (optional)"), form);
    m_email = textField(QStringLiteral("For a reply"), QStringLiteral("Email (optional)"), form);
    // Equal stretch factors share the width evenly between name and email.
    people->addLayout(fieldGroup(QStringLiteral("Name (optional)"), m_name, form), 1);
    people->addLayout(fieldGroup(QStringLiteral("Email (optional)"), m_email, form), 1);
    stack->addLayout(people);

    m_emailWarning = new SetupNote(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                                   QStringLiteral("That email address doesn’t look right."), 12, form);
    stack->addWidget(m_emailWarning);

    // The attachment: the file (symbol, name, size and a remove button) or a hint, then the chooser.
    auto* attachment = new QVBoxLayout;
    attachment->setSpacing(5);
    attachment->addWidget(fieldLabel(QStringLiteral("Attachment"), form));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const DynamicColor secondary = ColorRoles::dynamic(ColorRole::secondaryLabel);
    // Both symbols exist from the start; sync shows one of them when there is a file and neither
    // when there is none.
    m_attachmentPhoto = new SymbolView(QStringLiteral("photo"), 14, secondary, form);
    m_attachmentDoc = new SymbolView(QStringLiteral("doc"), 14, secondary, form);
    m_attachmentName = new MiddleElidedLabel(form);
    m_attachmentName->setFont(uiFont(12));
    m_attachmentSize = new RoleLabel(QString(), uiFont(12), secondary, form);
    m_removeAttachment = new QToolButton(form);
    m_removeAttachment->setAutoRaise(true);
    m_removeAttachment->setAccessibleName(QStringLiteral("Remove attachment"));
    m_removeAttachment->setToolTip(QStringLiteral("Remove attachment"));
    // A tool button takes focus from Tab alone by default; this adds focus on click.
    m_removeAttachment->setFocusPolicy(Qt::StrongFocus);
    m_noAttachment =
        new RoleLabel(QStringLiteral("A screenshot or file, if it helps"), uiFont(12), secondary, form);
    m_chooseFile = new QPushButton(QStringLiteral("Choose File…"), form);
    m_chooseFile->setAccessibleName(QStringLiteral("Choose File…"));
    m_chooseFile->setFont(uiFont(11));
    m_chooseFile->setAutoDefault(false);
    row->addWidget(m_attachmentPhoto);
    row->addWidget(m_attachmentDoc);
    // With a file attached, the name takes the row's spare width. When it is hidden, the empty
    // stretch further on takes it instead.
    row->addWidget(m_attachmentName, 1);
    row->addWidget(m_attachmentSize);
    row->addWidget(m_removeAttachment);
    row->addWidget(m_noAttachment);
    row->addStretch(0);
    row->addSpacing(8);
    row->addWidget(m_chooseFile);
    attachment->addLayout(row);
    stack->addLayout(attachment);

    auto* logs = new QVBoxLayout;
    logs->setSpacing(4);
    m_includeLogs = new QCheckBox(QStringLiteral("Include log files"), form);
    m_includeLogs->setAccessibleName(QStringLiteral("Include log files"));
    m_includeLogs->setFont(uiFont(13));
    logs->addWidget(m_includeLogs);
    auto* explanation = new RoleLabel(
        QStringLiteral("Logs help track down problems. They may include your apps’ names and other "
                       "public details, but never sales or financial data."),
        uiFont(11), secondary, form);
    explanation->setWordWrap(true);
    explanation->setContentsMargins(20, 0, 0, 0);
    logs->addWidget(explanation);
    stack->addLayout(logs);

    // Starts without text; sync fills it and shows it when the model has a problem to report.
    m_problem = new SetupNote(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                              QString(), 12, form);
    stack->addWidget(m_problem);

    // textEdited fires for typing but not for setText, so sync can write to the line fields
    // without sending the text back to the model.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setSummary(text); });
    // This signal also fires when sync calls setPlainText. The text is then the one the model
    // already holds, and the comparison in sync stops a further round.
    connect(m_details, &QPlainTextEdit::textChanged, this,
            [this] { m_model.setDetails(m_details->toPlainText()); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setName(text); });
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setEmail(text); });
    // toggled also fires on setChecked, so here too sync compares before it writes.
    connect(m_includeLogs, &QCheckBox::toggled, this, [this](bool on) { m_model.setIncludeLogs(on); });
    connect(m_removeAttachment, &QToolButton::clicked, this, [this] { m_model.setAttachment(std::nullopt); });
    connect(m_chooseFile, &QPushButton::clicked, this, &FeedbackView::chooseFileRequested);
}

// Brings the whole sheet in line with the model. It can run at any time and any number of times,
// because it derives everything from the model's present state and not from the previous face.
void FeedbackView::sync() {
    const bool sent = m_model.didSend();
    const bool sending = m_model.isSending();
    m_header->setTitle(
        sent ? QStringLiteral("Thanks for the Feedback!") : QStringLiteral("Send Feedback"),
        sent ? std::nullopt : std::optional(QStringLiteral("Report a problem or share an idea.")));
    m_faces->setCurrentWidget(sent ? m_thanks : m_form);
    // The stack takes the height of the face it shows.
    m_form->setSizePolicy(QSizePolicy::Preferred, sent ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    // The stack counts a page with an Ignored height as 0 pixels high. Without this swap the form
    // would keep its height reserved behind the thank-you line.
    m_thanks->setSizePolicy(QSizePolicy::Preferred, sent ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Locks the fields while a message is on its way, so it cannot be edited halfway.
    m_form->setEnabled(!sending);

    // Written only on a difference, since setText moves the cursor to the end. After a letter
    // typed mid-word the model holds the same text, so nothing is written and the cursor stays
    // put.
    if (m_title->text() != m_model.summary()) m_title->setText(m_model.summary());
    // A needless setPlainText would also throw away the editor's undo history.
    if (m_details->toPlainText() != m_model.details()) m_details->setPlainText(m_model.details());
    if (m_name->text() != m_model.name()) m_name->setText(m_model.name());
    if (m_email->text() != m_model.email()) m_email->setText(m_model.email());
    if (m_includeLogs->isChecked() != m_model.includeLogs()) m_includeLogs->setChecked(m_model.includeLogs());
    m_emailWarning->setVisible(m_model.emailLooksInvalid());

    const auto& attachment = m_model.attachment();
    // Judged by the file name's extension alone, not by the data: shot.png counts as a photo,
    // report.pdf as a document.
    const bool isPhoto =
        attachment && QStringList{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                  QStringLiteral("gif"), QStringLiteral("heic"), QStringLiteral("webp")}
                          .contains(FeedbackAttachment::extension(attachment->filename));
    m_attachmentPhoto->setVisible(attachment && isPhoto);
    m_attachmentDoc->setVisible(attachment && !isPhoto);
    m_attachmentName->setVisible(attachment.has_value());
    m_attachmentSize->setVisible(attachment.has_value());
    m_removeAttachment->setVisible(attachment.has_value());
    m_noAttachment->setVisible(!attachment);
    // Without a file the labels keep their old texts and are merely hidden, which is why the
    // getters below check isHidden first.
    if (attachment) {
        m_attachmentName->setText(attachment->filename);
        m_attachmentName->setAccessibleName(attachment->filename);
        m_attachmentSize->setText(
            ByteCountText::format(quint64(attachment->data.size()), ByteCountText::Style::file));
    }
    m_removeAttachment->setIcon(SymbolIcons::tintedIcon(QStringLiteral("xmark.circle.fill"), kRemoveSymbol,
                                                        ColorRole::secondaryLabel, this));

    m_problem->setVisible(m_model.problem().has_value());
    m_problem->setText(m_model.problem().value_or(QString()));

    m_spinner->setVisible(sending);
    m_sending->setVisible(sending);
    // Set even when nothing is being sent; sendingText returns an empty string while the label is
    // hidden.
    m_sending->setText(m_model.includeLogs() ? QStringLiteral("Sending with logs…")
                                             : QStringLiteral("Sending…"));
    m_cancel->setVisible(!sent);
    m_cancel->setEnabled(!sending);
    m_send->setVisible(!sent);
    // The model decides alone whether Send is enabled, so new conditions belong in canSend.
    m_send->setEnabled(m_model.canSend());
    m_done->setVisible(sent);
    // Moves the default along with the visible button, so Enter does not stay tied to the hidden
    // Send.
    m_send->setDefault(!sent);
    m_done->setDefault(sent);
}

void FeedbackView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The remove button's symbol is tinted for the appearance.
    if (event->type() == QEvent::PaletteChange) sync();
}

// Clicks the button that is showing, so Escape takes the same path as the mouse, including saving
// the drafts on Cancel. While a message is being sent it does nothing.
void FeedbackView::pressEscape() {
    if (m_model.isSending()) return;
    if (m_model.didSend())
        m_done->click();
    else
        m_cancel->click();
}

// isHidden reads the widget's own flag, whereas isVisible would also be false whenever the sheet
// itself is not on screen. The getters below rely on the same thing.
bool FeedbackView::showsEmailWarning() const {
    return !m_emailWarning->isHidden();
}

QString FeedbackView::shownProblem() const {
    return m_problem->isHidden() ? QString() : m_problem->text();
}

QString FeedbackView::sendingText() const {
    return m_sending->isHidden() ? QString() : m_sending->text();
}

// Gives the name of the symbol shown beside the file, or an empty string without an attachment.
QString FeedbackView::attachmentSymbol() const {
    if (!m_attachmentPhoto->isHidden()) return QStringLiteral("photo");
    if (!m_attachmentDoc->isHidden()) return QStringLiteral("doc");
    return {};
}

// The full file name, however much of it fits; attachmentNameShown gives the cut version.
QString FeedbackView::attachmentNameText() const {
    return m_attachmentName->isHidden() ? QString() : m_attachmentName->text();
}

// The cast holds because buildForm creates this label as a MiddleElidedLabel; giving it another
// type there would make this call undefined. The result depends on the label's present width.
QString FeedbackView::attachmentNameShown() const {
    return m_attachmentName->isHidden() ? QString()
                                        : static_cast<MiddleElidedLabel*>(m_attachmentName)->shownText();
}

}  // namespace orv
