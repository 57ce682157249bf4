/*
 * Builds the box's widgets once in the constructor and afterwards only changes their text, colour
 * and visibility from the upload model. The model's changed() signal leads to render(), which
 * reads the whole state anew, so no state of the upload is stored here. User actions go the other
 * way: stopping calls the model directly, while showing details and closing are signals for the
 * owner to act on. target() and heading() are static and need only a model, no box.
 */
#include "app/Views/Listing/ListingUploadBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

using Phase = ScreenshotUploadModel::Phase;

// Appends `name` to a shared prefix for the object name. The button has no parent yet; adding it
// to a layout that sits on a widget gives it one. With autoDefault off, Return in a surrounding
// dialog doesn't press it by accident.
QPushButton* smallButton(const QString& title, const QString& name) {
    auto* button = new QPushButton(title);
    button->setObjectName(QStringLiteral("listing.upload.") + name);
    button->setFont(uiFont(11));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Shares ownership of the model, so the upload stays valid for as long as the box exists. `upload`
// must not be null, since render() dereferences it before the constructor returns.
ListingUploadBox::ListingUploadBox(std::shared_ptr<ScreenshotUploadModel> upload, QWidget* parent)
    : QWidget(parent), m_upload(std::move(upload)) {
    setObjectName(QStringLiteral("listing.uploadBox"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new TintedView({}, std::nullopt, 10);
    outer->addWidget(m_background);
    auto* row = new QHBoxLayout(m_background);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    m_symbol = new QLabel;
    m_symbol->setFixedSize(14, 14);
    headingRow->addWidget(m_symbol, 0, Qt::AlignTop);
    m_heading = new RoleLabel({}, uiFont(13, QFont::DemiBold), ColorRoles::dynamic(ColorRole::label));
    m_heading->setObjectName(QStringLiteral("listing.upload.heading"));
    m_heading->setWordWrap(true);
    headingRow->addWidget(m_heading, 1);
    column->addLayout(headingRow);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("listing.upload.progress"));
    m_progress->setMaximumWidth(320);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Upload progress"));
    column->addWidget(m_progress);
    m_detail = new RoleLabel({}, uiFont(12), ColorRoles::dynamic(ColorRole::label));
    m_detail->setObjectName(QStringLiteral("listing.upload.detail"));
    m_detail->setWordWrap(true);
    column->addWidget(m_detail);
    row->addLayout(column, 1);
    row->addSpacing(8);

    m_details = smallButton(QStringLiteral("Show Details"), QStringLiteral("showDetails"));
    connect(m_details, &QPushButton::clicked, this, &ListingUploadBox::detailsRequested);
    row->addWidget(m_details);
    m_end = smallButton(QStringLiteral("Stop"), QStringLiteral("end"));
    // Reads the phase at the moment of the click instead of relying on the button's text: a
    // running upload is stopped, an ended one asks the owner to remove the box.
    connect(m_end, &QPushButton::clicked, this, [this] {
        if (m_upload->phase() == Phase::uploading)
            m_upload->stop();
        else
            Q_EMIT dismissRequested();
    });
    row->addWidget(m_end);

    // changed() tells only of later changes, so the first state is shown by a direct call. All
    // widgets must exist by then, as render() touches each of them.
    connect(m_upload.get(), &ScreenshotUploadModel::changed, this, &ListingUploadBox::render);
    render();
}

QLabel* ListingUploadBox::detailLabel() const {
    return m_detail;
}

QString ListingUploadBox::target(const ScreenshotUploadModel& upload) {
    return upload.versionString() ? QStringLiteral("Version ") + *upload.versionString() : upload.app().name;
}

QString ListingUploadBox::heading(const ScreenshotUploadModel& upload) {
    // Uploading is tested first, then finished; whatever is left, such as a stopped or partly
    // failed upload, gets the "Some screenshots" wording.
    if (upload.phase() == Phase::uploading)
        return QStringLiteral("Uploading screenshots to ") + target(upload);
    if (upload.isFinished()) return QStringLiteral("Uploaded screenshots to ") + target(upload);
    return QStringLiteral("Some screenshots weren’t uploaded to ") + target(upload);
}

// Sets every property that depends on the phase on each call, in both directions, so it can run
// any number of times and in any phase.
void ListingUploadBox::render() {
    const ScreenshotUploadModel& upload = *m_upload;
    const bool uploading = upload.phase() == Phase::uploading;
    const bool accent = uploading || upload.isFinished();
    const ColorRole tint = accent ? ColorRole::systemBlue : ColorRole::systemYellow;
    // The fill is a function of the appearance, not a fixed colour, with the tint captured by
    // value because the function outlives this call.
    m_background->setFill(
        [tint](Appearance a) { return ColorRoles::withAlphaScaled(ColorRoles::color(tint, a), 0.1); });
    m_heading->setText(heading(upload));
    m_symbol->setVisible(!uploading);
    if (!uploading) {
        const bool finished = upload.isFinished();
        SymbolIcons::setTintedPixmap(*m_symbol,
                                     finished ? QStringLiteral("checkmark.circle.fill")
                                              : QStringLiteral("exclamationmark.triangle.fill"),
                                     14, finished ? ColorRole::systemGreen : ColorRole::systemYellow);
    }
    m_progress->setVisible(uploading);
    // At least 1, because a QProgressBar whose minimum and maximum are both 0 turns into a busy
    // indicator. The maximum is set before the value, as the next line clamps to it: 12 sent of 10
    // shows 10, since QProgressBar ignores a value out of range.
    m_progress->setMaximum(std::max(upload.toSendTotal(), 1));
    m_progress->setValue(std::min(upload.sentTotal(), m_progress->maximum()));
    if (uploading) {
        m_detail->setFont(uiFont(11));
        m_detail->setColor(ColorRoles::dynamic(ColorRole::secondaryLabel));
        m_detail->setText(upload.progressText());
        m_detail->setVisible(true);
    } else {
        m_detail->setFont(uiFont(12));
        m_detail->setColor(ColorRoles::dynamic(ColorRole::label));
        // Only the first result line fits here. With no result lines the label is hidden, so it
        // leaves no gap under the heading.
        const QStringList summary = upload.summary();
        m_detail->setText(summary.isEmpty() ? QString() : summary.first());
        m_detail->setVisible(!summary.isEmpty());
    }
    m_end->setText(uploading ? QStringLiteral("Stop") : QStringLiteral("Close"));
    m_end->setAccessibleName(m_end->text());
    // Disabled only between a stop request and the end of the upload, so Stop can't be pressed
    // twice; once the phase changes the button works again as "Close".
    m_end->setEnabled(!(uploading && upload.isStopping()));
}

}  // namespace orv
