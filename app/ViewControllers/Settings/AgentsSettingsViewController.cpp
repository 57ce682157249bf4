/*
 * Lays out the agent settings and mirrors an AgentsSettingsModel, which makes the decisions. The
 * user's picks go to the model through the pop-ups' activated signals, and the model's own signals
 * redraw the menus, the sign-in area, the tool-box note and the usage cards. The sign-in area is
 * filled in two steps: refreshSignIn empties it and either shows an install prompt or starts a
 * check, and signInStatusKnown adds the sign-in prompt, the key row or a note when the answer
 * comes. m_signInPrompt names the prompt in use, and refreshes are skipped while it is signing in,
 * so that a sign-in under way is not torn down.
 */
#include "app/ViewControllers/Settings/AgentsSettingsViewController.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"
#include "app/Views/AI/AIInstallPromptView.h"
#include "app/Views/AI/AISignInPromptView.h"
#include "app/Views/AI/AIUsageCardView.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Settings/SettingsSections.h"
#include "platform/AppEnvironment.h"
#include "platform/Error.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr int noneTag = AgentsSettingsModel::noneTag;
constexpr int menuWidth = 250;

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here. The
// sign-in container and the usage table must therefore be declared before the layouts built on
// them.
AgentsSettingsViewController::AgentsSettingsViewController(SettingsContext& context, QWidget* parent)
    : SettingsTab(parent),
      m_context(context),
      m_model(new AgentsSettingsModel(context.store, context.defaults, operations(context), this)),
      m_popup(new QComboBox(this)),
      m_modelPopup(new QComboBox(this)),
      m_effortPopup(new QComboBox(this)),
      m_openRouterModelButton(new QPushButton(this)),
      m_signInContainer(new QWidget(this)),
      m_signInLayout(new QVBoxLayout(m_signInContainer)),
      m_usageTable(new QWidget(this)),
      m_usageLayout(new QVBoxLayout(m_usageTable)),
      m_usageScroll(new QScrollArea(this)) {
    QVBoxLayout* column = SettingsSections::makePage(this);
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Primary Agent"), this));
    QVBoxLayout* agent = SettingsSections::addGroup(column, 8);
    QLabel* explanation = SettingsSections::makeNoteLabel(
        QStringLiteral("The chosen model and effort are used for reports, insights, and chats. Usage counts "
                       "against your subscription or plan."),
        this);
    explanation->setContentsMargins(0, 0, SettingsSections::indent, 0);
    agent->addWidget(explanation);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const auto addRow = [this, grid](int row, const QString& title, QWidget* control) {
        auto* label = qsw::plainLabel(title, this);
        // QLabel needs a buddy before an ampersand in its text works as a keyboard shortcut that
        // moves the focus.
        label->setBuddy(control);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    // The model pop-up and the OpenRouter button share one grid cell, and refreshMenus shows one
    // or the other. The fixed width of their container keeps the column steady when they are
    // swapped.
    auto* modelControl = new QWidget(this);
    auto* modelLayout = new QVBoxLayout(modelControl);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    modelLayout->addWidget(m_modelPopup);
    modelLayout->addWidget(m_openRouterModelButton);
    modelControl->setFixedWidth(menuWidth);
    addRow(0, QStringLiteral("&Agent:"), m_popup);
    addRow(1, QStringLiteral("&Model:"), modelControl);
    addRow(2, QStringLiteral("&Effort:"), m_effortPopup);
    grid->setColumnStretch(2, 1);
    agent->addLayout(grid);
    m_popup->setFixedWidth(menuWidth);
    m_effortPopup->setFixedWidth(menuWidth);
    m_popup->setAccessibleName(QStringLiteral("Agent"));
    m_modelPopup->setAccessibleName(QStringLiteral("Model"));
    m_effortPopup->setAccessibleName(QStringLiteral("Effort"));
    m_openRouterModelButton->setAccessibleName(QStringLiteral("OpenRouter model"));
    m_openRouterModelButton->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
    // A button puts its icon at the leading edge, so the right-to-left direction moves the chevron
    // to the right end while the style sheet keeps the text on the left.
    m_openRouterModelButton->setLayoutDirection(Qt::RightToLeft);
    m_openRouterModelButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("chevron.down"), 12, ColorRole::secondaryLabel, this));
    m_openRouterModelButton->hide();

    m_signInLayout->setContentsMargins(0, 0, SettingsSections::indent, 0);
    m_signInContainer->hide();
    agent->addWidget(m_signInContainer);
    // Qt adds the group's own spacing between widgets as well, so it is taken off here: with a
    // spacing of 8, an extra 4 gives a gap of 12.
    agent->addSpacing(12 - agent->spacing());
    QLabel* privacy = SettingsSections::makeNoteLabel(QString(), this);
    privacy->setTextFormat(Qt::RichText);
    // The address is escaped because it stands inside a quoted HTML attribute, where a quote or an
    // ampersand would otherwise change the markup.
    privacy->setText(
        QStringLiteral("Your app’s data is sent to the chosen agent when it writes reports, insights, or "
                       "chat replies. <a href=\"%1\">Privacy Policy</a>")
            .arg(AppEnvironment::privacyPolicyURL().toString().toHtmlEscaped()));
    privacy->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this on, QLabel would open the link itself and not send linkActivated, and the
    // context's openURL would be bypassed.
    privacy->setOpenExternalLinks(false);
    privacy->setAccessibleName(QStringLiteral("Privacy Policy"));
    privacy->setContentsMargins(0, 0, SettingsSections::indent, 0);
    connect(privacy, &QLabel::linkActivated, this, [this](const QString& link) {
        if (m_context.openURL) m_context.openURL(QUrl(link));
    });
    agent->addWidget(privacy);
    // Its reason is the sandbox program's own words: plain text. Without a box, where the tools can
    // change everything, a warning rather than a footnote.
    QLabel* box = SettingsSections::makeNoteLabel(QString(), this);
    box->setTextFormat(Qt::PlainText);
    box->setAccessibleName(QStringLiteral("AI tools' box"));
    box->setContentsMargins(0, 0, SettingsSections::indent, 0);
    box->hide();
    agent->addWidget(box);
    // The plain note and this warning are two widgets for one message. Both start hidden, and the
    // model's answer shows one and hides the other.
    auto* unboxed = new SetupNote(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                                  QString(), 12, this);
    unboxed->setObjectName(QStringLiteral("AIToolsUnboxed"));
    unboxed->setContentsMargins(0, 0, SettingsSections::indent, 0);
    unboxed->hide();
    agent->addWidget(unboxed);
    connect(m_model, &AgentsSettingsModel::toolBoxKnown, this,
            [box, unboxed](const QString& text, bool warning) {
                box->setText(text);
                box->setVisible(!warning);
                unboxed->setText(text);
                unboxed->setVisible(warning);
            });
    // Asked after the connection above, so that an answer given at once is not lost.
    m_model->checkToolBox();
    column->addSpacing(SettingsSections::afterGroup - column->spacing());
    column->addWidget(SettingsSections::makeSeparator(this));
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Usage"), this));
    QVBoxLayout* usage = SettingsSections::addGroup(column, 10, 0);
    m_usageLayout->setContentsMargins(0, 0, 0, 0);
    m_usageLayout->setSpacing(10);
    // The table already has its layout from the initialiser list, which QScrollArea needs to size
    // its contents. From here the scroll area owns the table.
    m_usageScroll->setWidget(m_usageTable);
    m_usageScroll->setWidgetResizable(true);
    m_usageScroll->setFrameShape(QFrame::NoFrame);
    m_usageScroll->setFocusPolicy(Qt::NoFocus);
    m_usageScroll->setAccessibleName(QStringLiteral("Usage"));
    m_usageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_usageScroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the background fill on for the widget it is given.
    m_usageTable->setAutoFillBackground(false);
    m_usageScroll->setContentsMargins(0, 0, SettingsSections::indent, 0);
    usage->addWidget(m_usageScroll, 1);
    QLabel* usageNote = SettingsSections::makeNoteLabel(
        QStringLiteral(
            "Cached tokens are text the agent re-reads at each step, such as your app’s data. They "
            "cost far less than uncached tokens."),
        this);
    usageNote->setContentsMargins(0, 0, SettingsSections::indent, 0);
    usage->addWidget(usageNote);
    // No trailing stretch: the room left goes to the usage cards, up to their own height.

    connect(m_popup, &QComboBox::activated, m_model, [this](int index) {
        bool ok = false;
        // The item's data is used, not its position, as the separator shifts the positions. An
        // item without a number leaves ok false and is ignored.
        const int tag = m_popup->itemData(index).toInt(&ok);
        if (ok) m_model->chooseTag(tag);
    });
    // activated is sent for the user's choices and not for setCurrentIndex, so refreshMenus can
    // set the pop-ups without sending the choice back to the model.
    connect(m_modelPopup, &QComboBox::activated, m_model, [this](int index) {
        const QVariant data = m_modelPopup->itemData(index);
        // An entry that has no value carries an empty QVariant and is ignored when picked.
        if (data.typeId() == QMetaType::QString) m_model->chooseModel(data.toString());
    });
    // The effort menu sends the position itself, so its items must stay in the order of the
    // model's effort menu, with nothing put between them.
    connect(m_effortPopup, &QComboBox::activated, m_model, &AgentsSettingsModel::chooseEffort);
    connect(m_model, &AgentsSettingsModel::aiBackendChosen, this,
            &AgentsSettingsViewController::aiBackendChosen);
    connect(m_model, &AgentsSettingsModel::changed, this, &AgentsSettingsViewController::refreshMenus);
    connect(m_model, &AgentsSettingsModel::signInAreaOutdated, this,
            &AgentsSettingsViewController::refreshSignIn);
    connect(m_model, &AgentsSettingsModel::openRouterKeyWanted, this,
            &AgentsSettingsViewController::showOpenRouterKeyEntry);
    connect(m_model, &AgentsSettingsModel::signInStatusKnown, this,
            &AgentsSettingsViewController::signInStatusKnown);
    connect(m_model, &AgentsSettingsModel::usageLoaded, this, &AgentsSettingsViewController::showUsage);
    connect(m_openRouterModelButton, &QPushButton::clicked, this,
            &AgentsSettingsViewController::showOpenRouterModelChooser);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) applicationDidBecomeActive();
    });
    // The first fill of the menus, after the connections are in place. The usage cards wait for
    // usageLoaded and the sign-in area for the model's signals.
    refreshMenus();
}

// The model is a child and is deleted in the base class destructor, after this class's members.
// Cutting its signals first keeps it from calling into a page that is half destroyed, also while
// the chooser closes.
AgentsSettingsViewController::~AgentsSettingsViewController() {
    m_model->disconnect(this);
    if (m_chooser) m_chooser->close();
}

// Called while the members are still being initialised, so it may use nothing but its argument.
// The fields are filled once, and replacing a callback in the context later does not reach the
// model.
AgentsSettingsModel::Operations AgentsSettingsViewController::operations(const SettingsContext& context) {
    AgentsSettingsModel::Operations ops;
    ops.installedAIBackends = context.installedAIBackends;
    ops.resolveAIExecutable = context.resolveAIExecutable;
    ops.aiSignInStatus = context.aiSignInStatus;
    ops.discoverModelCatalog = context.discoverModelCatalog;
    ops.hasOpenRouterKey = context.aiSignInActions.hasStoredKey;
    ops.removeOpenRouterKey = context.removeOpenRouterKey;
    ops.clearCredentialsExpiredCards = context.clearCredentialsExpiredCards;
    ops.aiToolBox = context.aiToolBox;
    return ops;
}

// ---- the menus ----

void AgentsSettingsViewController::refreshMenus() {
    // Each menu is compared with the one last shown and rebuilt when it differs. A changed signal
    // that concerns one menu thus leaves the items of the others alone.
    const AgentsSettingsModel& model = *m_model;
    if (const QStringList titles = model.backendTitles(); m_shownTitles != titles) {
        m_shownTitles = titles;
        m_popup->clear();
        // Each title carries its position as data. With two agents the pop-up holds 0, 1, a
        // separator at position 2 and None at position 3, whose data is noneTag.
        for (int index = 0; index < titles.size(); ++index) m_popup->addItem(titles.at(index), index);
        m_popup->insertSeparator(int(titles.size()));
        m_popup->addItem(QStringLiteral("None"), noneTag);
    }
    // Runs on every call, since the picked agent can change while the titles stay the same. The
    // tag is searched for because None stands one position further on than the agents' count
    // suggests.
    m_popup->setCurrentIndex(m_popup->findData(model.selectedTag()));

    if (const AgentsSettingsModel::ModelMenu& menu = model.modelMenu(); m_shownModelMenu != menu) {
        m_shownModelMenu = menu;
        m_modelPopup->clear();
        // Visibility is switched for both controls together, so the cell shows exactly one of them
        // after a change of menu.
        m_modelPopup->setVisible(!menu.isButton);
        m_openRouterModelButton->setVisible(menu.isButton);
        if (menu.isButton) {
            m_openRouterModelButton->setText(menu.buttonTitle);
            m_openRouterModelButton->setEnabled(menu.enabled);
            m_openRouterModelButton->setToolTip(
                menu.buttonToolTip.isEmpty() ? QString() : qsw::plainToolTip(menu.buttonToolTip));
        } else {
            // An entry without a value gets an empty QVariant, which the activated handler
            // recognises by its type.
            for (const AgentsSettingsModel::MenuItem& item : menu.items)
                m_modelPopup->addItem(item.title, item.value ? QVariant(*item.value) : QVariant());
            m_modelPopup->setCurrentIndex(menu.current);
            m_modelPopup->setEnabled(menu.enabled);
        }
    }
    if (const AgentsSettingsModel::EffortMenu& menu = model.effortMenu(); m_shownEffortMenu != menu) {
        m_shownEffortMenu = menu;
        m_effortPopup->clear();
        for (const AgentsSettingsModel::MenuItem& item : menu.items)
            m_effortPopup->addItem(item.title, item.value ? QVariant(*item.value) : QVariant());
        m_effortPopup->setCurrentIndex(menu.current);
        m_effortPopup->setEnabled(menu.enabled);
    }
}

void AgentsSettingsViewController::showUsage(const AIUsageStore::Totals& totals) {
    // Old cards are hidden at once and deleted later from the event loop. The layout leaves hidden
    // widgets out of its size, so they do not count in the height worked out below.
    for (QWidget* child : m_usageTable->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    QList<AIUsageCardView*> cards;
    for (int value = 0; value < AIBackend::count; ++value) {
        const auto backend = static_cast<AIBackend::Value>(value);
        const AIUsageStore::Totals::Window window = totals.byBackend.value(backend);
        // An agent without tokens in the last seven days gets no card, and cards appear in the
        // order of the backend values.
        if (window.lastSevenDays.tokens <= 0) continue;
        auto* card = new AIUsageCardView(backend, window.today, window.lastSevenDays, m_usageTable);
        m_usageLayout->addWidget(card);
        // A child added to a parent that is already on screen stays hidden until it is shown, and
        // the layout would count it as empty.
        card->show();
        cards.append(card);
    }
    if (cards.isEmpty()) {
        QLabel* none = SettingsSections::makeNoteLabel(QStringLiteral("No agent usage in the last 7 days."),
                                                       m_usageTable);
        m_usageLayout->addWidget(none);
        none->show();
    }
    // Several cards: the first shows whole and the next peeks out, the rest scrolls.
    m_usageLayout->activate();
    const int all = m_usageLayout->sizeHint().height();
    // The 10 is the layout's spacing and the 40 the visible strip of the second card. Two cards of
    // 110 give all = 230 and peek = 160, so the area is at most 160 high; one card uses its full
    // 110.
    const int peek = cards.size() > 1 ? cards.first()->sizeHint().height() + 10 + 40 : all;
    // The page keeps its size: when it is short the cards scroll rather than push the note off.
    const int height = std::min(all, peek) + 2 * m_usageScroll->frameWidth();
    m_usageScroll->setMaximumHeight(height);
    // The minimum is kept at 60 or less so that the page can squeeze the area. A limit of 160
    // gives a range of 60 to 160, while a single line of 16 gets a fixed 16.
    m_usageScroll->setMinimumHeight(std::min(height, 60));
}

void AgentsSettingsViewController::willAppear() {
    m_model->willAppear();
}

void AgentsSettingsViewController::willDisappear() {
    m_model->willDisappear();
}

void AgentsSettingsViewController::applicationDidBecomeActive() {
    // A page that is not on screen does no look-up when the application becomes active.
    if (!window()->isVisible() || !isVisible()) return;
    // A sign-in can send the user to another program and back, and the return must not rebuild the
    // area under it.
    if (m_signInPrompt && m_signInPrompt->isSigningIn()) return;
    // Catches a tool installed or removed while the user was elsewhere. Without a change the page
    // is left as it is.
    if (m_model->installedBackendsChanged()) m_model->refreshInstalledBackends();
}

// ---- the sign-in area ----

void AgentsSettingsViewController::refreshSignIn() {
    // A running sign-in keeps its prompt, whatever made the area outdated. Code that does want the
    // prompt replaced sets m_signInPrompt to null first.
    if (m_signInPrompt && m_signInPrompt->isSigningIn()) return;
    clearSignInArea();
    // With None as the setting the area stays empty, unless the picked agent is one whose tool is
    // missing; then the install prompt is still wanted.
    if (!m_model->pickedMissing() && m_model->settingIsNone()) return;
    // From here on the model must have a shown backend, as its value is taken without a test.
    const AIBackend shown = *m_model->shownBackend();
    if (!m_model->backends().contains(shown) || !m_model->activeBackend()) {
        showInstallPrompt(shown);
        return;
    }
    // The result comes back through signInStatusKnown, which adds to the area emptied above.
    m_model->checkSignIn();
}

void AgentsSettingsViewController::clearSignInArea() {
    // The old prompt exists until the event loop deletes it, so the pointer is dropped now;
    // otherwise a discarded prompt could still hold off a refresh.
    m_signInPrompt = nullptr;
    for (QWidget* child : m_signInContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Deferred because this can run inside a signal of the very prompt being removed, as when
        // a cancelled key change calls refreshSignIn. Deleting it directly would destroy the
        // sender during its own signal.
        child->deleteLater();
    }
    m_signInContainer->hide();
}

void AgentsSettingsViewController::showInstallPrompt(AIBackend backend) {
    // The prompt refers to this check, so the check belongs to the page rather than the prompt and
    // is released once the prompt is destroyed. That keeps it alive for the prompt's whole life.
    auto* check = new AIToolCheck(backend, m_context.aiInstallLookUp, this);
    auto* prompt = new AIInstallPromptView(*check, false, m_signInContainer);
    connect(prompt, &QObject::destroyed, check, &QObject::deleteLater);
    connect(prompt, &AIInstallPromptView::installPageRequested, this, [this](const QUrl& url) {
        if (m_context.openURL) m_context.openURL(url);
    });
    // The backend is captured by value, so the model hears which tool was found even if another
    // agent has been picked since.
    connect(prompt, &AIInstallPromptView::found, m_model, [this, backend] { m_model->toolFound(backend); });
    m_signInLayout->addWidget(prompt);
    m_signInContainer->show();
}

void AgentsSettingsViewController::signInStatusKnown(AIBackend backend, bool signedIn, const QString& note) {
    // Not signed in: whatever the area holds gives way to a prompt. The signed-in path further
    // down adds widgets without clearing and relies on refreshSignIn having done so.
    if (!signedIn) {
        clearSignInArea();
        auto* signIn = new AISignInModel(backend, m_context.aiSignInActions, this);
        auto* prompt = new AISignInPromptView(*signIn, AISignIn::notSignedInMessage(backend), false,
                                              std::nullopt, m_context.aiSignInActions, m_signInContainer);
        // The sign-in model is a child of the page and goes when its prompt is gone, since the
        // prompt works on a reference to it.
        connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
        connect(prompt, &AISignInPromptView::finished, this, [this, backend](bool succeeded) {
            // A failed or cancelled attempt changes nothing here, and the prompt stays for another
            // try.
            if (succeeded) signInDidSucceed(backend);
        });
        m_signInLayout->addWidget(prompt);
        m_signInContainer->show();
        // From now on refreshSignIn and applicationDidBecomeActive can see whether this prompt is
        // busy.
        m_signInPrompt = prompt;
        return;
    }
    // A signed-in OpenRouter has a stored key to manage, so it gets the row for changing or
    // removing it. The note, if there is one, goes below.
    if (backend == AIBackend::openRouter) showOpenRouterKeyRow();
    if (!note.isEmpty()) {
        // Built from the user's own path: plain text.
        QLabel* label = SettingsSections::makeNoteLabel(QString(), m_signInContainer);
        label->setTextFormat(Qt::PlainText);
        label->setText(note);
        label->setObjectName(QStringLiteral("SignInNote"));
        label->setAccessibleName(QStringLiteral("Sign-in note"));
        m_signInLayout->addWidget(label);
        m_signInContainer->show();
    }
}

void AgentsSettingsViewController::signInDidSucceed(AIBackend backend) {
    // Cleared before the model is told, so that a refresh it sets off is not turned away by a
    // prompt that still counts as signing in.
    m_signInPrompt = nullptr;
    m_model->signedIn(backend);
}

// ---- the OpenRouter key ----

void AgentsSettingsViewController::showOpenRouterKeyRow() {
    // The row is a child of the sign-in container, and clearSignInArea removes it together with
    // the prompts and notes.
    auto* row = new QWidget(m_signInContainer);
    row->setObjectName(QStringLiteral("OpenRouterKeyRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        SettingsSections::makeNoteLabel(QStringLiteral("OpenRouter API key saved in your keyring."), row));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* change = new QPushButton(QStringLiteral("Change API Key…"), row);
    auto* remove = new QPushButton(QStringLiteral("Remove API Key"), row);
    for (QPushButton* button : {change, remove}) {
        button->setFont(uiFont(11));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(change, &QPushButton::clicked, this, &AgentsSettingsViewController::changeOpenRouterKey);
    connect(remove, &QPushButton::clicked, this, &AgentsSettingsViewController::removeOpenRouterKey);
    m_signInLayout->addWidget(row);
    m_signInContainer->show();
}

void AgentsSettingsViewController::changeOpenRouterKey() {
    showOpenRouterKeyEntry();
}

void AgentsSettingsViewController::showOpenRouterKeyEntry() {
    // Replaces the key row or an earlier prompt without asking whether a sign-in is running,
    // unlike refreshSignIn.
    clearSignInArea();
    // Read once, before the new attempt: it chooses the message and also decides below whether a
    // cancelled attempt has a key row to return to.
    const bool stored = m_model->hasOpenRouterKey();
    const QString message = stored ? QStringLiteral(
                                         "Enter a replacement OpenRouter API key. The current key stays "
                                         "active until the new one is verified.")
                                   : AISignIn::notSignedInMessage(AIBackend::openRouter);
    auto* signIn = new AISignInModel(AIBackend::openRouter, m_context.aiSignInActions, this);
    auto* prompt = new AISignInPromptView(*signIn, message, false, std::nullopt, m_context.aiSignInActions,
                                          m_signInContainer);
    connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
    // The handler for the cancelled case runs when the attempt ends, by which time the page or the
    // prompt may be gone, so it holds guarded pointers to both.
    QPointer<AgentsSettingsViewController> self(this);
    QPointer<AISignInPromptView> weakPrompt(prompt);
    connect(prompt, &AISignInPromptView::finished, this, [this](bool succeeded) {
        if (succeeded) signInDidSucceed(AIBackend::openRouter);
    });
    m_signInLayout->addWidget(prompt);
    m_signInContainer->show();
    // Set before signIn starts, so the checks for a running sign-in already apply to this attempt.
    m_signInPrompt = prompt;
    // A cancelled change puts the key row back; a failed check keeps the prompt with its message, and
    // without a key the prompt stays to try again. Only the change started here: a later try of the
    // prompt's own button ends in the prompt.
    connect(
        prompt, &AISignInPromptView::finished, this,
        [self, weakPrompt, stored](bool succeeded) {
            // Success is left to the handler connected above, which Qt calls first. With no stored
            // key the prompt is the right thing to keep showing.
            if (succeeded || !stored || !self || !weakPrompt) return;
            // A status text means the check failed and its message should stay readable. An empty
            // one means the user cancelled.
            if (!weakPrompt->statusLabel()->text().isEmpty()) return;
            // The pointer is cleared so that refreshSignIn does not return early. It then empties
            // the area and checks the sign-in again, and a signed-in answer brings the key row
            // back.
            self->m_signInPrompt = nullptr;
            self->refreshSignIn();
        },
        Qt::SingleShotConnection);
    // Starts the attempt at once, so the user need not press the prompt's own button. It comes
    // after both connections because the attempt may finish before this call returns.
    prompt->signIn();
}

void AgentsSettingsViewController::removeOpenRouterKey() {
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = QStringLiteral("Remove OpenRouter API Key?");
    alert.informativeText =
        QStringLiteral("OpenRouter chats and reports won’t work until you add another key.");
    // Position 0 is Remove and position 1 is Cancel; defaultButton, escapeButton and the handler's
    // test all rely on this order.
    alert.buttons = {{QStringLiteral("Remove API Key"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("RemoveOpenRouterKeyAlert");
    qsw::showAlert(alert, window(), this, [this](int button) {
        if (button != 0) return;
        // A failed removal is reported in a second alert. The Error is caught here because
        // exceptions must not travel through Qt's event handling.
        try {
            m_model->removeOpenRouterKey();
        } catch (const Error& error) {
            qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning,
                                              QStringLiteral("Couldn’t Remove API Key"), error.description()),
                           window(), this);
        }
    });
}

// ---- the OpenRouter model ----

void AgentsSettingsViewController::showOpenRouterModelChooser() {
    // No choices means there is no list to show, and the click then does nothing.
    const std::optional<AgentsSettingsModel::OpenRouterChoices> choices = m_model->openRouterChoices();
    if (!choices) return;
    // At most one chooser is kept open: the earlier one is closed before the pointer moves to the
    // new one.
    if (m_chooser) m_chooser->close();
    auto* chooser = new OpenRouterModelChooserViewController(choices->models, choices->selectedID,
                                                             choices->recentIDs, this);
    m_chooser = chooser;
    // The catalog the list was made from travels with the choice, so the model can judge the pick
    // against what the user saw even if it has loaded a newer catalog since.
    const AIModelCatalog opened = choices->catalog;
    QPointer<OpenRouterModelChooserViewController> weakChooser(chooser);
    connect(chooser, &OpenRouterModelChooserViewController::chosen, this,
            [this, weakChooser, opened](const AIModelChoice& model) {
                m_model->chooseOpenRouterModel(model, opened);
                // Handing over the choice runs other code that may already have closed and
                // destroyed the chooser, so the guarded pointer is tested afterwards.
                if (weakChooser) weakChooser->close();
            });
    connect(chooser, &OpenRouterModelChooserViewController::cancelled, this, [weakChooser] {
        if (weakChooser) weakChooser->close();
    });
    // Opened at the button last, when both outcomes are connected and m_chooser lets the
    // destructor close it.
    chooser->popUp(m_openRouterModelButton);
}

}  // namespace orv
