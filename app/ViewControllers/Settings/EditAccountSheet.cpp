#include "app/ViewControllers/Settings/EditAccountSheet.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/ASCKeyFile.h"
#include "app/Models/KeyTestVerdicts.h"
#include "app/Models/WorkerCall.h"
#include "app/Services/AgentClient.h"
#include "app/Services/ErrorInsightsStore.h"
#include "app/Views/CircularSpinner.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/LinkLabel.h"
#include "app/Views/RoleLabel.h"
#include "app/Views/SettingsSections.h"
#include "app/Views/SetupSheetParts.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/SymbolView.h"
#include "app/Views/Typography.h"
#include "platform/AppLog.h"
#include "platform/KeychainStoreError.h"
#include "utils/HTTPError.h"
#include "utils/StringExtras.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr qreal editSheetSmallText = 11;

// Spaces and tabs at either end go; line breaks stay (as typed into one-line fields).
QString editTrim(const QString& text) {
    return qsw::trimmed(text, qsw::whitespaceCharacters());
}

QString editKeyReference(const QString& keyID) {
    return AddAccountModel::keyReference(keyID);
}

void editLog(const QString& message, const char* function) {
    AppLog::log(message, __FILE__, __LINE__, function);
}

QString editOneRowMissing() {
    return QStringLiteral("The API key is missing. Nothing for this account will refresh until you add one.");
}

// The previous text of a keyring item, none when there is no item; other failures pass.
std::optional<QString> editStoredText(const KeychainStore& keychain, const QString& name) {
    try {
        return keychain.string(name);
    } catch (const KeychainStoreError& error) {
        if (error.kind() == KeychainStoreError::Kind::notFound) return std::nullopt;
        throw;
    }
}

// Puts an item back as it was (its text, or no item); failures are logged only.
void editRestoreItem(const KeychainStore& keychain, const QString& name, const std::optional<QString>& text) {
    try {
        if (text)
            keychain.set(*text, name);
        else
            keychain.deleteItem(name);
    } catch (const std::exception&) {
        editLog(QStringLiteral("Accounts: couldn’t put back a key after a failed save"), "verifyAndSave(_:)");
    }
}

// A wrapping label exactly `width` wide and as tall as its text needs at that width, so a dialog that
// takes its layout's minimum size never cuts a line off.
void editFitWrapped(QLabel* label, int width) {
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
}

}  // namespace

// ---- private types ----

struct EditAccountSheet::KeyRow {
    QLabel* label = nullptr;
    QLineEdit* idField = nullptr;
    QPushButton* chooseButton = nullptr;
    QToolButton* removeButton = nullptr;
    // The warning symbol and the note, side by side.
    QWidget* noteView = nullptr;
    RoleLabel* note = nullptr;
    QString missingNote;
    CircularSpinner* spinner = nullptr;
    QWidget* controls = nullptr;
    Job job = Job::analytics;
    int gridRow = 0;

    std::optional<QString> pem;
    std::optional<QString> storedId;
    std::optional<KeySlot> storedSlot;
    // The Key ID text and pem just before the latest file choice.
    std::optional<std::pair<QString, std::optional<QString>>> beforeChoice;
    // The generation of the key test running for this row.
    std::optional<quint64> testToken;
};

struct EditAccountSheet::RowKey {
    QString id;
    std::optional<QString> pem;
    std::optional<KeySlot> stored;
};

struct EditAccountSheet::SheetProblem {
    QString text;
    QString log;
};

// What one press of Save works with; computed once, then only the task's own results are added.
struct EditAccountSheet::SavePlan {
    Account account;
    QString name;
    QString issuer;
    std::optional<QString> vendor;
    RowKey mainKey;
    bool listingStandsAlone = false;
    std::optional<RowKey> listingKey;
    bool keyChanged = false;
    QList<TrackedApp> apps;

    QString mainText;
    std::optional<QString> listingText;
    // The keyring items as they were before the save, to put back when a later write fails.
    std::optional<QString> previousMain;
    std::optional<QString> previousListing;
    std::optional<QList<ASCKeyAccess>> keyAccess;
    bool listingVerified = false;
    bool wroteMain = false;
    bool touchedListing = false;

    QStringList appIDs() const {
        QStringList ids;
        for (const TrackedApp& app : apps) ids.append(app.id);
        return ids;
    }
    Account newAccount() const {
        Account made;
        made.id = account.id;
        made.name = name;
        made.issuerId = issuer;
        made.keyId = mainKey.id;
        made.keyAccess = keyAccess;
        made.listingKeyId = listingKey ? std::optional<QString>(listingKey->id) : std::nullopt;
        made.vendorNumber = vendor;
        return made;
    }
};

// ---- building ----

EditAccountSheet::EditAccountSheet(AccountSetupContext context, Account editing, Environment environment,
                                   QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_context(std::move(context)),
      m_editing(std::move(editing)),
      m_environment(std::move(environment)),
      m_nameField(new QLineEdit(this)),
      m_issuerField(new QLineEdit(this)),
      m_vendorField(new QLineEdit(this)),
      m_analyticsRow(std::make_unique<KeyRow>()),
      m_listingRow(std::make_unique<KeyRow>()),
      m_errorLabel(SetupSheetParts::label(QString(), ColorRole::systemRed, editSheetSmallText)),
      m_spinner(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this)),
      m_saveButton(new QPushButton(QStringLiteral("Save"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("EditAccountSheet"));
    setWindowTitle(QStringLiteral("Edit Account"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);

    // Operations not given are the application's own.
    const AccountSetupContext& setup = m_context;
    if (!m_environment.chooseFile) m_environment.chooseFile = SetupSheetParts::chooseKeyFile;
    if (!m_environment.openURL) m_environment.openURL = [setup](const QUrl& url) { setup.open(url); };
    if (!m_environment.checkKey) m_environment.checkKey = AccountSetupContext::defaultCheck(setup.keychain);
    if (!m_environment.checkVendor) {
        const KeychainStore keychain = setup.keychain;
        m_environment.checkVendor = [keychain](const QString& vendor, const QString& issuer,
                                               const QString& keyID, const QString& pem) {
            Account checkAccount;
            checkAccount.id = QUuid::createUuid();
            checkAccount.name = QStringLiteral("Vendor check");
            checkAccount.issuerId = issuer;
            checkAccount.keyId = keyID;
            ASCServerInterface interface(checkAccount, keychain, ASCServerInterface::Purpose::general,
                                         ASCServerInterface::OnceKey{keyID, pem});
            return KeyTestVerdicts::verifyVendorNumber(vendor, interface);
        };
    }
    if (!m_environment.refreshAll) {
        AgentClient* agent = setup.agent;
        m_environment.refreshAll = [agent] {
            if (agent) agent->refreshAll();
        };
    }
    if (!m_environment.send)
        m_environment.send = [setup](const QString& signal, const QMap<QString, QString>& parameters) {
            setup.send(signal, parameters);
        };

    const auto makeRow = [this](KeyRow& row, Job job, const QString& label, const QString& missing) {
        row.job = job;
        row.label = qsw::plainLabel(label, this);
        row.idField = new QLineEdit(this);
        row.chooseButton = new QPushButton(QStringLiteral("Choose .p8 Key…"), this);
        row.chooseButton->setAutoDefault(false);
        row.removeButton = new QToolButton(this);
        row.missingNote = missing;
        row.noteView = new QWidget(this);
        auto* line = new QHBoxLayout(row.noteView);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                       ColorRoles::dynamic(ColorRole::systemYellow), row.noteView);
        line->addWidget(warning, 0, Qt::AlignTop);
        row.note = SetupSheetParts::label(missing, ColorRole::secondaryLabel, editSheetSmallText,
                                          QFont::Normal, row.noteView);
        row.note->setAccessibleName(QStringLiteral("Warning"));
        row.note->setAccessibleDescription(missing);
        line->addWidget(row.note, 0, Qt::AlignTop);
        row.spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this);
        row.spinner->hide();
    };
    makeRow(*m_analyticsRow, Job::analytics, QStringLiteral("Analytics key:"),
            QStringLiteral(
                "The Analytics key is missing. To refresh this account’s analytics, add a key with the "
                "Sales and Reports role. Alternatively, a single key with the Admin role can do "
                "both."));
    makeRow(
        *m_listingRow, Job::listing, QStringLiteral("Listing key:"),
        QStringLiteral("The Listing key is missing. To see and fix your App Store listing, add a key with "
                       "the Marketing role. Alternatively, a single key with the Admin role can do both."));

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
    int gridRow = 2;
    for (KeyRow* row : {m_analyticsRow.get(), m_listingRow.get()}) {
        row->gridRow = gridRow;
        row->label->setBuddy(row->idField);
        m_grid->addWidget(row->label, gridRow, 0, leftCell);
        m_grid->addWidget(buildRowControls(*row, row->job), gridRow, 1);
        m_grid->addWidget(row->noteView, gridRow + 1, 1, Qt::AlignTop | Qt::AlignLeft);
        gridRow += 2;
    }
    m_grid->addWidget(caption(QStringLiteral("Vendor number:"), m_vendorField), 6, 0, leftCell);
    m_grid->addWidget(m_vendorField, 6, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->addWidget(buildVendorHelp(), 7, 1, Qt::AlignTop | Qt::AlignLeft);
    m_grid->setColumnStretch(1, 1);
    column->addLayout(m_grid);

    column->addSpacing(12);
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
    m_cancelButton->setAutoDefault(false);
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &EditAccountSheet::cancel);
    connect(m_saveButton, &QPushButton::clicked, this, &EditAccountSheet::verifyAndSave);

    // Filled from the account.
    m_nameField->setText(m_editing.name);
    m_issuerField->setText(m_editing.issuerId);
    m_vendorField->setText(m_editing.vendorNumber.value_or(QString()));
    const bool listingOnly = m_editing.mainKeyIsListingOnly();
    if (!m_editing.keyId.isEmpty() && !listingOnly)
        showStored(*m_analyticsRow, m_editing.keyId, KeySlot::main);
    if (listingOnly)
        showStored(*m_listingRow, m_editing.keyId, KeySlot::main);
    else
        showStored(*m_listingRow, m_editing.listingKeyId, KeySlot::listing);

    // Reading order for Tab.
    QWidget* order[] = {m_nameField,
                        m_issuerField,
                        m_analyticsRow->idField,
                        m_analyticsRow->chooseButton,
                        m_analyticsRow->removeButton,
                        m_listingRow->idField,
                        m_listingRow->chooseButton,
                        m_listingRow->removeButton,
                        m_vendorField,
                        m_cancelButton,
                        m_saveButton};
    for (size_t index = 1; index < std::size(order); ++index) setTabOrder(order[index - 1], order[index]);

    setShowsBothRows(m_editing.wantsSeparateListingKey());
    updateSaveButton();
}

EditAccountSheet::~EditAccountSheet() {
    m_cancel.cancel();
}

QWidget* EditAccountSheet::buildRowControls(KeyRow& row, Job job) {
    auto* controls = new QWidget(this);
    auto* line = new QHBoxLayout(controls);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row.idField->setPlaceholderText(QStringLiteral("Key ID"));
    row.idField->setFixedWidth(110);
    const bool analytics = job == Job::analytics;
    row.idField->setAccessibleName(analytics ? QStringLiteral("Analytics key ID")
                                             : QStringLiteral("Listing key ID"));
    connect(row.idField, &QLineEdit::textEdited, this, &EditAccountSheet::refreshKeyNotes);
    connect(row.chooseButton, &QPushButton::clicked, this, [this, job] { chooseKeyFile(job); });
    const QString removeName =
        analytics ? QStringLiteral("Remove analytics key") : QStringLiteral("Remove listing key");
    row.removeButton->setAccessibleName(removeName);
    row.removeButton->setToolTip(removeName);
    row.removeButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("trash"), 14, ColorRoles::color(ColorRole::label, this)));
    row.removeButton->setFixedSize(28, 24);
    connect(row.removeButton, &QToolButton::clicked, this, [this, job] { removeKey(job); });
    line->addWidget(row.idField);
    line->addWidget(row.chooseButton);
    line->addWidget(row.removeButton);
    line->addWidget(row.spinner);
    line->addStretch(1);
    row.controls = controls;
    return controls;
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
    steps->setColumnStretch(2, 1);
    stack->addLayout(steps);
    stack->addWidget(new LinkLabel(QStringLiteral("Go to Team Keys in App Store Connect"), teamKeysURL(),
                                   m_environment.openURL, help));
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
    editFitWrapped(text, 380);
    stack->addWidget(text);
    stack->addWidget(new LinkLabel(QStringLiteral("Go to Payments and Financial Reports"),
                                   paymentsReportsURL(), m_environment.openURL, help));
    return help;
}

EditAccountSheet* EditAccountSheet::present(const AccountSetupContext& context, const Account& account,
                                            QWidget* from) {
    auto* sheet = new EditAccountSheet(context, account, {}, from ? from->window() : nullptr);
    sheet->adjustSize();
    sheet->open();
    return sheet;
}

QUrl EditAccountSheet::teamKeysURL() {
    static const QUrl url(QStringLiteral("https://appstoreconnect.apple.com/access/integrations/api"));
    return url;
}

// ---- rows ----

EditAccountSheet::KeyRow& EditAccountSheet::row(Job job) const {
    return job == Job::analytics ? *m_analyticsRow : *m_listingRow;
}

EditAccountSheet::KeyRow& EditAccountSheet::other(const KeyRow& row) const {
    return &row == m_analyticsRow.get() ? *m_listingRow : *m_analyticsRow;
}

QLineEdit* EditAccountSheet::keyIDField(Job job) const {
    return row(job).idField;
}

QPushButton* EditAccountSheet::chooseButton(Job job) const {
    return row(job).chooseButton;
}

QToolButton* EditAccountSheet::removeButton(Job job) const {
    return row(job).removeButton;
}

QLabel* EditAccountSheet::rowLabel(Job job) const {
    return row(job).label;
}

QString EditAccountSheet::noteText(Job job) const {
    return row(job).note->text();
}

bool EditAccountSheet::isNoteShown(Job job) const {
    return !row(job).noteView->isHidden();
}

bool EditAccountSheet::isRowShown(Job job) const {
    return !row(job).controls->isHidden();
}

bool EditAccountSheet::isTesting(Job job) const {
    return row(job).testToken.has_value();
}

QMessageBox* EditAccountSheet::question() const {
    return m_question;
}

QString EditAccountSheet::errorText() const {
    return m_errorLabel->text();
}

void EditAccountSheet::setError(const QString& text) {
    m_errorLabel->setText(text);
    editFitWrapped(m_errorLabel, 520);
    m_errorLabel->setVisible(!text.isEmpty());
}

bool EditAccountSheet::hasKey(const KeyRow& row) const {
    return !editTrim(row.idField->text()).isEmpty() || row.pem.has_value();
}

void EditAccountSheet::showStored(KeyRow& row, const std::optional<QString>& id, KeySlot slot) {
    if (!id) return;
    row.idField->setText(*id);
    row.storedId = *id;
    row.storedSlot = slot;
    row.chooseButton->setText(QStringLiteral("Replace…"));
}

void EditAccountSheet::setGridRowShown(int gridRow, bool shown) {
    for (int column = 0; column < 2; ++column)
        if (QLayoutItem* item = m_grid->itemAtPosition(gridRow, column); item && item->widget())
            item->widget()->setVisible(shown);
}

void EditAccountSheet::setShowsBothRows(bool both) {
    m_showsBothRows = both;
    m_analyticsRow->label->setText(both ? QStringLiteral("Analytics key:") : QStringLiteral("API key:"));
    setGridRowShown(m_listingRow->gridRow, both);
    refreshKeyNotes();
}

void EditAccountSheet::refreshKeyNotes() {
    KeyRow& analytics = *m_analyticsRow;
    KeyRow& listing = *m_listingRow;
    for (KeyRow* row : {&analytics, &listing}) row->removeButton->setVisible(hasKey(*row));
    const bool analyticsHasKey = hasKey(analytics);
    analytics.note->setText(m_showsBothRows ? analytics.missingNote : editOneRowMissing());
    listing.note->setText(listing.missingNote);
    for (KeyRow* row : {&analytics, &listing}) {
        editFitWrapped(row->note, 380);
        row->note->setAccessibleDescription(row->note->text());
    }
    analytics.noteView->setVisible(!analyticsHasKey);
    listing.noteView->setVisible(m_showsBothRows && !hasKey(listing));
    if (isVisible()) adjustSize();
}

void EditAccountSheet::updateSaveButton() {
    m_saveButton->setEnabled(!m_isSaving && !m_analyticsRow->testToken && !m_listingRow->testToken);
}

// ---- choosing and testing keys ----

void EditAccountSheet::chooseKeyFile(Job job) {
    const std::optional<QString> path = m_environment.chooseFile(
        this, QStringLiteral("Choose the App Store Connect API private key (.p8) file"));
    if (!path || path->isEmpty()) return;
    loadKeyFile(job, *path);
}

void EditAccountSheet::loadKeyFile(Job job, const QString& path) {
    KeyRow& target = row(job);
    const ASCKeyFile::Read read = ASCKeyFile::read(path);
    if (!read.text) {
        setError(QStringLiteral("Couldn’t read the key file: ") + read.problem);
        return;
    }
    if (!read.text->contains(QLatin1String("BEGIN PRIVATE KEY"))) {
        setError(QStringLiteral("That file doesn’t look like a .p8 private key."));
        return;
    }
    // A private key that cannot sign a token would only fail its test with a vaguer message.
    if (const std::optional<QString> problem = ASCKeyFile::problem(*read.text)) {
        setError(*problem);
        return;
    }
    setError(QString());
    target.beforeChoice = std::make_pair(target.idField->text(), target.pem);
    target.pem = *read.text;
    target.chooseButton->setText(QStringLiteral("Replace…"));
    if (const std::optional<QString> id = ASCKeyFile::keyID(QFileInfo(path).fileName()))
        target.idField->setText(*id);
    refreshKeyNotes();
    testChosenKey(target);
}

void EditAccountSheet::testChosenKey(KeyRow& row) {
    const QString issuer = editTrim(m_issuerField->text());
    const QString keyID = editTrim(row.idField->text());
    if (issuer.isEmpty() || keyID.isEmpty() || !row.pem) return;
    const quint64 token = ++m_lastToken;
    row.testToken = token;
    row.spinner->show();
    updateSaveButton();
    const QList<TrackedApp> apps = m_context.store.apps(m_editing.id);
    QStringList appIDs;
    for (const TrackedApp& app : apps) appIDs.append(app.id);
    const AddAccountModel::Check check = m_environment.checkKey;
    const QString pem = *row.pem;
    const Job job = row.job;
    runOnWorker<ASCKeyCheck>(
        this, m_cancel, [check, pem, issuer, keyID, appIDs] { return check(pem, issuer, keyID, appIDs); },
        [this, job, token, keyID, apps](WorkerOutcome<ASCKeyCheck> outcome) {
            keyTested(this->row(job), token, keyID, apps, outcome.value, outcome.error);
        });
}

void EditAccountSheet::keyTested(KeyRow& row, quint64 token, const QString& keyID,
                                 const QList<TrackedApp>& apps, const std::optional<ASCKeyCheck>& check,
                                 const std::exception_ptr& error) {
    // A newer choice in the row made this answer stale.
    if (row.testToken != token) return;
    row.testToken.reset();
    row.spinner->hide();
    updateSaveButton();
    const char* function = "testChosenKey(in:)";
    if (error || !check) {
        editLog(QStringLiteral("Accounts: chosen key ") + editKeyReference(keyID) +
                    QStringLiteral(" failed its test: ") + KeyTestVerdicts::httpErrorSummary(error),
                function);
        setError(KeyTestVerdicts::keyCheckFailureMessage(error));
        return;
    }
    try {
        checkKeyTeam(check->unlistedTrackedAppIDs, apps);
    } catch (const SheetProblem& problem) {
        editLog(QStringLiteral("Accounts: chosen key ") + editKeyReference(keyID) +
                    QStringLiteral(" rejected: ") + problem.log,
                function);
        revertChoice(row);
        setError(problem.text);
        return;
    }
    const QList<ASCKeyAccess> access = ASCErrorText::missing(check->missingAccess);
    editLog(QStringLiteral("Accounts: tested chosen key ") + editKeyReference(keyID) + QStringLiteral(": ") +
                KeyTestVerdicts::keyAccessSummary(access),
            function);
    setError(QString());
    place(row, access);
}

void EditAccountSheet::checkKeyTeam(const QStringList& unlistedAppIDs, const QList<TrackedApp>& apps) const {
    QStringList names;
    for (const TrackedApp& app : apps)
        if (unlistedAppIDs.contains(app.id)) names.append(app.name);
    if (names.isEmpty()) return;
    throw SheetProblem{QStringLiteral("This key’s team doesn’t include ") +
                           QLocale().createSeparatedList(names) +
                           QStringLiteral(". Use a key from the team that owns this account’s apps."),
                       QStringLiteral("key from another team")};
}

void EditAccountSheet::refuse(KeyRow& row, const QString& message, const QString& reason) {
    editLog(QStringLiteral("Accounts: chosen key ") + editKeyReference(editTrim(row.idField->text())) +
                QStringLiteral(" rejected: ") + reason,
            "place(_:access:)");
    revertChoice(row);
    setError(message);
}

void EditAccountSheet::place(KeyRow& row, const QList<ASCKeyAccess>& access) {
    const bool analytics = access.contains(ASCKeyAccess::analyticsReports);
    const bool listing = access.contains(ASCKeyAccess::listing);
    const bool inAnalyticsRow = &row == m_analyticsRow.get();
    if (!analytics && !listing)
        return refuse(
            row,
            QStringLiteral("This key can’t read analytics or the App Store listing. Use a key with the "
                           "Admin, Sales and Reports, or Marketing role."),
            QStringLiteral("reads neither analytics nor listing"));
    if (analytics && listing) {
        if (inAnalyticsRow) {
            if (hasKey(*m_listingRow)) return setShowsBothRows(true);
            clearRow(*m_listingRow);
            return setShowsBothRows(false);
        }
        moveKey(*m_listingRow, *m_analyticsRow);
        return setShowsBothRows(false);
    }
    if (analytics == inAnalyticsRow) return setShowsBothRows(true);
    // The key's job is the other row's.
    if (m_showsBothRows && hasKey(other(row)))
        return refuse(row,
                      analytics
                          ? QStringLiteral("That key reads analytics, not the App Store listing. Use a key "
                                           "with the Marketing role.")
                          : QStringLiteral("That key reads the App Store listing, not analytics. Use a key "
                                           "with the Sales and Reports role."),
                      QStringLiteral("its row's job is taken"));
    moveKey(row, other(row));
    setShowsBothRows(true);
}

void EditAccountSheet::moveKey(KeyRow& from, KeyRow& to) {
    to.pem = from.pem;
    to.idField->setText(from.idField->text());
    to.chooseButton->setText(QStringLiteral("Replace…"));
    clearRow(from);
}

void EditAccountSheet::clearRow(KeyRow& row) {
    row.pem.reset();
    row.idField->clear();
    row.chooseButton->setText(QStringLiteral("Choose .p8 Key…"));
    refreshKeyNotes();
}

void EditAccountSheet::revertChoice(KeyRow& row) {
    if (!row.beforeChoice) return clearRow(row);
    row.pem = row.beforeChoice->second;
    row.idField->setText(row.beforeChoice->first);
    row.chooseButton->setText(hasKey(row) ? QStringLiteral("Replace…") : QStringLiteral("Choose .p8 Key…"));
    refreshKeyNotes();
}

void EditAccountSheet::removeKey(Job job) {
    if (job == Job::analytics)
        confirmRemoval(
            *m_analyticsRow,
            m_showsBothRows ? QStringLiteral("Remove the analytics key?")
                            : QStringLiteral("Remove the API key?"),
            QStringLiteral("Orvenna will stop refreshing this account’s analytics until you add a key with "
                           "the Sales and Reports, Finance, or Admin role."));
    else
        confirmRemoval(
            *m_listingRow, QStringLiteral("Remove the listing key?"),
            QStringLiteral("The Listing pane, listing checks, and listing fixes will stop working for "
                           "this account’s apps until you add a key with the Marketing role."));
}

void EditAccountSheet::confirmRemoval(KeyRow& row, const QString& title, const QString& message) {
    if (!isVisible()) return;
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = title;
    alert.informativeText = (!m_showsBothRows || !hasKey(other(row)))
                                ? QStringLiteral("Nothing for this account will refresh until you add a key.")
                                : message;
    alert.buttons = {{QStringLiteral("Remove"), qsw::Alert::Button::Role::destructive},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("RemoveKeyAlert");
    const Job job = row.job;
    m_question = qsw::showAlert(alert, this, this, [this, job](int button) {
        if (button == 0) clearRow(this->row(job));
    });
}

// ---- saving ----

std::optional<EditAccountSheet::RowKey> EditAccountSheet::rowKey(const KeyRow& row) const {
    const QString id = editTrim(row.idField->text());
    if (id.isEmpty() && !row.pem) return std::nullopt;
    if (id.isEmpty())
        throw SheetProblem{QStringLiteral("Enter the Key ID for the key file you chose."),
                           QStringLiteral("invalid input")};
    if (row.pem) return RowKey{id, row.pem, std::nullopt};
    if (row.storedId == id && row.storedSlot) return RowKey{id, std::nullopt, row.storedSlot};
    throw SheetProblem{QStringLiteral("Choose the .p8 file for key ") + id +
                           QStringLiteral(". Each key ID has its own key file."),
                       QStringLiteral("invalid input")};
}

void EditAccountSheet::verifyAndSave() {
    if (m_isSaving || !m_saveButton->isEnabled()) return;
    const QString nameText = editTrim(m_nameField->text());
    const QString issuer = editTrim(m_issuerField->text());
    const QString vendorText = qsw::trimmed(m_vendorField->text());
    const std::optional<QString> vendor =
        vendorText.isEmpty() ? std::nullopt : std::optional<QString>(vendorText);
    std::optional<RowKey> analyticsKey;
    std::optional<RowKey> listingKey;
    try {
        if (issuer.isEmpty())
            throw SheetProblem{QStringLiteral("Issuer ID is required."), QStringLiteral("invalid input")};
        if (vendor && !isPlausibleVendorNumber(*vendor))
            throw SheetProblem{
                QStringLiteral("That doesn’t look like your vendor number. It’s the number in the "
                               "top-left corner of Payments and Financial Reports in App Store "
                               "Connect."),
                QStringLiteral("invalid input")};
        analyticsKey = rowKey(*m_analyticsRow);
        if (m_showsBothRows) {
            listingKey = rowKey(*m_listingRow);
            if (analyticsKey && listingKey && analyticsKey->id == listingKey->id)
                throw SheetProblem{
                    QStringLiteral("The listing key has to be a different key from the analytics key."),
                    QStringLiteral("invalid input")};
        }
    } catch (const SheetProblem& problem) {
        setError(problem.text);
        return;
    }

    if (!analyticsKey && !listingKey) return saveWithoutKeys(nameText, issuer, vendor);
    auto plan = std::make_shared<SavePlan>();
    plan->account = m_editing;
    plan->name = nameText.isEmpty() ? m_editing.name : nameText;
    plan->issuer = issuer;
    plan->vendor = vendor;
    if (analyticsKey) {
        plan->mainKey = *analyticsKey;
        plan->listingKey = listingKey;
    } else {
        plan->mainKey = *listingKey;
        plan->listingStandsAlone = true;
    }
    plan->keyChanged =
        plan->mainKey.pem.has_value() || plan->mainKey.id != m_editing.keyId || issuer != m_editing.issuerId;
    plan->apps = m_context.store.apps(m_editing.id);
    setError(QString());
    setSaving(true);

    // Every text is read before anything is written: the keys to save and the items they replace.
    const KeychainStore keychain = m_context.keychain;
    const QUuid id = m_editing.id;
    const auto textOf = [keychain, id](const RowKey& key) -> QString {
        if (key.pem) return *key.pem;
        return keychain.string(*key.stored == KeySlot::main ? KeychainStore::mainKeyAccount(id)
                                                            : KeychainStore::listingKeyAccount(id));
    };
    const RowKey mainKey = plan->mainKey;
    const std::optional<RowKey> listing = plan->listingKey;
    step<std::shared_ptr<SavePlan>>(
        plan,
        [plan, keychain, id, textOf, mainKey, listing] {
            auto read = std::make_shared<SavePlan>(*plan);
            read->mainText = textOf(mainKey);
            if (listing) read->listingText = textOf(*listing);
            read->previousMain = editStoredText(keychain, KeychainStore::mainKeyAccount(id));
            read->previousListing = editStoredText(keychain, KeychainStore::listingKeyAccount(id));
            return read;
        },
        [this](std::shared_ptr<SavePlan> read) { keysRead(read); });
}

template <typename T>
void EditAccountSheet::step(const std::shared_ptr<SavePlan>& plan, std::function<T()> work,
                            std::function<void(T)> next) {
    const Account account = plan->account;
    runOnWorker<T>(this, m_cancel, std::move(work),
                   [this, account, next = std::move(next)](WorkerOutcome<T> outcome) {
                       if (outcome.error) return failSave(account, outcome.error);
                       try {
                           next(std::move(*outcome.value));
                       } catch (...) {
                           failSave(account, std::current_exception());
                       }
                   });
}

void EditAccountSheet::keysRead(const std::shared_ptr<SavePlan>& plan) {
    if (plan->keyChanged) return testMainKey(plan);
    plan->keyAccess = plan->account.keyAccess;
    if (plan->keyAccess && !plan->keyAccess->contains(ASCKeyAccess::listing) && !m_showsBothRows)
        return revealListingRow();
    decideListingTest(plan);
}

void EditAccountSheet::testMainKey(const std::shared_ptr<SavePlan>& plan) {
    const AddAccountModel::Check check = m_environment.checkKey;
    step<ASCKeyCheck>(
        plan,
        [check, text = plan->mainText, issuer = plan->issuer, id = plan->mainKey.id,
         appIDs = plan->appIDs()] { return check(text, issuer, id, appIDs); },
        [this, plan](ASCKeyCheck result) {
            checkKeyTeam(result.unlistedTrackedAppIDs, plan->apps);
            const QList<ASCKeyAccess> missing = result.missingAccess;
            if (!missing.contains(ASCKeyAccess::analyticsReports) || plan->listingStandsAlone)
                return mainKeyAccepted(plan, missing);
            confirmNoAnalytics([this, plan, missing](bool go) {
                if (!go) return setSaving(false);
                try {
                    mainKeyAccepted(plan, missing);
                } catch (...) {
                    failSave(plan->account, std::current_exception());
                }
            });
        });
}

void EditAccountSheet::mainKeyAccepted(const std::shared_ptr<SavePlan>& plan,
                                       const QList<ASCKeyAccess>& missing) {
    plan->keyAccess = ASCErrorText::missing(missing);
    if (!plan->keyAccess->contains(ASCKeyAccess::listing) && !m_showsBothRows) return revealListingRow();
    decideListingTest(plan);
}

void EditAccountSheet::decideListingTest(const std::shared_ptr<SavePlan>& plan) {
    const std::optional<RowKey>& listing = plan->listingKey;
    const bool unchanged = listing && !listing->pem && listing->stored == KeySlot::listing &&
                           std::optional<QString>(listing->id) == plan->account.listingKeyId &&
                           plan->issuer == plan->account.issuerId;
    if (!listing || unchanged) return decideVendorTest(plan);
    const AddAccountModel::Check check = m_environment.checkKey;
    step<ASCKeyCheck>(
        plan,
        [check, text = *plan->listingText, issuer = plan->issuer, id = listing->id, appIDs = plan->appIDs()] {
            return check(text, issuer, id, appIDs);
        },
        [this, plan](ASCKeyCheck result) {
            QStringList names;
            for (const TrackedApp& app : plan->apps)
                if (result.unlistedTrackedAppIDs.contains(app.id)) names.append(app.name);
            if (!names.isEmpty())
                throw SheetProblem{QStringLiteral("The listing key’s team doesn’t include ") +
                                       QLocale().createSeparatedList(names) +
                                       QStringLiteral(". Both keys have to come from the same team."),
                                   QStringLiteral("listing key from another team")};
            if (result.missingAccess.contains(ASCKeyAccess::listing))
                throw SheetProblem{
                    QStringLiteral("The listing key can’t read the App Store listing. Use a key with "
                                   "the Marketing role."),
                    QStringLiteral("listing key can't read the listing")};
            plan->listingVerified = true;
            decideVendorTest(plan);
        });
}

void EditAccountSheet::decideVendorTest(const std::shared_ptr<SavePlan>& plan) {
    const std::optional<QString> stored = plan->account.effectiveVendorNumber();
    if (!plan->vendor || (stored && *stored == *plan->vendor && !plan->keyChanged)) return storeKeys(plan);
    using Outcome = std::optional<SalesReportCheckMessage>;
    const auto check = m_environment.checkVendor;
    const QString reference = Account::logReference(plan->account.id);
    step<Outcome>(
        plan,
        [check, vendor = *plan->vendor, issuer = plan->issuer, id = plan->mainKey.id, text = plan->mainText] {
            return check(vendor, issuer, id, text);
        },
        [this, plan, reference](Outcome outcome) {
            if (outcome && outcome->refused)
                throw SheetProblem{outcome->text, QStringLiteral("vendor number refused")};
            if (outcome)
                editLog(QStringLiteral("Accounts: vendor number for ") + reference +
                            QStringLiteral(" kept unchecked: ") + outcome->text,
                        "verifyAndSave(_:)");
            storeKeys(plan);
        });
}

void EditAccountSheet::storeKeys(const std::shared_ptr<SavePlan>& plan) {
    const KeychainStore keychain = m_context.keychain;
    step<std::shared_ptr<SavePlan>>(
        plan,
        [plan, keychain] {
            auto stored = std::make_shared<SavePlan>(*plan);
            const QString mainName = KeychainStore::mainKeyAccount(plan->account.id);
            const QString listingName = KeychainStore::listingKeyAccount(plan->account.id);
            try {
                if (plan->mainKey.pem || plan->mainKey.stored == KeySlot::listing) {
                    stored->wroteMain = true;
                    keychain.set(plan->mainText, mainName);
                }
                if (!plan->listingKey) {
                    stored->touchedListing = true;
                    try {
                        keychain.deleteItem(listingName);
                    } catch (const std::exception&) {
                    }
                } else if (plan->listingKey->pem || plan->listingKey->stored == KeySlot::main) {
                    stored->touchedListing = true;
                    keychain.set(*plan->listingText, listingName);
                }
            } catch (...) {
                // The keys and config.json stay as they were: the previous texts go back.
                if (stored->wroteMain) editRestoreItem(keychain, mainName, plan->previousMain);
                if (stored->touchedListing) editRestoreItem(keychain, listingName, plan->previousListing);
                throw;
            }
            return stored;
        },
        [this](std::shared_ptr<SavePlan> stored) { finishSave(stored); });
}

void EditAccountSheet::finishSave(const std::shared_ptr<SavePlan>& plan) {
    const Account made = plan->newAccount();
    const Account& account = plan->account;
    if (const std::optional<QString> summary = made.changeSummary(account))
        editLog(QStringLiteral("Accounts: ") + *summary, "verifyAndSave(_:)");
    if (made == account) {
        setSaving(false);
        return dismiss();
    }
    if (!m_context.store.updateAccount(made)) {
        // config.json still names the previous keys: they go back into the keyring.
        const KeychainStore keychain = m_context.keychain;
        step<bool>(
            plan,
            [plan, keychain] {
                if (plan->wroteMain)
                    editRestoreItem(keychain, KeychainStore::mainKeyAccount(plan->account.id),
                                    plan->previousMain);
                if (plan->touchedListing)
                    editRestoreItem(keychain, KeychainStore::listingKeyAccount(plan->account.id),
                                    plan->previousListing);
                return true;
            },
            [this, account](bool) {
                failSave(account, std::make_exception_ptr(AccountSetupContext::configNotSaved()));
            });
        return;
    }
    setSaving(false);
    dismiss();
    send(
        QStringLiteral("Account.edited"),
        {{QStringLiteral("key"), plan->keyChanged ? QStringLiteral("replaced") : QStringLiteral("kept")},
         {QStringLiteral("listingKey"), made.listingKeyId ? QStringLiteral("set") : QStringLiteral("none")}});
    if (m_context.errorCards)
        m_context.errorCards->clear(Insight::Kind::errorAccountSetup, std::nullopt,
                                    QDateTime::currentDateTimeUtc());
    if (plan->keyChanged || plan->listingVerified || made.listingKeyId != account.listingKeyId)
        m_environment.refreshAll();
}

void EditAccountSheet::revealListingRow() {
    setSaving(false);
    setShowsBothRows(true);
    if (isVisible()) m_listingRow->idField->setFocus();
}

void EditAccountSheet::failSave(const Account& account, const std::exception_ptr& error) {
    setSaving(false);
    const QString reference = Account::logReference(account.id);
    const char* function = "verifyAndSave(_:)";
    try {
        std::rethrow_exception(error);
    } catch (const SheetProblem& problem) {
        editLog(QStringLiteral("Accounts: saving ") + reference + QStringLiteral(" refused: ") + problem.log,
                function);
        send(QStringLiteral("Account.editFailed"),
             {{QStringLiteral("reason"), problem.log == QLatin1String("vendor number refused")
                                             ? QStringLiteral("vendor")
                                             : QStringLiteral("key")}});
        setError(problem.text);
    } catch (...) {
        editLog(QStringLiteral("Accounts: saving ") + reference + QStringLiteral(" failed: ") +
                    KeyTestVerdicts::httpErrorSummary(error),
                function);
        const std::optional<int> status = qsw::httpStatusCode(error);
        send(QStringLiteral("Account.editFailed"),
             {{QStringLiteral("reason"),
               status ? QStringLiteral("http") + QString::number(*status) : QStringLiteral("other")}});
        setError(KeyTestVerdicts::keyCheckFailureMessage(error));
    }
}

void EditAccountSheet::saveWithoutKeys(const QString& name, const QString& issuer,
                                       const std::optional<QString>& vendor) {
    Account made;
    made.id = m_editing.id;
    made.name = name.isEmpty() ? m_editing.name : name;
    made.issuerId = issuer;
    made.vendorNumber = vendor;
    // config.json first: a keyring that lost the keys while the configuration still names them would
    // leave an account that can only fail.
    if (made != m_editing) {
        if (!m_context.store.updateAccount(made)) {
            setError(AccountSetupContext::configNotSaved().description());
            return;
        }
        editLog(QStringLiteral("Accounts: removed every key from ") + Account::logReference(m_editing.id) +
                    QStringLiteral(", was ") + m_editing.logDescription(),
                "saveWithoutKeys(_:name:issuer:vendorNumber:)");
        send(QStringLiteral("Account.edited"), {{QStringLiteral("key"), QStringLiteral("removed")},
                                                {QStringLiteral("listingKey"), QStringLiteral("none")}});
    }
    // The items go even when the record was keyless already; failures are ignored.
    const KeychainStore keychain = m_context.keychain;
    const QUuid id = m_editing.id;
    qsw::globalQueueAsync([keychain, id] {
        for (const QString& name :
             {KeychainStore::mainKeyAccount(id), KeychainStore::listingKeyAccount(id)}) {
            try {
                keychain.deleteItem(name);
            } catch (const std::exception&) {
            }
        }
    });
    dismiss();
}

void EditAccountSheet::confirmNoAnalytics(std::function<void(bool)> answer) {
    if (!isVisible()) {
        qsw::mainAsync(this, [answer = std::move(answer)] { answer(true); });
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
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("NoAnalyticsAlert");
    m_question =
        qsw::showAlert(alert, this, this, [answer = std::move(answer)](int button) { answer(button == 0); });
}

void EditAccountSheet::setSaving(bool saving) {
    m_isSaving = saving;
    updateSaveButton();
    m_cancelButton->setEnabled(!saving);
    for (KeyRow* row : {m_analyticsRow.get(), m_listingRow.get()}) {
        row->chooseButton->setEnabled(!saving);
        row->removeButton->setEnabled(!saving);
    }
    m_spinner->setVisible(saving);
}

void EditAccountSheet::send(const QString& signal, QMap<QString, QString> parameters) const {
    if (m_environment.send) m_environment.send(signal, parameters);
}

void EditAccountSheet::dismiss() {
    done(QDialog::Accepted);
}

void EditAccountSheet::cancel() {
    if (m_isSaving) return;
    done(QDialog::Rejected);
}

void EditAccountSheet::reject() {
    cancel();
}

}  // namespace orv
