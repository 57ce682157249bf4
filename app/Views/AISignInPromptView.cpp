/*
 * Shows a sign-in prompt and runs one sign-in or key check at a time on a worker thread. A button
 * press reaches signIn, which picks the path by backend; both paths call begin, hand a future to
 * m_watcher and end in finish on the main thread. They share m_signingIn: begin sets it, finish
 * clears it, and a new start is ignored while it is set. Results travel as optional strings, where
 * an empty optional means success.
 */
#include "app/Views/AISignInPromptView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <utility>

#include "Services/AI/AISignIn.h"
#include "Services/AI/OpenRouterClient.h"
#include "app/Views/CircularSpinner.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/OpenRouterKeyAlert.h"
#include "app/Views/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// The text colour is looked up once through parent and stored in the label's palette, so a label
// that must change colour later needs its palette set again, as finish does for m_status.
QLabel* promptLabel(const QString& text, double size, ColorRole role, QWidget* parent) {
    auto* label = qsw::plainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(uiFont(size));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(role, parent));
    label->setPalette(palette);
    return label;
}

}  // namespace

AISignInPromptView::Operations AISignInPromptView::Operations::real() {
    Operations operations;
    operations.signIn = [](AIBackend backend, std::function<void(const QString&)> progress) {
        return AISignIn::signIn(backend, progress);
    };
    operations.checkAndStoreKey = [](const QString& key) -> std::optional<QString> {
        const auto answer = OpenRouterClient::get(QStringLiteral("/key"), key);
        if (answer.failure) return answer.failure->message;
        try {
            // A keychain that throws is turned into error text, so finish gets a message to show
            // like any other failure instead of an exception carried through the future.
            OpenRouterClient::keychain().set(key, OpenRouterClient::keyAccount());
        } catch (const std::exception& error) {
            return QStringLiteral("Couldn\u2019t save the API key in your keyring: ") +
                   QString::fromUtf8(error.what());
        }
        return std::nullopt;
    };
    operations.hasStoredKey = [] { return OpenRouterClient::storedAPIKey().has_value(); };
    operations.askForKey = [](QWidget* window, bool isChange,
                              std::function<void(std::optional<QString>)> done) {
        promptForOpenRouterKey(window, isChange, std::move(done));
    };
    return operations;
}

AISignInPromptView::AISignInPromptView(AIBackend backend, const QString& message, bool isFailure,
                                       const std::optional<QString>& detail, Operations operations,
                                       QWidget* parent)
    : QWidget(parent),
      m_backend(backend),
      m_operations(std::move(operations)),
      m_button(new QPushButton(this)),
      m_spinner(new CircularSpinner(12, 1.5, QColor(128, 128, 128), this)),
      m_status(promptLabel(QString(), 11, ColorRole::secondaryLabel, this)),
      m_link(new QLabel(this)) {
    setObjectName(QStringLiteral("AISignInPrompt"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_message =
        promptLabel(message, 11.5, isFailure ? ColorRole::systemRed : ColorRole::secondaryLabel, this);
    column->addWidget(m_message);
    if (detail && !detail->isEmpty())
        column->addWidget(promptLabel(*detail, 10.5, ColorRole::tertiaryLabel, this));
    // Reads m_operations because the operations parameter has already been moved from. The
    // button's title is settled once here, while signIn asks hasStoredKey again at each press.
    const bool hasKey = m_operations.hasStoredKey && m_operations.hasStoredKey();
    m_button->setText(backend == AIBackend::openRouter ? (hasKey ? QStringLiteral("Change API Key\u2026")
                                                                 : QStringLiteral("Add API Key\u2026"))
                                                       : QStringLiteral("Sign In\u2026"));
    m_button->setFont(uiFont(11.5));
    connect(m_button, &QPushButton::clicked, this, &AISignInPromptView::signIn);
    m_row = new QHBoxLayout;
    m_row->setSpacing(6);
    m_row->addWidget(m_button);
    m_row->addWidget(m_spinner);
    m_row->addWidget(m_status, 1);
    column->addLayout(m_row);
    m_spinner->hide();
    m_status->hide();
    m_link->setFont(uiFont(11));
    // Our own link; the address the tool gave is escaped into it.
    m_link->setTextFormat(Qt::RichText);
    // With this off, a click arrives as linkActivated and has to pass the scheme test below.
    m_link->setOpenExternalLinks(false);
    m_link->hide();
    connect(m_link, &QLabel::linkActivated, this, [this](const QString& url) {
        const QUrl target(url);
        // Only http and https addresses are passed on; a file: address, or an empty openURL, makes
        // the click do nothing.
        if (m_operations.openURL &&
            (target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http")))
            m_operations.openURL(target);
    });
    column->addWidget(m_link);
    // One connection serves each future that m_watcher is later given, so the browser sign-in and
    // the key check both end in finish.
    connect(&m_watcher, &QFutureWatcher<std::optional<QString>>::finished, this,
            [this] { finish(m_watcher.result()); });
}

AISignInPromptView::~AISignInPromptView() {
    // Blocks until a running operation has returned; with no future set it returns at once.
    // Progress calls still queued for the main thread find their QPointer null afterwards.
    m_watcher.waitForFinished();
}

void AISignInPromptView::setCentred() {
    m_message->setAlignment(Qt::AlignHCenter);
    m_link->setAlignment(Qt::AlignHCenter);
    // The status label's stretch of 1 would take the spare width, so it drops to 0 and the equal
    // stretches added at both ends hold the button, spinner and status in the middle. Call this
    // once, since each call adds another pair.
    m_row->setStretchFactor(m_status, 0);
    m_row->insertStretch(0, 1);
    m_row->addStretch(1);
}

void AISignInPromptView::begin(const QString& status) {
    // Set before the signal, so that a slot asking isSigningIn() sees the new state.
    m_signingIn = true;
    m_button->setEnabled(false);
    m_spinner->show();
    m_status->setText(status);
    m_status->show();
    m_link->hide();
    Q_EMIT signingInChanged(true);
}

void AISignInPromptView::complete(bool succeeded) {
    // The exchange empties completion before the call, so a callback can install a new one without
    // it being wiped afterwards, and a further call here with none installed does nothing.
    if (auto done = std::exchange(completion, {})) done(succeeded);
}

void AISignInPromptView::signIn() {
    if (m_signingIn) return;
    if (m_backend == AIBackend::openRouter) {
        if (!m_operations.askForKey) return;
        QPointer<AISignInPromptView> self(this);
        m_operations.askForKey(
            window(), m_operations.hasStoredKey && m_operations.hasStoredKey(),
            [self](std::optional<QString> key) {
                // The answer can come after the view is gone or after another sign-in has begun;
                // either way the key is dropped.
                if (!self || self->m_signingIn) return;
                // Cancelling reports through completion alone: begin has not run, so there is no
                // busy state to undo and no signingInChanged to emit.
                if (!key) return self->complete(false);
                self->begin(QStringLiteral("Checking the API key\u2026"));
                // Copied so that the worker holds its own function and reads no member of the
                // view.
                auto check = self->m_operations.checkAndStoreKey;
                self->m_watcher.setFuture(QtConcurrent::run([check, key = *key] { return check(key); }));
            });
        return;
    }
    if (!m_operations.signIn) return;
    begin(QStringLiteral("Opening your browser to sign in\u2026"));
    QPointer<AISignInPromptView> self(this);
    auto run = m_operations.signIn;
    const AIBackend backend = m_backend;
    m_watcher.setFuture(QtConcurrent::run([run, backend, self] {
        // Progress may be reported on the worker, where widgets must not be touched. The call is
        // posted to qApp, and self is tested only when it runs there, on the main thread.
        return run(backend, [self](const QString& url) {
            QMetaObject::invokeMethod(
                qApp,
                [self, url] {
                    if (self) self->showLink(url);
                },
                Qt::QueuedConnection);
        });
    }));
}

void AISignInPromptView::showLink(const QString& url) {
    const QUrl target(url);
    // Text without a scheme, such as a bare word, gives no link and leaves the label as it was.
    if (!target.isValid() || target.scheme().isEmpty()) return;
    m_link->setText(
        QStringLiteral(
            "<a href=\"%1\">If your browser didn\u2019t open, click here to approve the sign-in.</a>")
            .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    m_link->setToolTip(qsw::plainToolTip(target.toString()));
    m_link->show();
}

void AISignInPromptView::finish(const std::optional<QString>& error) {
    m_signingIn = false;
    m_spinner->hide();
    m_link->hide();
    if (error) {
        // A failure gives the button back for another try; after a success it stays disabled
        // beside the confirmation.
        m_button->setEnabled(true);
        m_status->setText(*error);
        QPalette palette = m_status->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemRed, this));
        m_status->setPalette(palette);
        Q_EMIT signingInChanged(false);
        complete(false);
        return;
    }
    m_status->setText(m_backend == AIBackend::openRouter
                          ? QStringLiteral("OpenRouter API key saved.")
                          : QStringLiteral("Signed in to ") + m_backend.displayName() + QStringLiteral("."));
    // A slot on either signal may delete the view, so self is tested again before each further
    // use.
    QPointer<AISignInPromptView> self(this);
    Q_EMIT signingInChanged(false);
    if (self) Q_EMIT signedIn();
    if (self) complete(true);
}

}  // namespace orv
