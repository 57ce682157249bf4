#include "app/ViewControllers/Settings/EditAccountSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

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
#include "utils/Dispatch.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr qreal editSheetSmallText = 11;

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
    CircularSpinner* spinner = nullptr;
    QWidget* controls = nullptr;
    Job job = Job::analytics;
    int gridRow = 0;
};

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
    EditAccountModel::Operations& operations = m_environment.operations;
    if (!operations.refreshAll) {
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
    m_model = new EditAccountModel(setup.store, setup.keychain, std::move(editing), operations, this);

    const auto makeRow = [this](KeyRow& row, Job job) {
        row.job = job;
        row.label = qsw::plainLabel(m_model->rowLabel(job), this);
        row.idField = new QLineEdit(this);
        row.chooseButton = new QPushButton(m_model->chooseTitle(job), this);
        row.chooseButton->setAutoDefault(false);
        row.removeButton = new QToolButton(this);
        row.noteView = new QWidget(this);
        auto* line = new QHBoxLayout(row.noteView);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                       ColorRoles::dynamic(ColorRole::systemYellow), row.noteView);
        line->addWidget(warning, 0, Qt::AlignTop);
        // Its text and size come with the model's state (refresh).
        row.note = SetupSheetParts::label(QString(), ColorRole::secondaryLabel, editSheetSmallText,
                                          QFont::Normal, row.noteView);
        row.note->setAccessibleName(QStringLiteral("Warning"));
        line->addWidget(row.note, 0, Qt::AlignTop);
        row.spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this);
        row.spinner->hide();
    };
    makeRow(*m_analyticsRow, Job::analytics);
    makeRow(*m_listingRow, Job::listing);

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
    connect(m_saveButton, &QPushButton::clicked, m_model, &EditAccountModel::save);

    // Filled from the account; what the user types goes to the model as it is typed.
    m_nameField->setText(m_model->name());
    m_issuerField->setText(m_model->issuer());
    m_vendorField->setText(m_model->vendorNumber());
    connect(m_nameField, &QLineEdit::textChanged, m_model, &EditAccountModel::setName);
    connect(m_issuerField, &QLineEdit::textChanged, m_model, &EditAccountModel::setIssuer);
    connect(m_vendorField, &QLineEdit::textChanged, m_model, &EditAccountModel::setVendorNumber);
    connect(m_model, &EditAccountModel::changed, this, &EditAccountSheet::refresh);
    connect(m_model, &EditAccountModel::noAnalyticsQuestionAsked, this,
            &EditAccountSheet::askAboutNoAnalytics);
    connect(m_model, &EditAccountModel::listingRowRevealed, this, [this] {
        if (isVisible()) m_listingRow->idField->setFocus();
    });
    connect(m_model, &EditAccountModel::saved, this, [this] { done(QDialog::Accepted); });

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

    refresh();
}

EditAccountSheet::~EditAccountSheet() = default;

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
    row.idField->setText(m_model->keyID(job));
    connect(row.idField, &QLineEdit::textChanged, m_model,
            [this, job](const QString& text) { m_model->setKeyID(job, text); });
    connect(row.chooseButton, &QPushButton::clicked, this, [this, job] { chooseKeyFile(job); });
    const QString removeName =
        analytics ? QStringLiteral("Remove analytics key") : QStringLiteral("Remove listing key");
    row.removeButton->setAccessibleName(removeName);
    row.removeButton->setToolTip(removeName);
    row.removeButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("trash"), 14, ColorRoles::color(ColorRole::label, this)));
    row.removeButton->setFixedSize(28, 24);
    connect(row.removeButton, &QToolButton::clicked, this, [this, job] { confirmRemoval(job); });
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

EditAccountSheet* EditAccountSheet::present(const AccountSetupContext& context, const Account& account,
                                            QWidget* from) {
    auto* sheet = new EditAccountSheet(context, account, {}, from ? from->window() : nullptr);
    sheet->adjustSize();
    sheet->open();
    return sheet;
}

// ---- the model shown ----

EditAccountSheet::KeyRow& EditAccountSheet::row(Job job) const {
    return job == Job::analytics ? *m_analyticsRow : *m_listingRow;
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

QMessageBox* EditAccountSheet::question() const {
    return m_question;
}

QString EditAccountSheet::errorText() const {
    return m_errorLabel->text();
}

void EditAccountSheet::setGridRowShown(int gridRow, bool shown) {
    for (int column = 0; column < 2; ++column)
        if (QLayoutItem* item = m_grid->itemAtPosition(gridRow, column); item && item->widget())
            item->widget()->setVisible(shown);
}

void EditAccountSheet::refresh() {
    const EditAccountModel& model = *m_model;
    const auto follow = [](QLineEdit* field, const QString& text) {
        if (field->text() != text) field->setText(text);
    };
    follow(m_nameField, model.name());
    follow(m_issuerField, model.issuer());
    follow(m_vendorField, model.vendorNumber());
    const bool saving = model.isSaving();
    QString layoutShown = model.showsBothRows() ? QStringLiteral("both") : QStringLiteral("one");
    for (KeyRow* row : {m_analyticsRow.get(), m_listingRow.get()}) {
        const Job job = row->job;
        follow(row->idField, model.keyID(job));
        row->label->setText(model.rowLabel(job));
        row->chooseButton->setText(model.chooseTitle(job));
        row->chooseButton->setEnabled(!saving);
        row->removeButton->setEnabled(!saving);
        row->removeButton->setVisible(model.hasKey(job));
        row->spinner->setVisible(model.isTesting(job));
        const QString note = model.missingNote(job);
        if (row->note->text() != note) {
            row->note->setText(note);
            editFitWrapped(row->note, 380);
            row->note->setAccessibleDescription(note);
        }
        row->noteView->setVisible(model.isNoteShown(job));
        layoutShown += QLatin1Char(model.isNoteShown(job) ? '1' : '0') + note;
    }
    setGridRowShown(m_listingRow->gridRow, model.showsBothRows());
    m_saveButton->setEnabled(model.canSave());
    m_cancelButton->setEnabled(!saving);
    m_spinner->setVisible(saving);
    if (m_errorLabel->text() != model.errorText()) {
        m_errorLabel->setText(model.errorText());
        editFitWrapped(m_errorLabel, 520);
    }
    m_errorLabel->setVisible(!model.errorText().isEmpty());
    // A notice or a row that comes or goes changes the sheet's height.
    if (layoutShown != m_layoutShown) {
        m_layoutShown = layoutShown;
        if (isVisible()) adjustSize();
    }
}

// ---- the user's choices and questions ----

void EditAccountSheet::chooseKeyFile(Job job) {
    const std::optional<QString> path = m_environment.chooseFile(
        this, QStringLiteral("Choose the App Store Connect API private key (.p8) file"));
    if (!path || path->isEmpty()) return;
    m_model->loadKeyFile(job, *path);
}

void EditAccountSheet::confirmRemoval(Job job) {
    if (!isVisible()) return;
    const EditAccountModel::Question question = m_model->removalQuestion(job);
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = question.title;
    alert.informativeText = question.message;
    alert.buttons = {{QStringLiteral("Remove"), qsw::Alert::Button::Role::destructive},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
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
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("NoAnalyticsAlert");
    m_question =
        qsw::showAlert(alert, this, this, [this](int button) { m_model->answerNoAnalytics(button == 0); });
}

void EditAccountSheet::cancel() {
    if (m_model->isSaving()) return;
    done(QDialog::Rejected);
}

void EditAccountSheet::reject() {
    cancel();
}

}  // namespace orv
