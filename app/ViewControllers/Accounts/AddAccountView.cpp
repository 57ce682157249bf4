/*
 * Builds a two-page sheet whose widgets hold no state of their own: clicks and edits go into an
 * AddAccountModel, the model emits changed, and refresh() copies its state back onto every widget.
 * The footer is made once in the constructor and lives as long as the sheet, while the page above
 * it is built anew on each switch, with the pointers into the old page dropped first. What the
 * user entered therefore survives a switch, because it sits in the model. Key files pass from a
 * KeyFileRow through loadKeyFile() into one of two slots, picked throughout by the flag `listing`
 * (true for the Marketing key). The model also decides when to close and when to ask about a
 * missing Marketing key; the sheet reacts to both.
 */
#include "app/ViewControllers/Accounts/AddAccountView.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Models/Accounts/ASCKeyFile.h"
#include "app/Models/Accounts/ActivationTool.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Views/Accounts/KeyFileRow.h"
#include "app/Views/Accounts/MakeKeySteps.h"
#include "app/Views/Accounts/SetupChoiceCard.h"
#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Accounts/SetupStep.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

using Method = AddAccountModel::Method;

constexpr int addAccountSheetHeight = 640;

// Used both for the card on the first page and for the heading of the setup page, so the two read
// the same.
QString title(Method method) {
    return method == Method::adminKey ? QStringLiteral("Use one Admin key")
                                      : QStringLiteral("Use two limited keys");
}

}  // namespace

// The footer widgets must exist before refresh() runs, because refresh() uses them without a null
// check, unlike the page widgets. The model is a child of the sheet and is destroyed with it.
AddAccountView::AddAccountView(AddAccountModel::Operations operations, Environment environment,
                               QWidget* parent)
    : SetupSheet(QStringLiteral("Add an App Store Connect Account"), std::nullopt, parent),
      m_model(new AddAccountModel(std::move(operations), this)),
      m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("addAccountSheet"));
    // Both functions get a default here so that later code can call them unchecked; calling an
    // empty std::function would throw.
    if (!m_environment.chooseFile) m_environment.chooseFile = SetupSheetParts::chooseKeyFile;
    if (!m_environment.openURL)
        m_environment.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    m_back = SetupSheetParts::button(QStringLiteral("Back"), QStringLiteral("addAccount.back"), 13, this);
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this);
    m_progress =
        SetupSheetParts::label(QStringLiteral("Checking with Apple…"), ColorRole::secondaryLabel, 12);
    m_cancel =
        SetupSheetParts::button(QStringLiteral("Cancel"), QStringLiteral("addAccount.cancel"), 13, this);
    m_continue =
        SetupSheetParts::button(QStringLiteral("Continue"), QStringLiteral("addAccount.continue"), 13, this);
    m_add =
        SetupSheetParts::button(QStringLiteral("Add Account"), QStringLiteral("addAccount.add"), 13, this);
    // The stretch splits the footer: Back and the progress on the left, the other buttons on the
    // right. Continue and Add Account can sit side by side because refresh() shows just one of
    // them at a time.
    footer()->addWidget(m_back);
    footer()->addWidget(m_spinner);
    // This label was made without a parent; adding it to the layout gives it one, and with it an
    // owner.
    footer()->addWidget(m_progress);
    footer()->addStretch(1);
    footer()->addWidget(m_cancel);
    footer()->addWidget(m_continue);
    footer()->addWidget(m_add);

    // Going back does not touch the model, so refresh() fills the issuer and the name in again
    // when the setup page is next built.
    connect(m_back, &QPushButton::clicked, this, [this] { showPage(Page::choose, true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model->cancel(); });
    connect(m_continue, &QPushButton::clicked, this, [this] { showPage(Page::setup, false); });
    // False means the user has not yet agreed to go on without a Marketing key;
    // askAboutListingKey() passes true after "Add Anyway".
    connect(m_add, &QPushButton::clicked, this, [this] { m_model->add(false); });
    connect(m_model, &AddAccountModel::changed, this, [this] { refresh(); });

    // The first page is set directly instead of through showPage(), which would also move the
    // keyboard focus. m_page already starts as choose, so refresh() shows the matching footer.
    setPage(buildChoosePage(), false, false);
    refresh();
}

AddAccountView::~AddAccountView() = default;

// Goes through the Cancel button so that Escape obeys the same enabled state: while an add runs,
// refresh() has disabled Cancel and this does nothing. The base reject() is not called, so the
// sheet is not closed here; closing is left to the handler of closeRequested.
void AddAccountView::reject() {
    if (m_cancel->isEnabled()) m_cancel->click();
}

// chooseFile is left empty here, so the constructor puts in its default file dialog. The context
// is captured by value because the lambda outlives this call, and with it possibly the caller's
// reference.
AddAccountView* AddAccountView::presentSheet(
    const AccountSetupContext& context, std::function<void(const Account&, const QList<ASCApp>&)> onAdded,
    QWidget* from) {
    Environment environment;
    environment.openURL = [context](const QUrl& url) { context.open(url); };
    auto* sheet = new AddAccountView(context.addAccountOperations(), std::move(environment),
                                     from ? from->window() : nullptr);
    // The presenter can be destroyed while the sheet is open; the QPointer then turns null, where
    // a plain pointer would dangle.
    QPointer<QWidget> presenter(from);
    connect(&sheet->model(), &AddAccountModel::closeRequested, sheet, [sheet, presenter] {
        if (presenter) sheet->dismiss();
    });
    // An empty callback is not connected, since invoking it on the signal would throw. With the
    // sheet as the context object the connection ends when the sheet is destroyed.
    if (onAdded) connect(&sheet->model(), &AddAccountModel::added, sheet, std::move(onAdded));
    sheet->present(from, addAccountSheetHeight);
    return sheet;
}

// With one Admin key there is a single slot, so `listing` plays no part. With limited keys, true
// asks for the Marketing role and false for Sales and Reports.
QString AddAccountView::openPanelMessage(Method method, bool listing) {
    if (method == Method::adminKey)
        return QStringLiteral("Choose an App Store Connect key file with the Admin role");
    return listing ? QStringLiteral("Choose an App Store Connect key file with the Marketing role")
                   : QStringLiteral("Choose an App Store Connect key file with the Sales and Reports role");
}

// Null on the setup page, because showPage() empties m_cards and only buildChoosePage() fills it.
SetupChoiceCard* AddAccountView::card(Method method) const {
    for (const auto& [cardMethod, card] : m_cards)
        if (cardMethod == method) return card;
    return nullptr;
}

// Null when the row is not on screen: both rows on the choose page, and the Marketing row when the
// method is the Admin key. The three row getters below follow the same rule.
QPushButton* AddAccountView::keyFileButton(bool listing) const {
    const KeyFileRow* row = keyRow(listing);
    return row ? row->chooseButton() : nullptr;
}

QLineEdit* AddAccountView::keyIDField(bool listing) const {
    const KeyFileRow* row = keyRow(listing);
    return row ? row->keyIDField() : nullptr;
}

QWidget* AddAccountView::keyIDRow(bool listing) const {
    const KeyFileRow* row = keyRow(listing);
    return row ? row->keyIDLine() : nullptr;
}

QToolButton* AddAccountView::removeListingButton() const {
    return m_listingRow ? m_listingRow->removeButton() : nullptr;
}

SetupNote* AddAccountView::problemNote(bool listing) const {
    const KeyFileRow* row = keyRow(listing);
    return row ? row->stepNote() : nullptr;
}

// Joins each step's number and text, as in "2. Choose the Admin key file:". The list is empty on
// the choose page.
QStringList AddAccountView::stepTexts() const {
    QStringList texts;
    if (!m_setupPage) return texts;
    for (const SetupStep* step : m_setupPage->findChildren<SetupStep*>()) {
        // The steps of the page itself, not those inside the make-a-key panels.
        if (qobject_cast<MakeKeySteps*>(step->parentWidget())) continue;
        texts.append(step->label() + QLatin1Char(' ') + step->text());
    }
    return texts;
}

// isVisibleTo() asks whether the widgets would show if the sheet did, so the answer does not
// depend on the sheet being on screen.
bool AddAccountView::isShowingProgress() const {
    return m_spinner->isVisibleTo(this) && m_progress->isVisibleTo(this);
}

// The page pointers are cleared before the new page is built, because the build functions set them
// again and clearing later would wipe the new values. Those the new page does not set stay null,
// which is how refresh() knows to skip them; a pointer kept from the old page could outlive its
// widget.
void AddAccountView::showPage(Page page, bool goingBack) {
    m_goingBack = goingBack;
    m_page = page;
    m_setupPage = nullptr;
    m_mainRow = nullptr;
    m_listingRow = nullptr;
    m_issuer = nullptr;
    m_name = nullptr;
    m_saveProblem = nullptr;
    m_cards.clear();
    setPage(page == Page::choose ? buildChoosePage() : buildSetupPage(), goingBack, true);
    refresh();
    // Focus goes to the main key's choose button on the setup page, and otherwise to the first
    // card, which is the Admin card whichever method is selected.
    if (page == Page::setup && keyFileButton(false))
        keyFileButton(false)->setFocus(Qt::OtherFocusReason);
    else if (!m_cards.isEmpty())
        m_cards.first().second->setFocus(Qt::OtherFocusReason);
}

QWidget* AddAccountView::buildChoosePage() {
    auto* page = new QWidget;
    QVBoxLayout* column = SetupSheetParts::stack(page, 16);
    auto* intro = SetupSheetParts::label(
        QStringLiteral(
            "Orvenna downloads your analytics from App Store Connect with an API key that you make."),
        ColorRole::label, 13);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* choice = new QWidget;
    QVBoxLayout* choices = SetupSheetParts::stack(choice, 8);
    choices->addWidget(SetupSheetParts::label(QStringLiteral("Choose which kind of key to use:"),
                                              ColorRole::label, 13, QFont::DemiBold));
    // A null badge becomes no badge at all, not an empty one.
    struct Row {
        Method method;
        const char* badge;
        const char* summary;
    };
    const Row rows[] = {
        {Method::adminKey, "Easiest",
         "Easiest route since a single key does everything. However, Admin is the most powerful role in App "
         "Store Connect, so some teams would rather not share one."},
        {Method::limitedKeys, nullptr,
         "A Sales and Reports key allows downloading analytics reports. A Marketing key allows reading and "
         "editing your App Store listing."},
    };
    for (const Row& row : rows) {
        auto* card = new SetupChoiceCard(
            title(row.method),
            row.badge ? std::optional<QString>(QString::fromUtf8(row.badge)) : std::nullopt,
            QString::fromUtf8(row.summary));
        card->setObjectName(row.method == Method::adminKey ? QStringLiteral("addAccount.adminCard")
                                                           : QStringLiteral("addAccount.limitedCard"));
        // Copied out of the row because the lambda runs long after the local `rows` array is gone;
        // a captured reference to it would dangle.
        const Method method = row.method;
        // The click only tells the model. The selected look comes from refresh(), which compares
        // each card's method with the model's, so two cards are never shown as selected.
        connect(card, &SetupChoiceCard::clicked, this, [this, method] { m_model->setMethod(method); });
        m_cards.append({method, card});
        choices->addWidget(card);
    }
    column->addWidget(choice);
    auto* footnote = SetupSheetParts::label(
        QStringLiteral(
            "Orvenna keeps your keys in your desktop’s keyring and uses them only to talk to Apple."),
        ColorRole::secondaryLabel, 12);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    return page;
}

QLineEdit* AddAccountView::makeField(const QString& placeholder, const QString& accessibleName) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setFont(uiFont(13));
    return field;
}

// Both slots share this code, and `listing` is captured by value in the handlers so that each row
// keeps writing to its own slot. The new row is stored in the matching member, where keyRow() and
// refresh() find it.
KeyFileRow* AddAccountView::buildKeyRow(bool listing) {
    KeyFileRow::Options options;
    options.look = KeyFileRow::Look::step;
    options.keyIDName = listing ? QStringLiteral("Marketing key ID") : QStringLiteral("Key ID");
    // Only the Marketing key is optional, so only it can be removed.
    if (listing) {
        options.removeName = QStringLiteral("Remove Marketing key");
        options.chooseNameSuffix = QStringLiteral(" (Marketing key)");
        options.removeObjectName = QStringLiteral("addAccount.removeListingKey");
    }
    options.chooseObjectName =
        listing ? QStringLiteral("addAccount.chooseListingKey") : QStringLiteral("addAccount.chooseMainKey");
    options.keyIDObjectName =
        listing ? QStringLiteral("addAccount.listingKeyID") : QStringLiteral("addAccount.mainKeyID");
    options.noteObjectName =
        listing ? QStringLiteral("addAccount.listingProblem") : QStringLiteral("addAccount.mainProblem");
    auto* row = new KeyFileRow(std::move(options));
    // The chooser is looked up in m_environment when the button is pressed, with the sheet as the
    // dialog's parent.
    row->setFileChooser([this](const QString& message) { return m_environment.chooseFile(this, message); });
    row->setChooserMessage(openPanelMessage(m_model->method(), listing));
    connect(row, &KeyFileRow::fileChosen, this,
            [this, listing](const QString& path) { loadKeyFile(path, listing); });
    connect(row, &KeyFileRow::keyIDEdited, this,
            [this, listing](const QString& text) { m_model->setKeyID(text, listing); });
    connect(row, &KeyFileRow::removeRequested, this, [this] { m_model->removeListingKey(); });
    (listing ? m_listingRow : m_mainRow) = row;
    return row;
}

// The method is read once, while building, so the page does not follow a later change of method.
// That works because the cards that change it are on the other page, and Continue builds this one
// afresh.
QWidget* AddAccountView::buildSetupPage() {
    const Method method = m_model->method();
    const auto keySteps = [this](const QString& role, const QString& keyName) {
        auto* made = new MakeKeySteps(role, keyName);
        connect(made, &MakeKeySteps::keysPageRequested, this,
                [this] { m_environment.openURL(ActivationTool::defaults().apiKeysPageURL); });
        return made;
    };
    auto* page = new QWidget;
    // stepTexts() and refreshTabOrder() search this widget's children, so everything that belongs
    // to the page has to end up beneath it.
    m_setupPage = page;
    QVBoxLayout* column = SetupSheetParts::stack(page, 16);
    column->addWidget(SetupSheetParts::label(title(method), ColorRole::label, 15, QFont::DemiBold));

    m_issuer =
        makeField(QStringLiteral("e.g. 8d1b0e7f-3a5c-4f29-b6d4-c9e2a7f1053b"), QStringLiteral("Issuer ID"));
    m_issuer->setObjectName(QStringLiteral("addAccount.issuer"));
    // textEdited fires for the user's edits only, not for setText(). refresh() can therefore write
    // the model's value into the field without it echoing back as a new edit; the name field
    // relies on the same.
    connect(m_issuer, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->setIssuer(text); });
    m_name = makeField(QStringLiteral("e.g. Acme App Co"), QStringLiteral("Account name"));
    m_name->setObjectName(QStringLiteral("addAccount.name"));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setName(text); });
    const QString issuerText = QStringLiteral(
        "Copy the Issuer ID from the top of the App Store Connect API keys page and paste it here:");
    const QString nameText = QStringLiteral("Name this account, like your company’s name:");

    auto* steps = new QWidget;
    // The issuer and name fields are made before the branch because both layouts use them, as
    // steps 3 and 4 here and as steps 5 and 6 below. The step numbers are plain text, so adding or
    // removing a step means renumbering those after it. This branch builds no Marketing row, and
    // m_listingRow stays null.
    if (method == Method::adminKey) {
        QVBoxLayout* list = SetupSheetParts::stack(steps, 10);
        list->addWidget(new SetupStep(QStringLiteral("1."), QStringLiteral("Get an Admin key."),
                                      keySteps(QStringLiteral("Admin"), QStringLiteral("Orvenna"))));
        list->addWidget(new SetupStep(QStringLiteral("2."), QStringLiteral("Choose the Admin key file:"),
                                      buildKeyRow(false)));
        list->addWidget(new SetupStep(QStringLiteral("3."), issuerText, m_issuer));
        list->addWidget(new SetupStep(QStringLiteral("4."), nameText, m_name));
        column->addWidget(steps);
    } else {
        QVBoxLayout* outer = SetupSheetParts::stack(steps, 16);
        auto* inner = new QWidget;
        QVBoxLayout* list = SetupSheetParts::stack(inner, 10);
        list->addWidget(new SetupStep(
            QStringLiteral("1."), QStringLiteral("Get a Sales and Reports key."),
            keySteps(QStringLiteral("Sales and Reports"), QStringLiteral("Orvenna Analytics"))));
        list->addWidget(new SetupStep(QStringLiteral("2."),
                                      QStringLiteral("Choose the Sales and Reports key file:"),
                                      buildKeyRow(false)));
        // This step is text only: it refers back to the panel in step 1 instead of repeating it
        // for the other role.
        list->addWidget(new SetupStep(
            QStringLiteral("3."), QStringLiteral("Get a Marketing key the same way, but choose the Marketing "
                                                 "role. Orvenna uses it to check and fix your App Store "
                                                 "listing.")));
        list->addWidget(new SetupStep(QStringLiteral("4."), QStringLiteral("Choose the Marketing key file:"),
                                      buildKeyRow(true)));
        list->addWidget(new SetupStep(QStringLiteral("5."), issuerText, m_issuer));
        list->addWidget(new SetupStep(QStringLiteral("6."), nameText, m_name));
        outer->addWidget(inner);
        outer->addWidget(
            new SetupNote(QStringLiteral("info.circle"), ColorRole::secondaryLabel,
                          QStringLiteral("Activating reports for your apps may still require an Admin "
                                         "key once. Orvenna checks after you choose your apps."),
                          12));
        column->addWidget(steps);
    }
    // The fields stretch to the step's width.
    m_issuer->setMinimumWidth(380);
    m_name->setMinimumWidth(380);
    // Starts without text; refresh() fills it and shows it only while the model has a save
    // problem.
    m_saveProblem = new SetupNote(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                                  QString(), 12);
    m_saveProblem->setObjectName(QStringLiteral("addAccount.saveProblem"));
    column->addWidget(m_saveProblem);
    return page;
}

// Does nothing when the slot has no row on the current page.
void AddAccountView::chooseKeyFile(bool listing) {
    if (KeyFileRow* row = keyRow(listing)) row->chooseFile();
}

// An unreadable file ends here with its problem noted on the same slot, and the model gets no key
// text. Otherwise only the last part of the path is passed on, so "keys/main.p8" arrives as
// "main.p8".
void AddAccountView::loadKeyFile(const QString& path, bool listing) {
    const ASCKeyFile::Read read = ASCKeyFile::read(path);
    if (!read.text) {
        m_model->setProblem(read.problem, listing);
        return;
    }
    m_model->loadKey(*read.text, QFileInfo(path).fileName(), listing);
}

// Brings the whole sheet in line with the model and can be run at any time, as often as wanted. It
// runs after every change the model reports and after every page switch, so a new piece of state
// needs its widget updated here and nowhere else.
void AddAccountView::refresh() {
    const AddAccountModel& model = *m_model;
    const bool adding = model.isAdding();
    const bool setup = m_page == Page::setup;
    m_back->setVisible(setup);
    // Back is disabled during an add so that the page cannot be swapped under it. Disabling Cancel
    // a few lines down also blocks Escape, through reject().
    m_back->setEnabled(!adding);
    m_spinner->setVisible(adding);
    m_progress->setVisible(adding);
    m_cancel->setEnabled(!adding);
    m_continue->setVisible(!setup);
    m_add->setVisible(setup);
    m_add->setEnabled(model.canAdd());
    // The default button has to move with the visible one, or Return would be tied to a button
    // that is hidden.
    m_continue->setDefault(!setup);
    m_add->setDefault(setup);
    for (const auto& [method, card] : m_cards) card->setSelected(method == model.method());

    // A complete state is built each time, so nothing from an earlier file lingers in the row. A
    // null row is skipped: both on the choose page, the Marketing one also with the Admin method.
    const auto updateRow = [&](KeyFileRow* row, bool listing) {
        if (!row) return;
        const auto& file = model.keyFile(listing);
        const auto problem = model.problem(listing);
        KeyFileRow::State state;
        state.chooseTitle = file ? QStringLiteral("Choose Another…") : QStringLiteral("Choose Key File…");
        if (file) state.fileName = file->fileName;
        // The key ID is asked for only when a file is loaded and its name gave no ID. With no
        // file, or with an ID taken from the name, the field is not requested.
        state.asksKeyID = file && !file->idFromName;
        state.keyID = model.keyID(listing);
        state.removable = file.has_value();
        state.note = problem.value_or(QString());
        state.noteShown = problem.has_value();
        state.busy = adding;
        row->setChooserMessage(openPanelMessage(model.method(), listing));
        row->showState(state);
    };
    updateRow(m_mainRow, false);
    updateRow(m_listingRow, true);
    if (m_issuer) {
        m_issuer->setEnabled(!adding);
        // Written only when the text differs, because setText() moves the cursor to the end.
        // Without the check, typing a letter in the middle of a name would throw the cursor to the
        // end after each keystroke that leads to a refresh.
        if (m_issuer->text() != model.issuer()) m_issuer->setText(model.issuer());
    }
    if (m_name) {
        m_name->setEnabled(!adding);
        if (m_name->text() != model.name()) m_name->setText(model.name());
    }
    if (m_saveProblem) {
        m_saveProblem->setVisible(model.saveProblem().has_value());
        m_saveProblem->setText(model.saveProblem().value_or(QString()));
    }
    // refresh() can run again while the question is open; the m_question check keeps a second box
    // from opening on top of it.
    if (model.isConfirmingNoListingKey() && !m_question) askAboutListingKey();
    refreshTabOrder();
}

// Links the controls into one chain: cards, then the page's own widgets in object tree order, then
// the footer. On the choose page that is 2 cards and 4 buttons, joined by 5 calls. Widgets created
// in another order than they appear would be tabbed through in that other order.
void AddAccountView::refreshTabOrder() {
    QList<QWidget*> chain;
    for (const auto& entry : m_cards) chain.append(entry.second);
    if (m_setupPage)
        for (QWidget* widget : m_setupPage->findChildren<QWidget*>())
            if (widget->focusPolicy() & Qt::TabFocus) chain.append(widget);
    chain << m_back << m_cancel << m_continue << m_add;
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

// Started by refresh() when the model reports that it waits for an answer. The reply arrives later
// in the callback, so this returns while the box is still open.
void AddAccountView::askAboutListingKey() {
    const QString message = QStringLiteral("Add without a Marketing key?");
    qsw::Alert question = qsw::Alert::confirmation(
        qsw::Alert::Icon::question, message,
        QStringLiteral("Orvenna won’t be able to check or fix your App Store listing without one."),
        QStringLiteral("Add Anyway"), qsw::Alert::Button::Role::accept, message);
    m_question = qsw::showAlert(question, this, this, [this](int button) {
        // Cleared first, since the model calls below may lead to refresh(), which reads m_question
        // to tell whether a box is open. The model is told that the question is over before
        // add(true) starts, so the new attempt does not begin with the old question pending.
        m_question.clear();
        m_model->dismissNoListingKeyQuestion();
        // Button 0 is "Add Anyway"; any other answer only dismisses the question and leaves the
        // sheet as it was.
        if (button == 0) m_model->add(true);
    });
}

}  // namespace orv
