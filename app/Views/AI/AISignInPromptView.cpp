/*
 * Shows why a sign-in is needed and lets the user start one, with progress, result and a fallback
 * link below the button. The state lives in the sign-in model; the view redraws from it on each
 * change and passes on its other signals. Asking for a key and opening a page go through
 * operations given to the constructor, so they can be replaced. A click takes one of two paths:
 * OpenRouter asks for an API key, while other backends sign in through the model.
 */
#include "app/Views/AI/AISignInPromptView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "app/Views/AI/OpenRouterKeyAlert.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// The text is treated as plain and can be selected. The colour is looked up for the parent's
// appearance, so the parent must not be null in meaning: it is the widget the colour is resolved
// for.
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
    // Operations extends the model's own set of work functions. The assignment fills in that
    // inherited part, and only the key dialog is added here.
    static_cast<AISignInModel::Work&>(operations) = AISignInModel::Work::real();
    operations.askForKey = [](QWidget* window, bool isChange,
                              std::function<void(std::optional<QString>)> done) {
        promptForOpenRouterKey(window, isChange, std::move(done));
    };
    return operations;
}

AISignInPromptView::AISignInPromptView(AISignInModel& model, const QString& message, bool isFailure,
                                       const std::optional<QString>& detail, const Operations& operations,
                                       QWidget* parent)
    : QWidget(parent),
      m_model(&model),
      m_askForKey(operations.askForKey),
      m_openURL(operations.openURL),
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
    // A missing detail and an empty one are treated alike: no label is added, so no gap is left.
    if (detail && !detail->isEmpty())
        column->addWidget(promptLabel(*detail, 10.5, ColorRole::tertiaryLabel, this));
    const AIBackend backend = model.backend();
    // The title is chosen once. OpenRouter says "Change" when a key is already stored and "Add"
    // when not; the others say "Sign In".
    m_button->setText(backend == AIBackend::openRouter
                          ? (model.hasStoredKey() ? QStringLiteral("Change API Key\u2026")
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
    // With this off, a click arrives at the handler below instead of being opened by the label
    // itself.
    m_link->setOpenExternalLinks(false);
    m_link->hide();
    connect(m_link, &QLabel::linkActivated, this, [this](const QString& url) {
        const QUrl target(url);
        // Only http and https addresses are passed on; a link with another scheme, such as file,
        // does nothing.
        if (m_openURL &&
            (target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http")))
            m_openURL(target);
    });
    column->addWidget(m_link);
    connect(&model, &AISignInModel::changed, this, &AISignInPromptView::render);
    connect(&model, &AISignInModel::signingInChanged, this, &AISignInPromptView::signingInChanged);
    connect(&model, &AISignInModel::finished, this, &AISignInPromptView::finished);
    // The model may already be signing in or have finished when the prompt is made, so its state
    // is shown straight away.
    render();
}

// The status label gives up its stretch, since it would otherwise take all the free width and push
// the button to the left. The new stretches on both sides then share that width.
void AISignInPromptView::setCentred() {
    m_message->setAlignment(Qt::AlignHCenter);
    m_link->setAlignment(Qt::AlignHCenter);
    m_row->setStretchFactor(m_status, 0);
    m_row->insertStretch(0, 1);
    m_row->addStretch(1);
}

// After a success the button stays off; after a failure it is on again for another try. An empty
// status leaves the earlier text as it is.
void AISignInPromptView::render() {
    if (!m_model) return;
    const AISignInModel& model = *m_model;
    m_button->setEnabled(!model.isSigningIn() && !model.didSucceed());
    m_spinner->setVisible(model.isSigningIn());
    if (!model.status().isEmpty()) {
        m_status->setText(model.status());
        m_status->show();
    }
    if (model.didFail()) {
        QPalette palette = m_status->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemRed, this));
        m_status->setPalette(palette);
    }
    const QUrl page(model.signInPage());
    // The link is offered only while a sign-in is running and its page is known.
    if (!model.isSigningIn() || model.signInPage().isEmpty()) {
        m_link->hide();
        return;
    }
    // The address is percent-encoded first and then HTML-escaped, so a quote or an ampersand in it
    // cannot end the attribute or be read as markup.
    m_link->setText(
        QStringLiteral(
            "<a href=\"%1\">If your browser didn\u2019t open, click here to approve the sign-in.</a>")
            .arg(page.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    m_link->setToolTip(qsw::plainToolTip(page.toString()));
    m_link->show();
}

void AISignInPromptView::signIn() {
    // Ignores a call while a sign-in is already running, as the button is not the only thing that
    // could ask.
    if (!m_model || m_model->isSigningIn()) return;
    if (m_model->backend() != AIBackend::openRouter) {
        m_model->signIn();
        return;
    }
    if (!m_askForKey) return;
    // The answer may come after the model has been destroyed, so the callback holds a guarded
    // pointer and does nothing if it is null. It does not capture the view.
    QPointer<AISignInModel> model = m_model;
    m_askForKey(window(), m_model->hasStoredKey(), [model](std::optional<QString> key) {
        if (!model) return;
        // No value means no key was given, and the model is told so. An empty string still counts
        // as a key and goes to the check.
        if (key)
            model->checkKey(*key);
        else
            model->declineKey();
    });
}

}  // namespace orv
