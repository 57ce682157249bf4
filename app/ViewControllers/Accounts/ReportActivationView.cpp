/*
 * Shows which apps still lack analytics reports and leads through three ways of activating them.
 * ReportActivationModel holds the state and does the work; this sheet draws it and passes clicks
 * on. Each model change refreshes the footer at once and queues a page rebuild, which replaces the
 * page widget and restores focus and scroll position. What appears depends on m_page, m_method and
 * the model's phase together: the steps give way to the first page as soon as nothing needs
 * activation. Page widgets are short-lived, so what must survive a rebuild, such as a half-typed
 * key ID, is kept in members.
 */
#include "app/ViewControllers/Accounts/ReportActivationView.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Services/Storage/DataStore.h"
#include "app/Models/Accounts/ActivationTool.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Views/Accounts/MakeKeySteps.h"
#include "app/Views/Accounts/SetupChoiceCard.h"
#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Accounts/SetupStep.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Common/WrappingTextBox.h"

namespace orv {

namespace {

using Phase = ReportActivationModel::Phase;

constexpr int activationSheetHeight = 640;

// A divider across the panel of apps.
class RowDivider : public QWidget {
public:
    RowDivider() { setFixedHeight(1); }

protected:
    // The colour is looked up at each paint, so the line follows a change of appearance without
    // being told.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ColorRoles::color(ColorRole::separator, this));
    }
};

// The askAdmin case leaves the switch and gets the text after it, as would a value that has no
// case of its own.
QString summary(ReportActivationView::Method method) {
    switch (method) {
        case ReportActivationView::Method::adminKey:
            return QStringLiteral(
                "Orvenna uses the key once to activate the reports, then forgets it. We’ll show you how to "
                "make "
                "one.");
        case ReportActivationView::Method::terminal:
            return QStringLiteral(
                "You still need an Admin key, but an open-source tool uses it instead of Orvenna, and it "
                "never "
                "leaves your computer.");
        case ReportActivationView::Method::askAdmin:
            break;
    }
    return QStringLiteral(
        "Send a short message with everything needed to someone on your team who can make an Admin key.");
}

}  // namespace

// Used on the choice card and again as the heading of the steps page, so the two read the same.
QString ReportActivationView::title(Method method) {
    switch (method) {
        case Method::adminKey:
            return QStringLiteral("Use an Admin key");
        case Method::terminal:
            return QStringLiteral("Run an open-source tool in a terminal");
        case Method::askAdmin:
            break;
    }
    return QStringLiteral("Ask someone with an Admin key");
}

// Compares what an app needed (need), what is still missing (remaining) and what has been asked
// for (requested). The missing parts are examined first, both, then daily reports, then past data.
// For an app that needed both and now lacks only past data, not yet requested, the result is
// "Daily reports active, past data still needed".
QString ReportActivationView::statusText(const ReportActivationModel::Row& row) {
    const ReportActivationNeed& r = row.remaining;
    // With both parts missing and not both requested the text is empty, and buildRows then leaves
    // out the status label.
    if (r.dailyReports && r.pastData)
        return row.requested.dailyReports && row.requested.pastData
                   ? QStringLiteral("Requested, not confirmed yet")
                   : QString();
    if (r.dailyReports)
        return row.requested.dailyReports ? QStringLiteral("Requested, not confirmed yet")
                                          : QStringLiteral("Needs daily reports only");
    if (r.pastData) {
        if (row.requested.pastData) return QStringLiteral("Requested, not confirmed yet");
        return row.need.dailyReports ? QStringLiteral("Daily reports active, past data still needed")
                                     : QStringLiteral("Needs past data only");
    }
    // Nothing is missing from here on, so the original need picks the wording: daily reports give
    // "Active", past data alone "Past data requested", and no need at all "Already active".
    if (row.need.dailyReports) return QStringLiteral("Active");
    if (row.need.pastData) return QStringLiteral("Past data requested");
    return QStringLiteral("Already active");
}

// The model must not be null, as its account is read while the base class is being constructed.
// Missing environment functions and the clock get defaults here; icon may stay empty and is tested
// where it is used.
ReportActivationView::ReportActivationView(ReportActivationModel* model, Environment environment,
                                           QWidget* parent)
    : SetupSheet(QStringLiteral("Activate Analytics Reports"), model->account().name, parent),
      m_model(model),
      m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("reportActivationSheet"));
    // The sheet becomes the model's owner, so the model is deleted with it and must not be deleted
    // by the caller.
    model->setParent(this);
    if (!m_environment.openURL)
        m_environment.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!m_environment.chooseFile)
        m_environment.chooseFile = [](QWidget* parent) {
            return SetupSheetParts::chooseKeyFile(
                parent, QStringLiteral("Choose an App Store Connect key file with the Admin role"));
        };
    if (!m_environment.clock) m_environment.clock = &TaskClock::system();

    m_back = SetupSheetParts::button(QStringLiteral("Back"), QStringLiteral("activation.back"), 13, this);
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this);
    m_status = SetupSheetParts::label(QString(), ColorRole::secondaryLabel, 12);
    m_checkAgain = SetupSheetParts::button(QStringLiteral("Check Again"),
                                           QStringLiteral("activation.checkAgain"), 13, this);
    m_done = SetupSheetParts::button(QStringLiteral("Done"), QStringLiteral("activation.done"), 13, this);
    m_primary =
        SetupSheetParts::button(QStringLiteral("Continue"), QStringLiteral("activation.primary"), 13, this);
    footer()->addWidget(m_back);
    footer()->addWidget(m_spinner);
    footer()->addWidget(m_status);
    footer()->addWidget(m_checkAgain);
    footer()->addStretch(1);
    footer()->addWidget(m_done);
    footer()->addWidget(m_primary);

    connect(m_back, &QPushButton::clicked, this, [this] { go(Page::choose, true); });
    connect(m_checkAgain, &QPushButton::clicked, this, [this] { m_model->checkAgain(); });
    connect(m_done, &QPushButton::clicked, m_model, &ReportActivationModel::closeRequested);
    // One button serves each stage. On the first page it moves to the steps; on the steps page it
    // does what the selected method calls for, either picking a key file or copying text.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (!showsSteps()) return go(Page::steps, false);
        switch (m_method) {
            case Method::adminKey:
                return chooseKeyFile();
            case Method::terminal:
                m_model->copyCommand();
                return copied();
            case Method::askAdmin:
                m_model->copyMessageForAdmin();
                return copied();
        }
    });
    connect(m_model, &ReportActivationModel::changed, this, [this] { modelChanged(); });
    // Taken before the first change arrives, so a model that was already activated does not
    // trigger the slide back in modelChanged.
    m_lastActivated = m_model->activatedWithAdminKey();
    // Built directly instead of being queued, so the sheet has its page before it is presented.
    rebuild(false, false);
}

ReportActivationView::~ReportActivationView() = default;

// Returns null, with nothing created, when the presenter's window is missing or hidden, when that
// window already has a visible dialog as a direct child, or when there are no apps. Otherwise the
// sheet belongs to that window.
ReportActivationView* ReportActivationView::presentSheet(const AccountSetupContext& context,
                                                         const Account& account, const QStringList& appIDs,
                                                         QWidget* presenter) {
    if (!presenter || !presenter->window() || !presenter->window()->isVisible()) return nullptr;
    for (const QDialog* dialog : presenter->window()->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible()) return nullptr;
    if (appIDs.isEmpty()) return nullptr;
    auto* model = new ReportActivationModel(account, appIDs, context.reportActivationOperations(account));
    Environment environment;
    // The context is copied into the function because the sheet outlives this call and the
    // reference passed in.
    environment.openURL = [context](const QUrl& url) { context.open(url); };
    AppIconService* icons = context.icons;
    // Without an icon service a null image is returned, and the row is drawn without an icon.
    environment.icon = [icons](const QString& appID) { return icons ? icons->icon(appID) : QImage(); };
    auto* sheet = new ReportActivationView(model, std::move(environment), presenter->window());
    QPointer<QWidget> weakPresenter(presenter);
    // Done and Escape only make the model emit closeRequested; this connection is what turns that
    // into closing the sheet. A sheet constructed without presentSheet needs such a connection of
    // its own.
    connect(model, &ReportActivationModel::closeRequested, sheet, [sheet, weakPresenter] {
        if (weakPresenter) sheet->dismiss();
    });
    sheet->present(presenter, activationSheetHeight);
    // Comes last, when the sheet is already up and connected, so progress and result arrive as
    // ordinary model changes.
    model->load();
    return sheet;
}

// Routes a dismissal such as Escape through the Done button, so both end in closeRequested instead
// of hiding the sheet behind the model's back.
void ReportActivationView::reject() {
    m_done->click();
}

// Gives null whenever the cards are not on the page, since rebuild empties m_cards and only the
// first page fills it.
SetupChoiceCard* ReportActivationView::card(Method method) const {
    for (const auto& [m, card] : m_cards)
        if (m == method) return card;
    return nullptr;
}

// m_page alone is not enough. It can still say steps after the model has run out of apps to
// activate, and then the first page is shown.
bool ReportActivationView::showsSteps() const {
    return m_page == Page::steps && m_model->needsActivation();
}

// An empty row list counts as pending, so the button is offered when there is no result to show.
// It is hidden in the Admin key steps, where the activation runs through the model itself; the
// other two methods are completed outside the app and need a check afterwards.
bool ReportActivationView::showsCheckAgain() const {
    const bool pending = m_model->rows().isEmpty() || !m_model->pendingRows().isEmpty();
    return m_model->phase().kind == Phase::Kind::ready && pending &&
           !(showsSteps() && m_method == Method::adminKey);
}

// Only the selection changes. The footer needs no refresh because the first page's primary button
// says Continue for each method.
void ReportActivationView::setMethod(Method method) {
    m_method = method;
    for (const auto& [m, card] : m_cards) card->setSelected(m == method);
}

// Used for moves between the pages, which slide. Leaving a page also ends the "Copied" label, so
// it does not show up on the next visit to the steps.
void ReportActivationView::go(Page page, bool back) {
    m_copied = false;
    m_page = page;
    m_lastShowsSteps = showsSteps();
    rebuild(true, back);
}

// Shows "Copied" on the primary button for two seconds. The callback holds a QPointer because the
// clock is not owned by the sheet and may fire after it is gone.
void ReportActivationView::copied() {
    m_copied = true;
    refreshFooter();
    QPointer<ReportActivationView> self(this);
    m_copiedWaits.push_back(m_environment.clock->after(std::chrono::seconds(2), [self] {
        if (!self) return;
        self->m_copied = false;
        self->refreshFooter();
    }));
}

// The text is read first, since clearing the field fires textChanged, which overwrites
// m_enteredKeyID. That signal also disables Activate, so the same Return cannot press it as the
// default button and submit a second time. After this a rebuilt page starts with an empty field.
void ReportActivationView::submitKeyID() {
    const QString typed = m_keyID ? m_keyID->text() : m_enteredKeyID;
    m_enteredKeyID.clear();
    if (m_keyID) m_keyID->clear();
    m_model->activate(typed);
}

// An empty result, such as after the file dialog was cancelled, leaves the model untouched.
void ReportActivationView::chooseKeyFile() {
    if (const std::optional<QString> path = m_environment.chooseFile(this)) m_model->useKeyFile(*path);
}

QString ReportActivationView::footerStatus() const {
    // Tests visibility relative to the sheet, so the answer is right even while the sheet itself
    // is not on screen. The label keeps its text while hidden, hence the test.
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

// Covers both the command and the message, as the two steps pages share m_textBox. Empty on the
// other pages, where the pointer is null.
QString ReportActivationView::textBoxText() const {
    if (auto* box = qobject_cast<WrappingTextBox*>(m_textBox.data())) return box->text();
    return {};
}

// Collects the texts of labels, buttons and text boxes that would be visible on the current page,
// in the order findChildren returns them. Hidden widgets are skipped, and widgets of other kinds
// add nothing.
QStringList ReportActivationView::pageTexts() const {
    QStringList texts;
    if (!pageContent()) return texts;
    for (const QWidget* widget : pageContent()->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(pageContent())) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts.append(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts.append(button->text());
        else if (const auto* box = qobject_cast<const WrappingTextBox*>(widget))
            texts.append(box->text());
    }
    return texts;
}

// Detects the step from not activated to activated. If changes report false, true, true, the
// second one requests the slide back to the first page and the third does not. The request stays
// in m_pendingSlideBack until the queued rebuild uses it, so further changes in between cannot
// lose it.
void ReportActivationView::modelChanged() {
    const bool activated = m_model->activatedWithAdminKey();
    if (activated && !m_lastActivated) {
        m_lastActivated = true;
        m_pendingSlideBack = true;
    }
    m_lastActivated = activated;
    // The footer's widgets outlive the pages, so it can be updated right away while the page has
    // to wait for the event loop.
    refreshFooter();
    scheduleRebuild();
}

void ReportActivationView::scheduleRebuild() {
    // Later, from the event loop: the change may come from a control of the page being replaced
    // (Return in the Key ID field, Try Again, Cancel), which must not be deleted under its own event.
    if (m_rebuildPending) return;
    // Several changes in one turn of the event loop lead to a single rebuild, which reads the
    // model's latest state when it runs.
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work starts, so a change caused by the rebuild itself can queue
            // another one.
            m_rebuildPending = false;
            if (std::exchange(m_pendingSlideBack, false))
                go(Page::choose, true);
            else
                rebuild(false, false);
        },
        Qt::QueuedConnection);
}

// Replaces the page with one made from the current state. Without animation the user is still on
// the same page, so its scroll position is carried over; an animated move starts at the top.
void ReportActivationView::rebuild(bool animated, bool goingBack) {
    const int scroll = !animated && pageScrollArea() ? pageScrollArea()->verticalScrollBar()->value() : 0;
    // These point into the page that is about to be replaced and are set again by the build
    // methods where the new page has such widgets. Left alone, refreshFooter could reach widgets
    // of the old page.
    m_cards.clear();
    m_keyID = nullptr;
    m_activate = nullptr;
    m_textBox = nullptr;
    // Must be recorded before refreshFooter, which compares it with the current state and would
    // otherwise queue another rebuild.
    m_lastShowsSteps = showsSteps();
    setPage(m_lastShowsSteps ? buildStepsPage() : buildFirstPage(), goingBack, animated);
    if (!animated && pageScrollArea()) pageScrollArea()->verticalScrollBar()->setValue(scroll);
    refreshFooter();
    // The old page may have taken the focus with it. The Key ID field comes first, then the
    // primary button if it can be pressed, and Done as the fallback.
    if (m_keyID)
        m_keyID->setFocus(Qt::OtherFocusReason);
    else if (m_primary->isVisible() && m_primary->isEnabled())
        m_primary->setFocus(Qt::OtherFocusReason);
    else
        m_done->setFocus(Qt::OtherFocusReason);
}

// Makes one entry per app: icon, name, check mark, status, and beneath them a problem if there is
// one.
QWidget* ReportActivationView::buildRows() {
    auto* panel = new SetupPanel;
    panel->setObjectName(QStringLiteral("activation.rows"));
    QVBoxLayout* list = SetupSheetParts::stack(panel, 0);
    bool first = true;
    for (const ReportActivationModel::Row& row : m_model->rows()) {
        // Dividers go between entries only, so three apps get two.
        if (!first) list->addWidget(new RowDivider);
        first = false;
        auto* entry = new QWidget;
        QVBoxLayout* column = SetupSheetParts::stack(entry, 4);
        column->setContentsMargins(12, 8, 12, 8);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        const QImage icon = m_environment.icon ? m_environment.icon(row.app.id) : QImage();
        if (!icon.isNull()) {
            auto* image = new QLabel;
            image->setFixedSize(24, 24);
            // Scaled to device pixels and then marked with the ratio: at a ratio of 2 the image is
            // 48 by 48 pixels and still takes up 24 by 24 on screen. Scaling to 24 would look
            // blurred there.
            QPixmap pixmap = QPixmap::fromImage(icon.scaled(QSize(24, 24) * devicePixelRatioF(),
                                                            Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(devicePixelRatioF());
            image->setPixmap(pixmap);
            line->addWidget(image);
        }
        line->addWidget(SetupSheetParts::label(row.app.name, ColorRole::label, 13));
        line->addStretch(1);
        line->addSpacing(8);
        if (!row.isPending())
            line->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 14,
                                           ColorRoles::dynamic(ColorRole::systemGreen)));
        const QString status = statusText(row);
        if (!status.isEmpty()) line->addWidget(SetupSheetParts::label(status, ColorRole::secondaryLabel, 12));
        column->addLayout(line);
        // A problem left over from an earlier attempt is not shown once the app is no longer
        // pending.
        if (row.problem && row.isPending()) {
            auto* problem = SetupSheetParts::wrapped(*row.problem, ColorRole::systemOrange, 11);
            // The 24 of the icon plus the 10 of spacing, so the text starts under the app's name.
            problem->setContentsMargins(34, 0, 0, 0);
            column->addWidget(problem);
        }
        // Joins name and status for screen readers, as in "Notes: Active"; without a status the
        // colon is dropped too.
        entry->setAccessibleName(row.app.name +
                                 (status.isEmpty() ? QString() : QStringLiteral(": ") + status));
        list->addWidget(entry);
    }
    return panel;
}

// Has three forms: a spinner while loading, a message with Try Again after a failure, and
// otherwise the list of apps with the choice of method. The first two return early.
QWidget* ReportActivationView::buildFirstPage() {
    const Phase& phase = m_model->phase();
    auto* page = new QWidget;
    if (phase.kind == Phase::Kind::loading) {
        page->setMinimumHeight(200);
        auto* row = new QHBoxLayout(page);
        row->addStretch(1);
        row->setSpacing(8);
        row->addWidget(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this)));
        row->addWidget(SetupSheetParts::label(QStringLiteral("Checking your apps with Apple…"),
                                              ColorRole::secondaryLabel, 13));
        row->addStretch(1);
        return page;
    }
    if (phase.kind == Phase::Kind::failed) {
        page->setMinimumHeight(200);
        auto* outer = new QVBoxLayout(page);
        auto* box = new QWidget;
        box->setMaximumWidth(420);
        QVBoxLayout* column = SetupSheetParts::stack(box, 8);
        auto* heading = SetupSheetParts::label(QStringLiteral("Couldn’t check your apps with Apple"),
                                               ColorRole::label, 13, QFont::Medium);
        heading->setAlignment(Qt::AlignHCenter);
        column->addWidget(heading);
        auto* message = SetupSheetParts::wrapped(phase.message, ColorRole::secondaryLabel, 12);
        message->setAlignment(Qt::AlignHCenter);
        column->addWidget(message);
        QPushButton* retry =
            SetupSheetParts::button(QStringLiteral("Try Again"), QStringLiteral("activation.tryAgain"), 11);
        connect(retry, &QPushButton::clicked, this, [this] { m_model->load(); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        outer->addStretch(1);
        outer->addWidget(box, 0, Qt::AlignHCenter);
        outer->addStretch(1);
        return page;
    }
    // The same rule as in showsCheckAgain: an empty list is pending, so "All set" is not claimed
    // when no app is known.
    const bool pending = m_model->rows().isEmpty() || !m_model->pendingRows().isEmpty();
    QVBoxLayout* column = SetupSheetParts::stack(page, 16);
    if (pending) {
        column->addWidget(SetupSheetParts::wrapped(
            QStringLiteral("Analytics reports for these apps need to be activated before "
                           "Orvenna can download them. Only a key with the Admin role can "
                           "activate them. Your account’s key can read the reports, but it "
                           "can’t activate them."),
            ColorRole::label, 13));
    } else {
        column->addWidget(new SetupNote(
            QStringLiteral("checkmark.circle.fill"), ColorRole::systemGreen,
            QStringLiteral("All set. Apple usually delivers the first data within 1–2 days."), 13));
        // The hint about revoking makes sense only if an Admin key was used here; reports
        // activated in another way do not show it.
        if (m_model->activatedWithAdminKey()) {
            auto* revoke = new QWidget;
            QVBoxLayout* hint = SetupSheetParts::stack(revoke, 8);
            hint->addWidget(SetupSheetParts::wrapped(
                QStringLiteral("If you made this Admin key just for this, you can revoke it now "
                               "in App Store Connect."),
                ColorRole::secondaryLabel, 12));
            QPushButton* open = SetupSheetParts::button(QStringLiteral("Open App Store Connect"),
                                                        QStringLiteral("activation.openKeysPage"), 11);
            connect(open, &QPushButton::clicked, this,
                    [this] { m_environment.openURL(m_model->toolSettings().apiKeysPageURL); });
            hint->addWidget(open, 0, Qt::AlignLeft);
            column->addWidget(revoke);
        }
    }
    column->addWidget(buildRows());
    // Where nothing needs activation there are no cards, and refreshFooter hides the primary
    // button by the same test.
    if (m_model->needsActivation()) {
        auto* choice = new QWidget;
        QVBoxLayout* cards = SetupSheetParts::stack(choice, 8);
        cards->addWidget(SetupSheetParts::label(QStringLiteral("Choose how to activate them:"),
                                                ColorRole::label, 13, QFont::DemiBold));
        const bool ready = m_model->phase().kind == Phase::Kind::ready;
        for (const Method method : allMethods()) {
            auto* card = new SetupChoiceCard(
                title(method),
                method == Method::adminKey ? std::optional<QString>(QStringLiteral("Easiest")) : std::nullopt,
                summary(method));
            card->setSelected(method == m_method);
            // This covers the moment of building. Later phase changes reach the cards through
            // refreshFooter, which uses m_cards.
            card->setEnabled(ready);
            connect(card, &SetupChoiceCard::clicked, this, [this, method] { setMethod(method); });
            m_cards.append({method, card});
            cards->addWidget(card);
        }
        column->addWidget(choice);
    }
    // The two notes exclude each other: if the check itself failed, saying that nothing has
    // changed would be misleading.
    if (const auto& problem = m_model->checkProblem()) {
        column->addWidget(new SetupNote(QStringLiteral("exclamationmark.triangle.fill"),
                                        ColorRole::systemOrange,
                                        QStringLiteral("Couldn’t check every app: ") + *problem, 13));
    } else if (m_model->hasChecked() && pending && !m_model->activatedWithAdminKey()) {
        column->addWidget(SetupSheetParts::wrapped(
            QStringLiteral("Nothing has changed yet. If you just activated reports, check again "
                           "in a minute."),
            ColorRole::secondaryLabel, 12));
    }
    return page;
}

QWidget* ReportActivationView::buildKeyIDEntry() {
    auto* entry = new QWidget;
    QVBoxLayout* column = SetupSheetParts::stack(entry, 6);
    column->addWidget(SetupSheetParts::wrapped(
        QStringLiteral("This file’s name doesn’t include its key ID. Enter the key ID shown "
                       "next to the key in App Store Connect."),
        ColorRole::label, 12));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("activation.keyID"));
    field->setPlaceholderText(QStringLiteral("Key ID"));
    field->setAccessibleName(QStringLiteral("Key ID"));
    field->setFixedWidth(160);
    // Restores what was typed before a rebuild replaced the field. The signal is not connected
    // yet, which is why enable() is called once by hand below.
    field->setText(m_enteredKeyID);
    m_keyID = field;
    QPushButton* activate =
        SetupSheetParts::button(QStringLiteral("Activate"), QStringLiteral("activation.activate"), 11);
    activate->setFont(uiFont(13));
    m_activate = activate;
    QPushButton* cancel =
        SetupSheetParts::button(QStringLiteral("Cancel"), QStringLiteral("activation.cancelKeyID"), 11);
    cancel->setFont(uiFont(13));
    // Runs on each edit and stores the text, so a rebuild in the middle of typing loses nothing.
    // Activate needs more than blanks and a ready model: "  " leaves it disabled.
    const auto enable = [this, field, activate] {
        m_enteredKeyID = field->text();
        activate->setEnabled(!field->text().trimmed().isEmpty() &&
                             m_model->phase().kind == Phase::Kind::ready);
    };
    enable();
    connect(field, &QLineEdit::textChanged, this, enable);
    connect(field, &QLineEdit::returnPressed, this, [this] { submitKeyID(); });
    connect(activate, &QPushButton::clicked, this, [this] { submitKeyID(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Forgets the text before the file is given up, so the next file without a key ID does not
        // start with the old entry.
        m_enteredKeyID.clear();
        m_model->setKeyFileAwaitingID(std::nullopt);
    });
    row->addWidget(field);
    row->addWidget(activate);
    row->addWidget(cancel);
    row->addStretch(1);
    column->addLayout(row);
    return entry;
}

// Builds the page for m_method alone. Numbered steps are used for the Admin key and the terminal;
// asking an admin needs just the message.
QWidget* ReportActivationView::buildStepsPage() {
    auto* page = new QWidget;
    QVBoxLayout* column = SetupSheetParts::stack(page, 16);
    column->addWidget(SetupSheetParts::label(title(m_method), ColorRole::label, 15, QFont::DemiBold));
    auto* content = new QWidget;
    QVBoxLayout* body = SetupSheetParts::stack(content, 16);
    const ActivationTool::Settings& tool = m_model->toolSettings();
    // The address is captured by value because the click comes long after this method, and its
    // reference to the settings, has ended.
    const auto keySteps = [this, url = tool.apiKeysPageURL] {
        auto* made = new MakeKeySteps(QStringLiteral("Admin"), QStringLiteral("Orvenna"));
        connect(made, &MakeKeySteps::keysPageRequested, this, [this, url] { m_environment.openURL(url); });
        return made;
    };
    // Both ways that need an Admin key start their steps with making one.
    const auto startSteps = [&](QWidget* steps) {
        QVBoxLayout* list = SetupSheetParts::stack(steps, 10);
        list->addWidget(new SetupStep(
            QStringLiteral("1."),
            QStringLiteral("Get an Admin key. If you don’t have one yet, make one in App Store Connect:"),
            keySteps()));
        return list;
    };
    switch (m_method) {
        case Method::adminKey: {
            body->addWidget(SetupSheetParts::wrapped(
                QStringLiteral("Orvenna uses the key once to activate the reports, then forgets "
                               "it. It’s never saved."),
                ColorRole::label, 13));
            auto* steps = new QWidget;
            QVBoxLayout* list = startSteps(steps);
            list->addWidget(
                new SetupStep(QStringLiteral("2."),
                              QStringLiteral("Click Choose Admin Key below and choose the key file.")));
            body->addWidget(steps);
            // The entry exists only while the model holds a key file whose ID is unknown. A key
            // problem is shown below it and does not depend on it.
            if (m_model->keyFileAwaitingID()) body->addWidget(buildKeyIDEntry());
            if (const auto& problem = m_model->keyProblem())
                body->addWidget(new SetupNote(QStringLiteral("exclamationmark.triangle.fill"),
                                              ColorRole::systemOrange, *problem, 13));
            break;
        }
        case Method::terminal: {
            auto* intro = new QWidget;
            QVBoxLayout* lines = SetupSheetParts::stack(intro, 6);
            lines->addWidget(SetupSheetParts::wrapped(
                QStringLiteral("You still need an Admin key, but an open-source tool uses it "
                               "instead of Orvenna, and it never leaves your computer."),
                ColorRole::label, 13));
            auto* linkRow = new QHBoxLayout;
            linkRow->setSpacing(4);
            linkRow->addWidget(SetupSheetParts::label(
                QStringLiteral("It’s one short file, and we encourage you to read it first:"),
                ColorRole::secondaryLabel, 13));
            auto* link = new QLabel;
            link->setTextFormat(Qt::RichText);
            // The address goes into rich text, so it is escaped: an "&" in it must become "&amp;"
            // to be read back correctly from the link.
            link->setText(QStringLiteral("<a href=\"%1\">View it on GitHub</a>")
                              .arg(tool.repositoryURL.toString().toHtmlEscaped()));
            link->setObjectName(QStringLiteral("activation.repositoryLink"));
            link->setFont(uiFont(13));
            link->setTextInteractionFlags(Qt::TextBrowserInteraction);
            link->setAccessibleName(QStringLiteral("View it on GitHub"));
            // QLabel does not open links by itself unless told to. The click therefore arrives
            // here and goes through the same openURL function as the buttons.
            connect(link, &QLabel::linkActivated, this,
                    [this](const QString& url) { m_environment.openURL(QUrl(url)); });
            linkRow->addWidget(link);
            linkRow->addStretch(1);
            lines->addLayout(linkRow);
            body->addWidget(intro);
            auto* steps = new QWidget;
            QVBoxLayout* list = startSteps(steps);
            auto* box = new WrappingTextBox(
                ActivationTool::activationCommand(m_model->account().issuerId, m_model->toolApps(), tool),
                monospacedFont(11));
            box->setObjectName(QStringLiteral("activation.command"));
            // Remembered so that textBoxText can read the command. What the button copies comes
            // from the model, not from this box.
            m_textBox = box;
            list->addWidget(
                new SetupStep(QStringLiteral("2."),
                              QStringLiteral("Click Copy Command below. The command is already filled in "
                                             "with your apps."),
                              box));
            list->addWidget(
                new SetupStep(QStringLiteral("3."),
                              QStringLiteral("Open a terminal, paste the command, and press Enter.")));
            list->addWidget(
                new SetupStep(QStringLiteral("4."),
                              QStringLiteral("Follow the tool’s steps. It asks for your key file and shows "
                                             "what it will change before changing anything.")));
            list->addWidget(
                new SetupStep(QStringLiteral("5."), QStringLiteral("Come back here and click Check Again.")));
            body->addWidget(steps);
            break;
        }
        case Method::askAdmin: {
            body->addWidget(SetupSheetParts::wrapped(
                QStringLiteral("Only your team’s Account Holder or an Admin can make an Admin key. "
                               "Send one of them this message. It explains what to do, including "
                               "how to make the key."),
                ColorRole::label, 13));
            // Made from the same issuer, apps and tool settings as the terminal command, so both
            // ways cover the same apps.
            auto* box = new WrappingTextBox(
                ActivationTool::adminMessage(m_model->account().issuerId, m_model->toolApps(), tool),
                uiFont(12));
            box->setObjectName(QStringLiteral("activation.message"));
            m_textBox = box;
            body->addWidget(box);
            body->addWidget(SetupSheetParts::wrapped(
                QStringLiteral("When they’ve done it, come back here and click Check Again."),
                ColorRole::secondaryLabel, 12));
            break;
        }
    }
    column->addWidget(content);
    return page;
}

// Brings buttons, cards and tab order in line with the model without replacing the page. It runs
// after each model change, after each rebuild, and when the "Copied" label comes or goes.
void ReportActivationView::refreshFooter() {
    // The model alone can take the steps away (nothing needs activating any more): no slide then.
    if (showsSteps() != m_lastShowsSteps) scheduleRebuild();
    const Phase::Kind phase = m_model->phase().kind;
    const bool steps = showsSteps();
    m_back->setVisible(steps);
    // Back stays visible during activation but cannot be used, so the user does not leave the
    // steps while Apple is being asked.
    m_back->setEnabled(phase != Phase::Kind::activating);
    // Loading is not counted as busy, because the first page shows its own spinner then.
    const bool busy = phase == Phase::Kind::checking || phase == Phase::Kind::activating;
    m_spinner->setVisible(busy);
    m_status->setVisible(busy);
    m_status->setText(phase == Phase::Kind::activating ? QStringLiteral("Asking Apple…")
                                                       : QStringLiteral("Checking…"));
    m_checkAgain->setVisible(!busy && showsCheckAgain());

    const bool withPrimary =
        m_model->needsActivation() &&
        (phase == Phase::Kind::ready || phase == Phase::Kind::checking || phase == Phase::Kind::activating);
    m_primary->setVisible(withPrimary);
    // Return goes to Done whenever there is no primary button, as after a failure or when all is
    // active.
    m_done->setDefault(!withPrimary);
    if (withPrimary) {
        QString text = QStringLiteral("Continue");
        // Holds for Continue: during a check the button remains in place but is disabled.
        bool enabled = phase == Phase::Kind::ready;
        bool isDefault = true;
        if (steps) {
            switch (m_method) {
                case Method::adminKey:
                    text = QStringLiteral("Choose Admin Key…");
                    // While a key ID is being asked for, choosing another file is blocked and the
                    // button gives up its default role, which passes to Activate below.
                    enabled = phase == Phase::Kind::ready && !m_model->keyFileAwaitingID();
                    isDefault = !m_model->keyFileAwaitingID();
                    break;
                case Method::terminal:
                    text = m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy Command");
                    // Copying needs nothing from Apple, so it remains possible during a check.
                    enabled = true;
                    break;
                case Method::askAdmin:
                    text = m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy Message");
                    enabled = true;
                    break;
            }
        }
        m_primary->setText(text);
        m_primary->setAccessibleName(text);
        // The label changes length, for example from "Continue" to "Choose Admin Key…", so the
        // width is fitted after the text is set.
        SetupSheetParts::fitWidth(m_primary);
        m_primary->setEnabled(enabled);
        m_primary->setDefault(isDefault);
    } else {
        m_primary->setDefault(false);
    }
    // A dialog has one default button at a time, so this must follow the calls above to win over
    // them.
    if (m_activate) m_activate->setDefault(true);
    for (const auto& [method, card] : m_cards) card->setEnabled(phase == Phase::Kind::ready);
    // The same condition as in the field's own handler, repeated because the phase can change
    // without any typing.
    if (m_activate && m_keyID)
        m_activate->setEnabled(!m_keyID->text().trimmed().isEmpty() && phase == Phase::Kind::ready);

    // Rebuilt each time because the page's widgets are replaced. Tab runs through the page's
    // focusable widgets first and then Back, Check Again, Done and the primary button; with fields
    // A and B the order is A, B, Back and so on.
    QList<QWidget*> chain;
    if (pageContent())
        for (QWidget* widget : pageContent()->findChildren<QWidget*>())
            if (widget->focusPolicy() & Qt::TabFocus) chain.append(widget);
    chain << m_back << m_checkAgain << m_done << m_primary;
    // Links each widget to its predecessor. The four footer buttons are in the list even without a
    // page, so there is always a pair to start with.
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

}  // namespace orv
