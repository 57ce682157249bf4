/*
 * Builds the pane once, then keeps it in step with the model through signals. Clicks, picks and
 * typed text go to the model; its listChanged, changed and bindingsChanged signals come back to
 * reloadTable, refreshDetail and rebuildBindings. The credential fields are kept as long as the
 * provider stays the same, while the app grid is built anew each time. Both add their widgets to
 * one tab chain that runs from the remove button through the fields and action buttons to the app
 * pop-ups.
 */
#include "app/ViewControllers/Settings/IntegrationsViewController.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Models/Settings/IntegrationRules.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Settings/SettingsSections.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// The pane's size is just the starting size. The list and help widths are fixed, and the field
// width is a minimum.
constexpr int paneWidth = 620;
constexpr int paneHeight = 460;
constexpr int listWidth = 170;
constexpr int fieldWidth = 320;
constexpr int helpWidth = 340;

// A label with a buddy reads "&" as a shortcut marker; names show theirs as they are.
QString mnemonicFree(QString text) {
    // The text is a copy, so the caller's string stays as it was. "R&D" becomes "R&&D", which the
    // label shows as "R&D"; unescaped, the D would be underlined as a shortcut.
    return text.replace(u'&', QStringLiteral("&&"));
}

// Empties a grid for a rebuild. takeAt hands over the layout item but not its widget, so both are
// disposed of here. The widget goes through deleteLater because the rebuild may run inside one of
// its own signals. Until then it is still a child of the grid's widget, so it is hidden.
// Disconnecting comes first: hiding a focused line edit takes its focus and would send
// editingFinished to the model after the selection has moved on.
void clearGrid(QGridLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->disconnect();
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// Members are initialised in the order the header declares them, so each grid widget must stay
// declared before the layout built on it. The bindings grid starts without a parent because the
// scroll area takes it over in setWidget.
IntegrationsViewController::IntegrationsViewController(Environment environment, QWidget* parent)
    : SettingsTab(parent),
      m_model(new IntegrationsModel(environment.store, environment.keychain, environment.offered,
                                    operations(environment), this)),
      m_tableView(new QListWidget(this)),
      m_addButton(SettingsSections::makeSquareButton(QStringLiteral("plus"),
                                                     QStringLiteral("Add integration"), this)),
      m_removeButton(SettingsSections::makeSquareButton(QStringLiteral("minus"),
                                                        QStringLiteral("Remove integration"), this)),
      m_providerLabel(new ToneLabel(QString(), ColorRole::label, this)),
      m_credentialsGrid(new QWidget(this)),
      m_credentialsLayout(new QGridLayout(m_credentialsGrid)),
      m_connectButton(new QPushButton(QStringLiteral("Connect…"), this)),
      m_fetchButton(new QPushButton(QStringLiteral("Fetch Now"), this)),
      m_cancelSignInButton(new QPushButton(QStringLiteral("Cancel Sign-In"), this)),
      m_spinner(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this)),
      m_statusLabel(new ToneLabel(QString(), ColorRole::secondaryLabel, this)),
      m_bindingsLabel(new ToneLabel(QStringLiteral("Apps"), ColorRole::label, this)),
      m_bindingsGrid(new QWidget),
      m_bindingsLayout(new QGridLayout(m_bindingsGrid)),
      m_bindingsScroll(new QScrollArea(this)),
      m_detailStack(new QWidget(this)),
      m_placeholder(
          new ToneLabel(QStringLiteral("No integration selected."), ColorRole::secondaryLabel, this)) {
    // The layout may ask for more (long labels, a larger font); it is never squeezed below that.
    resize(paneWidth, paneHeight);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(20);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    m_tableView->setFixedWidth(listWidth);
    m_tableView->setAccessibleName(QStringLiteral("Integrations"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setTextElideMode(Qt::ElideRight);
    m_tableView->setUniformItemSizes(true);
    left->addWidget(m_tableView, 1);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(m_addButton);
    segments->addWidget(m_removeButton);
    segments->addStretch(1);
    left->addLayout(segments);
    root->addLayout(left);

    m_providerLabel->setFont(uiFont(13, QFont::DemiBold));
    m_credentialsLayout->setContentsMargins(0, 0, 0, 0);
    m_credentialsLayout->setHorizontalSpacing(8);
    m_credentialsLayout->setVerticalSpacing(8);
    m_statusLabel->setFont(uiFont(11));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Room for five lines and 2 pixels more: a line spacing of 14 gives 72. The font must be set
    // before this, as the height is measured from it. A long status thus cannot push the app grid
    // out of the pane.
    m_statusLabel->setMaximumHeight(QFontMetrics(m_statusLabel->font()).lineSpacing() * 5 + 2);
    m_statusLabel->setAccessibleName(QStringLiteral("Status"));
    m_bindingsLabel->setFont(uiFont(11, QFont::DemiBold));
    m_bindingsLayout->setContentsMargins(0, 0, 0, 0);
    m_bindingsLayout->setHorizontalSpacing(8);
    m_bindingsLayout->setVerticalSpacing(6);
    // Column 2 stays empty and takes the spare width, which keeps the labels and pop-ups together
    // on the left.
    m_bindingsLayout->setColumnStretch(2, 1);
    m_bindingsLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_credentialsGrid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_connectButton->setAccessibleName(QStringLiteral("Connect"));
    m_fetchButton->setAccessibleName(m_fetchButton->text());
    m_cancelSignInButton->setAccessibleName(m_cancelSignInButton->text());
    m_cancelSignInButton->hide();
    m_spinner->hide();
    m_fetchButton->setEnabled(false);

    auto* detail = new QVBoxLayout(m_detailStack);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(8);
    detail->addWidget(m_providerLabel);
    detail->addWidget(m_credentialsGrid);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_connectButton);
    buttons->addWidget(m_fetchButton);
    buttons->addWidget(m_cancelSignInButton);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    detail->addLayout(buttons);
    detail->addWidget(m_statusLabel);
    detail->addWidget(m_bindingsLabel);
    m_bindingsScroll->setFrameShape(QFrame::NoFrame);
    // The pop-ups inside take the focus; the area itself is no stop of its own.
    m_bindingsScroll->setFocusPolicy(Qt::NoFocus);
    m_bindingsScroll->setWidgetResizable(true);
    m_bindingsScroll->setWidget(m_bindingsGrid);
    // The grid takes the room below; with it hidden the stretch keeps everything at the top.
    detail->addWidget(m_bindingsScroll, 100);
    detail->addStretch(1);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    // The details and the placeholder share this column; refreshDetail shows one and hides the
    // other, so the visible one gets the full height.
    right->addWidget(m_detailStack, 1);
    m_placeholder->setAlignment(Qt::AlignCenter);
    right->addWidget(m_placeholder, 1);
    root->addLayout(right, 1);

    // addIntegration has two overloads, so the one without arguments must be named.
    connect(m_addButton, &QToolButton::clicked, this,
            qOverload<>(&IntegrationsViewController::addIntegration));
    connect(m_removeButton, &QToolButton::clicked, this, &IntegrationsViewController::removeIntegration);
    connect(m_connectButton, &QPushButton::clicked, this, &IntegrationsViewController::connectSelected);
    connect(m_fetchButton, &QPushButton::clicked, this, &IntegrationsViewController::fetchNow);
    connect(m_cancelSignInButton, &QPushButton::clicked, this, &IntegrationsViewController::cancelSignIn);
    connect(m_tableView, &QListWidget::currentRowChanged, m_model, &IntegrationsModel::select);
    connect(m_model, &IntegrationsModel::listChanged, this, &IntegrationsViewController::reloadTable);
    connect(m_model, &IntegrationsModel::changed, this, &IntegrationsViewController::refreshDetail);
    connect(m_model, &IntegrationsModel::bindingsChanged, this, &IntegrationsViewController::rebuildBindings);
    // The field takes the focus only in a visible window. A key without a field gives null and is
    // ignored.
    connect(m_model, &IntegrationsModel::credentialMissing, this, [this](const QString& key) {
        if (QLineEdit* focus = m_credentialControls.value(key); focus && window()->isVisible())
            focus->setFocus(Qt::OtherFocusReason);
    });

    // The model may have had a list and a selection before the connections above existed, so the
    // first state is fetched here instead of waiting for a signal.
    updateIcons();
    reloadTable();
    refreshDetail();
    rebuildBindings();
}

// The model is a child of the pane, so Qt deletes it after this body has run, when the pane's own
// members are already gone. Cutting its connections to the pane keeps a late signal from reaching
// slots that use those members.
IntegrationsViewController::~IntegrationsViewController() {
    m_model->disconnect(this);
}

// Turns the environment's functions into the form the model calls. It is static and works from the
// environment alone because it runs while the pane's members are still being initialised. The
// lambdas hold copies, since the environment ends with the constructor.
IntegrationsModel::Operations IntegrationsViewController::operations(const Environment& environment) {
    IntegrationsModel::Operations ops;
    if (const auto fetch = environment.fetchIntegrationNow)
        ops.fetchIntegrationNow = [fetch](const QUuid& id, QObject* context,
                                          IntegrationsModel::FetchDone done) {
            // Success passes the outcome with an empty error text; failure passes no outcome and
            // the error's description.
            fetch(id, context, [done](const AgentCallResult<IntegrationFetchOutcome>& result) {
                if (result.ok())
                    done(result.value(), QString());
                else
                    done(std::nullopt, result.error().description());
            });
        };
    const GoogleSignIn::OpenBrowser openBrowser = environment.openBrowser;
    // Starts one browser sign-in and returns the function that cancels it. Each attempt has its
    // own GoogleSignIn, which is released on either outcome with deleteLater, because it is still
    // sending the signal at that moment.
    ops.signIn = [openBrowser](const QString& clientID, QObject* context,
                               IntegrationsModel::SignInDone done) -> std::function<void()> {
        auto* signIn = new GoogleSignIn(openBrowser, context);
        QPointer<GoogleSignIn> running(signIn);
        connect(signIn, &GoogleSignIn::failed, context, [signIn, done](const QString& description) {
            signIn->deleteLater();
            done(std::nullopt, description);
        });
        connect(signIn, &GoogleSignIn::signedIn, context, [signIn, done](const GoogleOAuth::Tokens& tokens) {
            signIn->deleteLater();
            // A sign-in without a refresh token is passed on as an empty string with no error
            // text, which differs from the missing value that a failure gives.
            done(tokens.refreshToken.value_or(QString()), QString());
        });
        // Started after both connections are made, so that even an immediate failure is reported.
        signIn->signIn(clientID);
        // The model may keep this function longer than the sign-in lives. The QPointer is null by
        // then, and cancelling does nothing.
        return [running] {
            if (running) running->cancel();
        };
    };
    return ops;
}

// This getter and the three after it are defined here because the header only forward-declares
// ToneLabel, and converting it to a QLabel needs the full class.
QLabel* IntegrationsViewController::providerLabel() const {
    return m_providerLabel;
}

QLabel* IntegrationsViewController::statusLabel() const {
    return m_statusLabel;
}

QLabel* IntegrationsViewController::placeholder() const {
    return m_placeholder;
}

QLabel* IntegrationsViewController::bindingsLabel() const {
    return m_bindingsLabel;
}

// Pop-ups dropped by a rebuild remain children of the grid until the event loop deletes them, so
// two may carry the same appIndex for a while. clearGrid has hidden the old one, and the
// visibility test skips it. isVisibleTo looks no higher than the grid, so a pane that is not on
// screen can still give its pop-up.
QComboBox* IntegrationsViewController::bindingPopUp(int appIndex) const {
    for (QComboBox* popUp : m_bindingsGrid->findChildren<QComboBox*>())
        if (popUp->property("appIndex").toInt() == appIndex && popUp->isVisibleTo(m_bindingsGrid))
            return popUp;
    return nullptr;
}

// The symbols are tinted for the current palette, so they are tinted again when it changes, as on
// a switch between light and dark.
void IntegrationsViewController::changeEvent(QEvent* event) {
    SettingsTab::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateIcons();
}

void IntegrationsViewController::updateIcons() {
    SettingsSections::tintSymbols({m_addButton, m_removeButton}, this);
}

// MARK: the model shown

void IntegrationsViewController::selectRow(int row) {
    // Goes through the list rather than the model, so it takes the same path as a click:
    // currentRowChanged then tells the model.
    m_tableView->setCurrentRow(row);
}

void IntegrationsViewController::reloadTable() {
    // Also called while the list reports the user's own pick: then the rows and the pick stand.
    const QSignalBlocker blocker(m_tableView);
    // The rows are replaced only when the names differ. The blocked signals matter here: clear()
    // would otherwise report that no row is current, and the model would take that as the user's
    // pick.
    const QStringList names = m_model->names();
    QStringList shown;
    for (int row = 0; row < m_tableView->count(); ++row) shown.append(m_tableView->item(row)->text());
    if (shown != names) {
        m_tableView->clear();
        m_tableView->addItems(names);
    }
    // Clearing also drops the current row, so it is set again from the model, which decides what
    // is selected.
    if (m_tableView->currentRow() != m_model->selectedRow())
        m_tableView->setCurrentRow(m_model->selectedRow());
}

// Brings the right side in line with the model. The shared controls are set in every case, even
// with nothing selected; the provider's name, fields and button title follow only when there is a
// provider to describe them.
void IntegrationsViewController::refreshDetail() {
    const IntegrationsModel& model = *m_model;
    const std::optional<Integration> integration = model.selectedIntegration();
    m_detailStack->setVisible(integration.has_value());
    m_placeholder->setVisible(!integration);
    m_removeButton->setEnabled(integration.has_value());
    const bool busy = model.isBusy();
    m_spinner->setVisible(busy);
    m_connectButton->setEnabled(!busy);
    // Fetching also needs at least one listed resource, so the button stays off until the model
    // has some.
    m_fetchButton->setEnabled(!busy && !model.resources().isEmpty());
    m_cancelSignInButton->setVisible(model.isSigningIn());
    const IntegrationRules::Status status = model.status();
    m_statusLabel->setRole(status.isError ? ColorRole::systemRed : ColorRole::secondaryLabel);
    m_statusLabel->setText(status.text);
    const IntegrationProviderDescriptor* provider = model.selectedProvider();
    if (!integration || !provider) return;
    m_providerLabel->setText(provider->displayName);
    // Must come before the loop below, which fills whatever fields are present and would otherwise
    // fill those of the previous provider.
    rebuildCredentialFields(*provider);
    // A field that already shows the right text is left alone. setText moves the cursor to the end
    // and drops the undo history, which would disturb someone typing in the middle of a field
    // whenever the model reports a change.
    for (auto it = m_credentialControls.cbegin(); it != m_credentialControls.cend(); ++it)
        if (const QString text = model.credential(it.key()); it.value()->text() != text)
            it.value()->setText(text);
    m_connectButton->setText(model.connectTitle());
}

// Builds one row per credential, keyed by the provider's id. Two integrations of the same provider
// share the widgets, and refreshDetail swaps just the texts, so focus and cursor survive a
// refresh. Another id discards the fields and builds new ones.
void IntegrationsViewController::rebuildCredentialFields(const IntegrationProviderDescriptor& provider) {
    if (m_builtFieldsForProviderID == provider.id) return;
    m_builtFieldsForProviderID = provider.id;
    clearGrid(m_credentialsLayout);
    // The map still points at the fields just given up for deletion, so it is emptied before new
    // ones go in.
    m_credentialControls.clear();
    // The tab chain starts here and each field is hooked behind the one before. Two fields give:
    // remove, first field, second field, Connect, Fetch Now, Cancel Sign-In.
    QWidget* previous = m_removeButton;
    int row = 0;
    for (const CredentialField& field : provider.credentialFields) {
        auto* label = qsw::plainLabel(mnemonicFree(field.label) + u':', m_credentialsGrid);
        auto* edit = new QLineEdit(m_credentialsGrid);
        if (field.isSecret) edit->setEchoMode(QLineEdit::Password);
        if (field.placeholder) edit->setPlaceholderText(*field.placeholder);
        edit->setObjectName(field.key);
        edit->setAccessibleName(field.label);
        edit->setMinimumWidth(fieldWidth);
        label->setBuddy(edit);
        m_credentialControls.insert(field.key, edit);
        const QString key = field.key;
        // Filled before the connections are made, so the stored value is not reported back as
        // typing.
        edit->setText(m_model->credential(key));
        connect(edit, &QLineEdit::textChanged, m_model,
                [this, key](const QString& text) { m_model->setCredential(key, text); });
        // Each change of text reaches the model at once through setCredential; the commit waits
        // until the user presses Return or leaves the field.
        connect(edit, &QLineEdit::editingFinished, m_model, [this, key] { m_model->commitCredential(key); });
        m_credentialsLayout->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_credentialsLayout->addWidget(edit, row, 1);
        ++row;
        // Help text takes a row of its own under the field, so rows and fields do not match one to
        // one: a first field with help fills rows 0 and 1, and the next starts at 2.
        if (field.help) {
            auto* help = new ToneLabel(*field.help, ColorRole::secondaryLabel, m_credentialsGrid);
            help->setFont(uiFont(11));
            help->setWordWrap(true);
            help->setFixedWidth(helpWidth);
            help->setContentsMargins(0, 2, 0, 0);
            m_credentialsLayout->addWidget(help, row, 1);
            ++row;
        }
        QWidget::setTabOrder(previous, edit);
        previous = edit;
    }
    // With no credential fields, previous is still the remove button and the chain goes straight
    // on to Connect.
    QWidget::setTabOrder(previous, m_connectButton);
    QWidget::setTabOrder(m_connectButton, m_fetchButton);
    QWidget::setTabOrder(m_fetchButton, m_cancelSignInButton);
}

// Builds one row per tracked app from scratch. The old rows go first even when the grid is then
// hidden, so bindingPopUp finds nothing that no longer applies. An app's position in the model's
// list serves as grid row, appIndex and argument to bind, so the grid must be rebuilt when that
// list changes.
void IntegrationsViewController::rebuildBindings() {
    clearGrid(m_bindingsLayout);
    const IntegrationsModel& model = *m_model;
    if (!model.showsBindings()) {
        m_bindingsLabel->hide();
        m_bindingsScroll->hide();
        return;
    }
    m_bindingsLabel->setText(model.bindingsHeading());
    m_bindingsLabel->show();
    m_bindingsScroll->show();
    const QList<TrackedApp> apps = model.apps();
    QWidget* previous = m_cancelSignInButton;
    for (int index = 0; index < apps.size(); ++index) {
        const TrackedApp& app = apps.at(index);
        auto* label = qsw::plainLabel(mnemonicFree(app.name), m_bindingsGrid);
        auto* popUp = new QComboBox(m_bindingsGrid);
        // "None" takes item 0, so the resource at position k sits at item k + 1. boundItem and
        // bind both count this way: the second of two resources is item 2.
        popUp->addItem(QStringLiteral("None"));
        for (const IntegrationResource& resource : model.resources())
            popUp->addItem(IntegrationRules::resourceTitle(resource));
        popUp->setCurrentIndex(model.boundItem(index));
        popUp->setProperty("appIndex", index);
        popUp->setAccessibleName(app.name);
        label->setBuddy(popUp);
        // activated comes only from a pick by the user, so setting the current index above does
        // not bind anything.
        connect(popUp, &QComboBox::activated, m_model,
                [this, index](int item) { m_model->bind(index, item); });
        m_bindingsLayout->addWidget(label, index, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_bindingsLayout->addWidget(popUp, index, 1);
        QWidget::setTabOrder(previous, popUp);
        previous = popUp;
    }
}

// MARK: actions

void IntegrationsViewController::addIntegration() {
    const QList<IntegrationProviderDescriptor>& offered = m_model->offered();
    if (offered.isEmpty()) return;
    if (offered.size() == 1) {
        addIntegration(offered.first());
        return;
    }
    // Each call makes a new menu; without deletion on close they would pile up as children of the
    // pane.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const IntegrationProviderDescriptor& provider : offered) {
        // popup returns at once and the action runs later, so it keeps just the id and looks the
        // provider up again. An id that finds none adds nothing.
        const QString id = provider.id;
        menu->addAction(provider.displayName, this, [this, id] {
            if (const IntegrationProviderDescriptor* found = IntegrationProviderDescriptor::lookup(id))
                addIntegration(*found);
        });
    }
    // popup expects screen coordinates; the menu opens 4 pixels below the button.
    menu->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height() + 4)));
}

// The first field is looked up after add, because the signals the model sends during that call are
// what let refreshDetail build the fields. Looking it up earlier could give a field of the
// previous provider.
void IntegrationsViewController::addIntegration(const IntegrationProviderDescriptor& provider) {
    m_model->add(provider);
    if (!provider.credentialFields.isEmpty() && window()->isVisible())
        if (QLineEdit* first = m_credentialControls.value(provider.credentialFields.first().key))
            first->setFocus(Qt::OtherFocusReason);
}

void IntegrationsViewController::removeIntegration() {
    const std::optional<Integration> integration = m_model->selectedIntegration();
    if (!integration) return;
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = IntegrationRules::removeMessage(integration->name);
    alert.informativeText = IntegrationRules::removeDetail();
    alert.buttons = {{QStringLiteral("Remove"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    // Both numbers are positions in the button list above, as is the number the callback gets: 0
    // is Remove, 1 is Cancel.
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("RemoveIntegrationAlert");
    // The id is taken when the question is asked, so the answer applies to the integration named
    // in it even if the selection has changed since.
    const QUuid id = integration->id;
    qsw::showAlert(alert, window(), this, [this, id](int button) {
        if (button == 0) m_model->remove(id);
    });
}

// This action and the two below return no result; what comes of them reaches the pane through the
// model's signals.
void IntegrationsViewController::connectSelected() {
    m_model->connectSelected();
}

void IntegrationsViewController::cancelSignIn() {
    m_model->cancelSignIn();
}

void IntegrationsViewController::fetchNow() {
    m_model->fetchNow();
}

}  // namespace orv
