/*
 * Lets the user edit one existing account in a window-modal dialog, while an EditAccountModel
 * holds the values and does the work. Typing, chosen files and confirmed removals go to the model;
 * its changed signal runs refresh, which copies the model's state back into the widgets, so the
 * model stays the source of truth. Save only starts the model's save, and the sheet closes when
 * the model emits saved, with a question about analytics in between if the model asks for one.
 * Cancel and Escape share one path that does nothing during a save.
 */
#include "app/ViewControllers/Settings/EditAccountSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/Views/Accounts/KeyFileRow.h"
#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/LinkLabel.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SheetPresentation.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Settings/SettingsSections.h"
#include "utils/Dispatch.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr qreal editSheetSmallText = 11;

// A wrapping label exactly `width` wide and as tall as its text needs at that width, so a dialog that
// takes its layout's minimum size never cuts a line off.
void editFitWrapped(QLabel* label, int width) {
    // Word wrap has to be on before the height is measured, or the text would be measured
    // unwrapped. The height is fixed from the text of this moment, so a label whose text changes
    // must be fitted again, as refresh does for the error.
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
}

// The form's lines: a key row's controls, then its warning beneath.
constexpr int analyticsGridRow = 2;
// Each key row takes two grid lines: analytics 2 with its warning on 3, listing 4 with its warning
// on 5. The vendor number and its help therefore sit on 6 and 7, written as plain numbers in the
// constructor, and must move if these do.
constexpr int listingGridRow = 4;

}  // namespace

// ---- building ----

EditAccountSheet::EditAccountSheet(AccountSetupContext context, Account editing, Environment environment,
                                   QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_context(std::move(context)),
      m_environment(std::move(environment)),
      m_model(nullptr),
      m_nameField(new QLineEdit(this)),
      m_issuerField(new QLineEdit(this)),
      m_vendorField(new QLineEdit(this)),
      m_errorLabel(SetupSheetParts::label(QString(), ColorRole::systemRed, editSheetSmallText)),
      m_spinner(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this)),
      m_saveButton(new QPushButton(QStringLiteral("Save"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("EditAccountSheet"));
    setWindowTitle(QStringLiteral("Edit Account"));
    setWindowModality(Qt::WindowModal);
    // Closing through done() also deletes the sheet, and with it the model, which is its child.
    // Code that keeps a pointer to the sheet past that point needs one that notices the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    SheetPresentation::pressFocusedButtonOnReturn(*this);

    // Operations not given are the application's own.
    const AccountSetupContext& setup = m_context;
    // Filled in before buildRow and the link handlers are set up, which read these functions from
    // m_environment only when the user clicks.
    if (!m_environment.chooseFile) m_environment.chooseFile = SetupSheetParts::chooseKeyFile;
    if (!m_environment.openURL) m_environment.openURL = [setup](const QUrl& url) { setup.open(url); };
    // A reference, so the defaults below land in m_environment itself. Each one is set only where
    // the caller gave none, which lets a caller replace a single operation and keep the rest.
    EditAccountModel::Operations& operations = m_environment.operations;
    if (!operations.refreshAll) {
        // The pointer is copied out and tested at the time of the call, so a context without an
        // agent makes the refresh do nothing.
        AgentClient* agent = setup.agent;
        operations.refreshAll = [agent] {
            if (agent) agent->refreshAll();
        };
    }
    if (!operations.clearSetupCard) {
        ErrorInsightsStore* cards = setup.errorCards;
        operations.clearSetupCard = [cards] {
            if (cards)
                cards->clear(Insight::Kind::errorAccountSetup, std::nullopt, QDateTime::currentDateTimeUtc());
        };
    }
    if (!operations.send)
        operations.send = [setup](const QString& signal, const QMap<QString, QString>& parameters) {
            setup.send(signal, parameters);
        };
    // Created here and not in the initialiser list because it takes the completed operations.
    // Everything below that reads from m_model or connects to it, buildRow included, has to come
    // after this line.
    m_model = new EditAccountModel(setup.store, setup.keychain, std::move(editing), operations, this);

    m_analyticsCaption = qsw::plainLabel(m_model->rowLabel(Job::analytics), this);
    m_listingCaption = qsw::plainLabel(m_model->rowLabel(Job::listing), this);
    m_analyticsRow = buildRow(Job::analytics);
    m_listingRow = buildRow(Job::listing);

    m_nameField->setPlaceholderText(QStringLiteral("e.g. Acme App Co"));
    m_nameField->setAccessibleName(QStringLiteral("Account name"));
    m_nameField->setMinimumWidth(340);
    m_issuerField->setPlaceholderText(QStringLiteral("e.g. 8d1b0e7f-3a5c-4f29-b6d4-c9e2a7f1053b"));
    m_issuerField->setAccessibleName(QStringLiteral("Issuer ID"));
    m_vendorField->setPlaceholderText(QStringLiteral("Optional"));
    m_vendorField->setAccessibleName(QStringLiteral("Vendor number"));
    m_vendorField->setFixedWidth(110);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    // Never smaller than the layout asks (nothing is cut off), and 560 wide at least.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // The fixed 520 spacer and the 20 margin on either side add up to the 560.
    column->addSpacerItem(new QSpacerItem(520, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(10);
    const auto caption = [this](const QString& text, QWidget* buddy) {
        auto* label = qsw::plainLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    const Qt::Alignment leftCell = Qt::AlignRight | Qt::AlignVCenter;
    m_grid->addWidget(caption(QStringLiteral("Account name:"), m_nameField), 0, 0, leftCell);
    m_grid->addWidget(m_nameField, 0, 1);
    m_grid->addWidget(caption(QStringLiteral("Issuer ID:"), m_issuerField), 1, 0, leftCell);
    m_grid->addWidget(m_issuerField, 1, 1);
    for (const auto& [job, gridRow] :
         {std::pair{Job::analytics, analyticsGridRow}, std::pair{Job::listing, listingGridRow}}) {
        rowLabel(job)->setBuddy(row(job)->keyIDField());
        m_grid->addWidget(rowLabel(job), gridRow, 0, leftCell);
        m_grid->addWidget(row(job), gridRow, 1);
        m_grid->addWidget(row(job)->warningView(), gridRow + 1, 1, Qt::AlignTop | Qt::AlignLeft);
    }
    m_grid->addWidget(caption(QStringLiteral("Vendor number:"), m_vendorField), 6, 0, leftCell);
    m_grid->addWidget(m_vendorField, 6, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->addWidget(buildVendorHelp(), 7, 1, Qt::AlignTop | Qt::AlignLeft);
    m_grid->setColumnStretch(1, 1);
    column->addLayout(m_grid);

    column->addSpacing(12);
    // The label was made without a parent in the initialiser list, so it joins the sheet here. It
    // stays hidden until refresh finds an error text in the model.
    m_errorLabel->setParent(this);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setObjectName(QStringLiteral("editAccount.error"));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addSpacing(16);
    column->addWidget(SettingsSections::makeSeparator(this));
    column->addSpacing(16);
    column->addWidget(buildHelp());
    column->addSpacing(20);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_spinner->hide();
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    column->addLayout(buttons);
    // Push buttons in a dialog are auto-default unless told otherwise, and Cancel would then take
    // the default role from Save whenever it got the focus.
    m_cancelButton->setAutoDefault(false);
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &EditAccountSheet::cancel);
    // Save does not close anything itself: the model may refuse, fail or ask about analytics
    // first, and only its saved signal, connected below, ends the dialog as accepted.
    connect(m_saveButton, &QPushButton::clicked, m_model, &EditAccountModel::save);

    // Filled from the account; what the user types goes to the model as it is typed.
    m_nameField->setText(m_model->name());
    m_issuerField->setText(m_model->issuer());
    m_vendorField->setText(m_model->vendorNumber());
    // Connected after the three fields are filled, so the account's own values do not arrive at
    // the model as if they were edits.
    connect(m_nameField, &QLineEdit::textChanged, m_model, &EditAccountModel::setName);
    connect(m_issuerField, &QLineEdit::textChanged, m_model, &EditAccountModel::setIssuer);
    connect(m_vendorField, &QLineEdit::textChanged, m_model, &EditAccountModel::setVendorNumber);
    connect(m_model, &EditAccountModel::changed, this, &EditAccountSheet::refresh);
    connect(m_model, &EditAccountModel::noAnalyticsQuestionAsked, this,
            &EditAccountSheet::askAboutNoAnalytics);
    // The focus moves to the second key's ID only while the sheet is on screen; a row revealed
    // earlier leaves the focus alone.
    connect(m_model, &EditAccountModel::listingRowRevealed, this, [this] {
        if (isVisible()) m_listingRow->keyIDField()->setFocus();
    });
    connect(m_model, &EditAccountModel::saved, this, [this] { done(QDialog::Accepted); });

    // Reading order for Tab.
    QWidget* order[] = {m_nameField,
                        m_issuerField,
                        m_analyticsRow->keyIDField(),
                        m_analyticsRow->chooseButton(),
                        m_analyticsRow->removeButton(),
                        m_listingRow->keyIDField(),
                        m_listingRow->chooseButton(),
                        m_listingRow->removeButton(),
                        m_vendorField,
                        m_cancelButton,
                        m_saveButton};
    // Links each widget to the one before it, starting at index 1 because the first has no
    // predecessor. A control added to the sheet needs its place in the array, or Tab reaches it
    // out of reading order.
    for (size_t index = 1; index < std::size(order); ++index) setTabOrder(order[index - 1], order[index]);

    // First fill of the key rows, the buttons and the listing row's visibility. The sheet is not
    // visible yet, so no resizing happens here; present sizes it before opening.
    refresh();
}

EditAccountSheet::~EditAccountSheet() = default;

// Builds one key row and wires it to its job, which the lambdas capture so that both rows share
// the same model methods. A chosen file and an edited key ID go straight to the model, while a
// removal goes through confirmRemoval and reaches the model only after the user agrees.
KeyFileRow* EditAccountSheet::buildRow(Job job) {
    const bool analytics = job == Job::analytics;
    KeyFileRow::Options options;
    options.look = KeyFileRow::Look::form;
    options.keyIDName = analytics ? QStringLiteral("Analytics key ID") : QStringLiteral("Listing key ID");
    options.removeName =
        analytics ? QStringLiteral("Remove analytics key") : QStringLiteral("Remove listing key");
    auto* keyRow = new KeyFileRow(std::move(options), this);
    // The row asks for a file through m_environment, so a replaced chooseFile takes effect here as
    // well, with the sheet passed as the parent for the panel.
    keyRow->setFileChooser(
        [this](const QString& message) { return m_environment.chooseFile(this, message); });
    keyRow->setChooserMessage(QStringLiteral("Choose the App Store Connect API private key (.p8) file"));
    connect(keyRow, &KeyFileRow::fileChosen, m_model,
            [this, job](const QString& path) { m_model->loadKeyFile(job, path); });
    connect(keyRow, &KeyFileRow::keyIDEdited, m_model,
            [this, job](const QString& text) { m_model->setKeyID(job, text); });
    connect(keyRow, &KeyFileRow::removeRequested, this, [this, job] { confirmRemoval(job); });
    return keyRow;
}

QWidget* EditAccountSheet::buildHelp() {
    auto* help = new QWidget(this);
    QVBoxLayout* stack = SetupSheetParts::stack(help, 10);
    stack->addWidget(SetupSheetParts::label(QStringLiteral("Creating an App Store Connect API key"),
                                            ColorRole::label, bodySize, QFont::Bold, help));
    auto* steps = new QGridLayout;
    steps->setHorizontalSpacing(6);
    steps->setVerticalSpacing(6);
    const QStringList texts = {
        QStringLiteral("In App Store Connect, open Users and Access › Integrations › Team Keys."),
        QStringLiteral(
            "Click +, enter a name, and choose a role: Admin for one key that does everything, or Sales "
            "and Reports for analytics with a second Marketing key for the listing."),
        QStringLiteral(
            "Download the .p8 key file and keep it somewhere safe. Apple lets you download it only "
            "once."),
        QStringLiteral(
            "Copy the Issuer ID and Key ID from that page into the fields above, then choose the .p8 "
            "file you downloaded.")};
    // Index 0 gives the line "1." in column 0 with its text beside it in column 1. Both are
    // aligned to the top, so the number stays level with the first line of a text that wraps.
    for (int index = 0; index < texts.size(); ++index) {
        steps->addWidget(
            SetupSheetParts::label(QString::number(index + 1) + QLatin1Char('.'), ColorRole::secondaryLabel,
                                   editSheetSmallText, QFont::Normal, help),
            index, 0, Qt::AlignRight | Qt::AlignTop);
        RoleLabel* text =
            SetupSheetParts::wrapped(texts.at(index), ColorRole::secondaryLabel, editSheetSmallText);
        text->setParent(help);
        editFitWrapped(text, 450);
        steps->addWidget(text, index, 1, Qt::AlignTop);
    }
    // Column 2 holds nothing and takes up the spare width, which keeps the numbers and the 450
    // wide texts together on the left.
    steps->setColumnStretch(2, 1);
    stack->addLayout(steps);
    auto* link = new LinkLabel(QStringLiteral("Go to Team Keys in App Store Connect"),
                               EditAccountModel::teamKeysURL(), help);
    connect(link, &LinkLabel::linkActivated, this, [this](const QUrl& url) {
        if (m_environment.openURL) m_environment.openURL(url);
    });
    stack->addWidget(link);
    return help;
}

QWidget* EditAccountSheet::buildVendorHelp() {
    auto* help = new QWidget(this);
    QVBoxLayout* stack = SetupSheetParts::stack(help, 6);
    RoleLabel* text = SetupSheetParts::wrapped(
        QStringLiteral(
            "Lets Orvenna show downloads and sales right away. Find it in the top-left corner of Payments "
            "and Financial Reports. It’s all digits, and it’s not your team ID."),
        ColorRole::secondaryLabel, editSheetSmallText);
    text->setParent(help);
    // Narrower than the 450 of the steps below, since this text shares the grid's second column
    // and has the captions to its left.
    editFitWrapped(text, 380);
    stack->addWidget(text);
    auto* link =
        new LinkLabel(QStringLiteral("Go to Payments and Financial Reports"), paymentsReportsURL(), help);
    connect(link, &LinkLabel::linkActivated, this, [this](const QUrl& url) {
        if (m_environment.openURL) m_environment.openURL(url);
    });
    stack->addWidget(link);
    return help;
}

// Opens the sheet over the window that holds from, or without a parent when from is null, and
// returns at once because open() does not wait for an answer. The empty environment makes the
// constructor use the application's own operations. The returned sheet deletes itself when it
// closes, so the caller must not delete it or use the pointer afterwards.
EditAccountSheet* EditAccountSheet::present(const AccountSetupContext& context, const Account& account,
                                            QWidget* from) {
    auto* sheet = new EditAccountSheet(context, account, {}, from ? from->window() : nullptr);
    sheet->adjustSize();
    sheet->open();
    return sheet;
}

// ---- the model shown ----

QLineEdit* EditAccountSheet::keyIDField(Job job) const {
    return row(job)->keyIDField();
}

QPushButton* EditAccountSheet::chooseButton(Job job) const {
    return row(job)->chooseButton();
}

QToolButton* EditAccountSheet::removeButton(Job job) const {
    return row(job)->removeButton();
}

QLabel* EditAccountSheet::rowLabel(Job job) const {
    return job == Job::analytics ? m_analyticsCaption : m_listingCaption;
}

QString EditAccountSheet::noteText(Job job) const {
    return row(job)->noteText();
}

bool EditAccountSheet::isNoteShown(Job job) const {
    return row(job)->isNoteShown();
}

bool EditAccountSheet::isRowShown(Job job) const {
    // isHidden tells whether the row itself was hidden, so the answer is right even before the
    // sheet is on screen, when isVisible would be false for every row.
    return !row(job)->isHidden();
}

QMessageBox* EditAccountSheet::question() const {
    return m_question;
}

QString EditAccountSheet::errorText() const {
    return m_errorLabel->text();
}

// Shows or hides whatever widgets stand in the two columns of one grid line. A cell without an
// item, or with an item that is no widget, is skipped.
void EditAccountSheet::setGridRowShown(int gridRow, bool shown) {
    for (int column = 0; column < 2; ++column)
        if (QLayoutItem* item = m_grid->itemAtPosition(gridRow, column); item && item->widget())
            item->widget()->setVisible(shown);
}

// Copies the whole state of the model into the widgets and can be run at any time, as it compares
// before it changes fields, error text or sheet size.
void EditAccountSheet::refresh() {
    const EditAccountModel& model = *m_model;
    // Text is set only where it differs. While the user types, the model's value normally equals
    // the field's, and setting it again would throw the cursor to the end and drop the selection.
    const auto follow = [](QLineEdit* field, const QString& text) {
        if (field->text() != text) field->setText(text);
    };
    follow(m_nameField, model.name());
    follow(m_issuerField, model.issuer());
    follow(m_vendorField, model.vendorNumber());
    const bool saving = model.isSaving();
    // Collects what affects the sheet's height into one string, to be compared with that of the
    // last run. With both rows and no notes it is "both00"; a shown note on analytics alone gives
    // "both1", the note's text, then "0". Any difference leads to a resize at the end.
    QString layoutShown = model.showsBothRows() ? QStringLiteral("both") : QStringLiteral("one");
    for (const Job job : {Job::analytics, Job::listing}) {
        rowLabel(job)->setText(model.rowLabel(job));
        KeyFileRow::State state;
        state.chooseTitle = model.chooseTitle(job);
        state.keyID = model.keyID(job);
        state.removable = model.hasKey(job);
        state.testing = model.isTesting(job);
        state.note = model.missingNote(job);
        state.noteShown = model.isNoteShown(job);
        state.busy = saving;
        row(job)->showState(state);
        layoutShown += QLatin1Char(state.noteShown ? '1' : '0') + state.note;
    }
    setGridRowShown(listingGridRow, model.showsBothRows());
    m_saveButton->setEnabled(model.canSave());
    // Cancel is off during a save, matching the test in cancel() that also covers Escape.
    m_cancelButton->setEnabled(!saving);
    m_spinner->setVisible(saving);
    // The label has a fixed height, so a new text must be fitted again; 520 is the sheet's 560
    // less its margins. An unchanged text skips the measuring.
    if (m_errorLabel->text() != model.errorText()) {
        m_errorLabel->setText(model.errorText());
        editFitWrapped(m_errorLabel, 520);
    }
    m_errorLabel->setVisible(!model.errorText().isEmpty());
    // A notice or a row that comes or goes changes the sheet's height.
    if (layoutShown != m_layoutShown) {
        m_layoutShown = layoutShown;
        // The layout's minimum size can only push the sheet larger; adjustSize is what lets it
        // become smaller again when a row or a notice goes. Before the sheet is shown this is left
        // to present.
        if (isVisible()) adjustSize();
    }
}

// ---- the user's choices and questions ----

void EditAccountSheet::chooseKeyFile(Job job) {
    // Goes through the row, so the file comes back by the same fileChosen signal and loadKeyFile
    // call as after a click on its button.
    row(job)->chooseFile();
}

void EditAccountSheet::confirmRemoval(Job job) {
    // With no sheet on screen there is nobody to confirm, and the key is kept. This is the
    // opposite of askAboutNoAnalytics, which goes on, because a removal must not happen unasked.
    if (!isVisible()) return;
    const EditAccountModel::Question question = m_model->removalQuestion(job);
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = question.title;
    alert.informativeText = question.message;
    alert.buttons = {{QStringLiteral("Remove"), qsw::Alert::Button::Role::destructive},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    // Both indexes point at Cancel, the second entry in the list above, so neither Return nor
    // Escape removes a key. Reordering the buttons means changing these and the test for button 0.
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("RemoveKeyAlert");
    m_question = qsw::showAlert(alert, this, this, [this, job](int button) {
        if (button == 0) m_model->removeKey(job);
    });
}

void EditAccountSheet::askAboutNoAnalytics() {
    // A sheet nobody sees cannot be asked: the save goes on as if confirmed.
    if (!isVisible()) {
        // This slot runs inside the model's own signal, so the answer is handed to mainAsync and
        // not given from within that call. The model can be gone by the time it runs, together
        // with the sheet, hence the QPointer.
        QPointer<EditAccountModel> model(m_model);
        qsw::mainAsync(this, [model] {
            if (model) model->answerNoAnalytics(true);
        });
        return;
    }
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = QStringLiteral("This key can’t read analytics reports");
    alert.informativeText = QStringLiteral(
        "This account’s analytics won’t refresh. That needs a key with the Sales and Reports, Finance, or "
        "Admin role.");
    alert.buttons = {{QStringLiteral("Save Anyway"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    // Here the default is to go on: Return means Save Anyway, index 0, and Escape means Cancel,
    // index 1. The model gets an answer either way, true only for button 0, so its waiting save is
    // resolved.
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("NoAnalyticsAlert");
    m_question =
        qsw::showAlert(alert, this, this, [this](int button) { m_model->answerNoAnalytics(button == 0); });
}

void EditAccountSheet::cancel() {
    // A save in progress must reach its end with the sheet and its model still alive, since
    // closing would delete both.
    if (m_model->isSaving()) return;
    done(QDialog::Rejected);
}

// QDialog calls this for Escape and for a close request, so both obey the rule against closing
// during a save. cancel() ends with done() and not with QDialog's usual reject(), which would come
// back here without end.
void EditAccountSheet::reject() {
    cancel();
}

}  // namespace orv
