/*
 * Shows the upload model as a sheet with three pages and a footer, and passes the user's actions
 * back to it. Control runs in a circle: a button, drop or menu calls the model, the model emits
 * changed(), and render() sets the page and footer again from its state. The view itself keeps the
 * selection, the drop highlight and the open preview. Closing takes the same way: Escape and the
 * buttons ask the model to close, and its closed() signal ends the dialog. Construction order
 * matters, because the shortcut and the first render() use widgets that the page builders create.
 */
#include "app/Views/Screenshots/ScreenshotUploadView.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Model/Listing/ListingScreenshotSet.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/FileChooser.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SetupSheet.h"
#include "app/Views/Common/SheetPresentation.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "app/Views/Screenshots/ScreenshotReviewList.h"
#include "utils/Dispatch.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

using Phase = ScreenshotUploadModel::Phase;
using ReadKind = ScreenshotUploadModel::CurrentRead::Kind;

RoleLabel* sheetLabel(const QString& value, qreal size, ColorRole role,
                      QFont::Weight weight = QFont::Normal) {
    auto* label = new RoleLabel(value, uiFont(size, weight), ColorRoles::dynamic(role));
    // Some of these labels show names taken from the file system; as plain text, a folder name
    // that contains markup appears literally instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The label has no parent yet; the layout it is added to gives it one and with that its owner.
QLabel* symbol(const QString& name, int size, ColorRole role) {
    auto* label = new QLabel;
    SymbolIcons::setTintedPixmap(*label, name, size, role);
    label->setFixedSize(size, size);
    return label;
}

// The sheet window: Escape and the close button run the view's cancel action instead of closing.
class UploadSheet : public QDialog {
public:
    // Not owned through this pointer: the view is a child of the sheet by way of the layout.
    // present() sets it right after creating the view.
    ScreenshotUploadView* view = nullptr;

protected:
    // QDialog sends both Escape and the window's close button here. The base method is not called,
    // so the sheet stays open until the model emits closed() and present()'s handler calls done().
    void reject() override {
        if (view) view->cancelAction();
    }
};

// Paints the body colour.
class BodyStack : public QStackedWidget {
public:
    BodyStack() { setObjectName(QStringLiteral("screenshotUpload.body")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ColorRoles::sheetBodyBackground(ColorRoles::appearanceOf(this)));
    }
};

// The accent frame over the review pane while files are dragged over it.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget* parent) : QWidget(parent) {
        // Lets mouse input through to the list, since the overlay covers the whole review pane
        // while it is shown.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ColorRoles::color(ColorRole::systemBlue, this), 2));
        // With a pen 2 wide, an inset of 7 puts the stroke between 6 and 8 inside the pane's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(7, 7, -7, -7), 12, 12);
    }
};

// Keeps the order of the URLs and leaves out those that are not local files, so a drag of web
// links alone yields an empty list and is refused by the event filter.
QStringList localPaths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

}  // namespace

// The drop zone of the choosing phase: the prompt centred on a dashed rounded rectangle 20 inside
// the body's edges.
class ScreenshotUploadView::DropZone : public QWidget {
public:
    // Written by setDropTargeted(), which must also call update(), as setting the flag does not
    // repaint by itself.
    bool targeted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = targeted ? 2 : 1;
        QPen pen(ColorRoles::color(targeted ? ColorRole::systemBlue : ColorRole::separator, this), width);
        // Qt measures dashes in pen widths, so dividing keeps them 6 long with gaps of 4 at either
        // width. For the 2 wide pen the pattern is 3 and 2, which comes out as 6 and 4 again.
        pen.setDashPattern({6 / width, 4 / width});
        painter.setPen(pen);
        // Half the pen width is added so that the outer edge of the stroke stays 20 from the
        // body's edge: 20.5 for the thin line, 21 for the targeted one. The frame therefore does
        // not jump when a drag enters.
        const qreal inset = 20 + width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
    }
};

ScreenshotUploadView::ScreenshotUploadView(std::shared_ptr<ScreenshotUploadModel> model, const QImage& icon,
                                           QWidget* parent)
    : QWidget(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("screenshotUploadView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Created before the header, which takes the button in its constructor. It starts hidden, and
    // updateQuickLook() shows it once a visible file is selected.
    m_quickLook = new QToolButton;
    m_quickLook->setObjectName(QStringLiteral("screenshotUpload.quickLook"));
    m_quickLook->setAutoRaise(true);
    m_quickLook->setIcon(SymbolIcons::tintedIcon(QStringLiteral("eye"), 16, ColorRole::secondaryLabel, this));
    m_quickLook->setIconSize(QSize(16, 16));
    m_quickLook->setToolTip(QStringLiteral("Preview"));
    m_quickLook->setAccessibleName(QStringLiteral("Preview"));
    m_quickLook->setFocusPolicy(Qt::StrongFocus);
    m_quickLook->hide();
    connect(m_quickLook, &QToolButton::clicked, this, [this] { previewSelection(); });
    m_header =
        new ListingSheetHeader(icon, QStringLiteral("Upload Screenshots"), m_model->title(), m_quickLook);
    root->addWidget(m_header);

    m_body = new BodyStack;
    // Drops are taken on the stack rather than on each page, so a single filter decides for
    // whichever page is shown and can refuse by phase.
    m_body->setAcceptDrops(true);
    m_body->installEventFilter(this);
    m_body->addWidget(makeChoosingBody());
    m_body->addWidget(makeScanningBody());
    // This also creates m_scroll and m_list. The shortcut below needs the first as its parent and
    // render() uses both, so the page must be built before either.
    m_body->addWidget(makeReviewPane());
    root->addWidget(m_body, 1);
    root->addWidget(makeFooter());

    // Space previews the selection while the focus is in the review pane (the buttons elsewhere keep
    // Space for themselves).
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), m_scroll, nullptr, nullptr,
                                Qt::WidgetWithChildrenShortcut);
    connect(space, &QShortcut::activated, this, [this] {
        if (!selectedFiles().isEmpty()) previewSelection();
    });

    // The default chooser, held in a replaceable function. Its contract is to return at once and
    // later call the callback with the chosen folder, or with an empty list when the user cancels;
    // chooseFolder() relies on the empty list to load nothing.
    chooseFolderPanel = [](QObject* context, std::function<void(QStringList)> done) {
        // Its own window, not attached to the sheet; the desktop's chooser where there is one.
        auto* dialog = new QFileDialog(nullptr, QStringLiteral("Choose a Folder of Screenshots"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        dialog->setDirectory(folderChooserStart());
        FileChooser::dress(*dialog, qobject_cast<QWidget*>(context));
        const QPointer<QObject> guard(context);
        QObject::connect(dialog, &QFileDialog::finished, context, [dialog, guard, done](int result) {
            if (guard) done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        });
        // open() does not block, so the answer comes through finished() and the sheet keeps
        // working in the meantime.
        dialog->open();
    };

    // changed() is already coalesced to one call per event-loop turn.
    connect(m_model.get(), &ScreenshotUploadModel::changed, this, &ScreenshotUploadView::render);
    // Fills the sheet from the model's present state. A sheet opened while an upload is already
    // running therefore starts on the review pane with the progress footer.
    render();
}

ScreenshotUploadView::~ScreenshotUploadView() {
    // The preview's parent is the window, not this view, so it has to be deleted explicitly. Doing
    // it in the destructor body matters: the handler for the dialog's destroyed signal writes
    // m_previewPath, which still exists at this point.
    if (m_previewDialog) delete m_previewDialog.data();
}

QString ScreenshotUploadView::folderChooserStart() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The standard location is a path that need not exist on disk, hence the check before the home
    // folder is taken instead.
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QDialog* ScreenshotUploadView::present(
    std::shared_ptr<ScreenshotUploadModel> model, const QImage& icon, QWidget* presenter,
    std::function<QDialog*(const QStringList& files, int start, QWidget* parent)> openPreview) {
    // A sheet needs a visible window to belong to. Callers must expect a null result, both here
    // and when another sheet is already open.
    if (!presenter || !presenter->window() || !presenter->window()->isVisible()) return nullptr;
    // One sheet at a time: a window-modal dialog of the window means a sheet is open.
    for (QDialog* open : presenter->window()->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (open->isVisible() && open->windowModality() != Qt::NonModal) return nullptr;
    auto* sheet = new UploadSheet;
    sheet->setObjectName(QStringLiteral("screenshotUploadSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Upload Screenshots"));
    auto* view = new ScreenshotUploadView(model, icon);
    // Set after construction, so the view has no preview function during its first render().
    // previewSelection() checks for that.
    view->openPreview = std::move(openPreview);
    sheet->view = view;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    const QSize size = SetupSheet::sheetSize(presenter, sheetWidth, sheetHeight);
    // The width is fixed while resize() merely sets the starting height, which leaves the user
    // free to change the height.
    sheet->setFixedWidth(size.width());
    sheet->resize(size);
    const QPointer<QWidget> presenterGuard(presenter);
    // The sheet is the context object, so the connection ends with it even when the model lives on
    // to finish an upload.
    connect(model.get(), &ScreenshotUploadModel::closed, sheet, [sheet, presenterGuard] {
        if (!presenterGuard) return;
        // done() hides and deletes the sheet without asking reject() again.
        sheet->done(QDialog::Accepted);
    });
    SheetPresentation::open(*sheet, presenter);
    return sheet;
}

QWidget* ScreenshotUploadView::body() const {
    return m_body;
}

// ---- bodies ----

QWidget* ScreenshotUploadView::makeChoosingBody() {
    m_dropZone = new DropZone;
    m_dropZone->setObjectName(QStringLiteral("screenshotUpload.dropZone"));
    auto* outer = new QVBoxLayout(m_dropZone);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch();
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    column->setAlignment(Qt::AlignHCenter);
    column->addWidget(symbol(QStringLiteral("photo.on.rectangle.angled"), 34, ColorRole::secondaryLabel), 0,
                      Qt::AlignHCenter);
    auto* title =
        sheetLabel(QStringLiteral("Drop a folder of screenshots"), 15, ColorRole::label, QFont::DemiBold);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* hint =
        sheetLabel(QStringLiteral("Name each image with its language and position, like “01-de.png”, or put "
                                  "each language in its own folder, like “de/01.png”."),
                   12, ColorRole::secondaryLabel);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setFixedWidth(420);
    // A wrapping label can report too little height to a layout that centres it. Reserving the
    // height it needs at its fixed width of 420 keeps the last line from being cut off.
    hint->setMinimumHeight(hint->heightForWidth(420));
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    m_chooseFolder = new QPushButton(QStringLiteral("Choose Folder…"));
    m_chooseFolder->setObjectName(QStringLiteral("screenshotUpload.chooseFolder"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Return could trigger
    // this one. The other buttons of the sheet turn it off for the same reason.
    m_chooseFolder->setAutoDefault(false);
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] { chooseFolder(); });
    column->addWidget(m_chooseFolder, 0, Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch();
    return m_dropZone;
}

QWidget* ScreenshotUploadView::makeScanningBody() {
    m_scanning = new QWidget;
    m_scanning->setObjectName(QStringLiteral("screenshotUpload.scanning"));
    auto* outer = new QVBoxLayout(m_scanning);
    outer->addStretch();
    auto* spinner = new CircularSpinner(16, 1.6, ColorRoles::color(ColorRole::secondaryLabel, this));
    outer->addWidget(spinner, 0, Qt::AlignHCenter);
    // The layout puts its own spacing between the spinner and the text in addition to this spacer.
    // Subtracting it makes the gap 10 in total: with a style spacing of 6 the spacer is 4.
    outer->addSpacing(10 - outer->spacing());
    outer->addWidget(sheetLabel(QStringLiteral("Reading images…"), 13, ColorRole::secondaryLabel), 0,
                     Qt::AlignHCenter);
    outer->addStretch();
    return m_scanning;
}

QWidget* ScreenshotUploadView::makeReviewPane() {
    m_reviewPane = new QWidget;
    m_reviewPane->setObjectName(QStringLiteral("screenshotUpload.reviewPane"));
    auto* column = new QVBoxLayout(m_reviewPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("screenshotUpload.topBar"));
    // The filter draws the bar's separator line. In eventFilter() a paint event from anything but
    // the body is taken to come from this bar, so the filter must not be installed on other
    // widgets without a check there.
    bar->installEventFilter(this);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(20, 10, 20, 10);
    line->setSpacing(10);
    line->addWidget(symbol(QStringLiteral("folder"), 14, ColorRole::secondaryLabel));
    m_sourceName = sheetLabel({}, 12, ColorRole::label, QFont::DemiBold);
    m_sourceName->setObjectName(QStringLiteral("screenshotUpload.sourceName"));
    line->addWidget(m_sourceName);

    // Spinner and text share a container, so renderTopBar() shows or hides them together with one
    // call. The failure text and its button are grouped in the same way.
    m_reading = new QWidget;
    auto* reading = new QHBoxLayout(m_reading);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(5);
    reading->addWidget(new CircularSpinner(9, 1.2, ColorRoles::color(ColorRole::secondaryLabel, this)));
    reading->addWidget(
        sheetLabel(QStringLiteral("Checking App Store Connect…"), 11, ColorRole::secondaryLabel));
    line->addWidget(m_reading);

    m_readFailed = new QWidget;
    auto* failed = new QHBoxLayout(m_readFailed);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(6);
    m_readFailedText =
        sheetLabel(QStringLiteral("Couldn’t check App Store Connect."), 11, ColorRole::systemRed);
    m_readFailedText->setObjectName(QStringLiteral("screenshotUpload.readFailed"));
    failed->addWidget(m_readFailedText);
    m_tryAgain = ReviewsPalette::linkButton(QStringLiteral("Try Again"), 11, nullptr);
    m_tryAgain->setObjectName(QStringLiteral("screenshotUpload.tryAgain"));
    m_tryAgain->setAutoDefault(false);
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_model->readCurrentScreenshots(); });
    failed->addWidget(m_tryAgain);
    line->addWidget(m_readFailed);
    line->addSpacing(8);
    line->addStretch();

    m_displaySizeLabel = sheetLabel({}, 12, ColorRole::secondaryLabel);
    m_displaySizeLabel->setObjectName(QStringLiteral("screenshotUpload.displaySizeLabel"));
    line->addWidget(m_displaySizeLabel);
    m_displaySize = new QComboBox;
    m_displaySize->setObjectName(QStringLiteral("screenshotUpload.displaySize"));
    m_displaySize->setAccessibleName(QStringLiteral("Display size"));
    m_displaySize->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated() fires for choices made by the user and not for setCurrentIndex(). That is why
    // renderTopBar() can set the index without writing the choice back to the model and starting
    // another round of changes.
    connect(m_displaySize, &QComboBox::activated, this, [this](int index) {
        const QString type = m_displaySize->itemData(index).toString();
        // The data is empty when the index names no item, and then the model keeps its selection.
        if (!type.isEmpty()) m_model->setSelectedDisplayType(type);
    });
    line->addWidget(m_displaySize);
    column->addWidget(bar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("screenshotUpload.scroll"));
    m_scroll->setAccessibleName(QStringLiteral("Screenshots"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An ever-present scroll bar keeps the width left for the rows the same, whether or not the
    // content is taller than the pane.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The list keeps a plain reference to the model. The shared pointer held by this view is what
    // keeps the model alive while the list is in use.
    m_list = new ScreenshotReviewList(*m_model);
    m_scroll->setWidget(m_list);
    // setWidget() turns filling on; the body's colour shows through instead.
    m_list->setAutoFillBackground(false);
    connect(m_list, &ScreenshotReviewList::thumbnailClicked, this, &ScreenshotUploadView::thumbnailClicked);
    connect(m_list, &ScreenshotReviewList::backgroundClicked, this, &ScreenshotUploadView::clearSelection);
    column->addWidget(m_scroll, 1);

    // The overlay is a child of the pane but not in its layout, so nothing sizes it automatically;
    // setDropTargeted() gives it the pane's rectangle before showing it.
    m_dropOverlay = new DropOverlay(m_reviewPane);
    return m_reviewPane;
}

QWidget* ScreenshotUploadView::makeFooter() {
    auto* footer = new ListingSheetFooter;
    QHBoxLayout* row = footer->row();
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("screenshotUpload.progress"));
    m_progress->setFixedWidth(160);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Upload progress"));
    row->addWidget(m_progress);
    m_progressText = sheetLabel({}, 11, ColorRole::secondaryLabel);
    m_progressText->setObjectName(QStringLiteral("screenshotUpload.progressText"));
    row->addWidget(m_progressText);
    m_footerText = sheetLabel({}, 11, ColorRole::secondaryLabel);
    m_footerText->setObjectName(QStringLiteral("screenshotUpload.reviewText"));
    m_footerText->setWordWrap(true);
    // Room for two lines and a little slack: with a line spacing of 14 the limit is 30. Longer
    // text is cut off instead of making the footer grow.
    m_footerText->setMaximumHeight(m_footerText->fontMetrics().lineSpacing() * 2 + 2);
    m_footerText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_footerText, 1);
    // While an upload runs the review text is hidden, and this spacer takes the free width so that
    // the buttons stay at the trailing end. When the text is visible its stretch factor of 1 wins.
    row->addStretch(0);

    const auto button = [](const QString& title, const QString& name) {
        auto* b = new QPushButton(title);
        b->setObjectName(QStringLiteral("screenshotUpload.") + name);
        b->setAutoDefault(false);
        return b;
    };
    m_stop = button(QStringLiteral("Stop"), QStringLiteral("stop"));
    // stop() is a request. The button stays visible until the phase changes, and renderFooter()
    // disables it while the model reports that it is stopping.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_model->stop(); });
    m_close = button(QStringLiteral("Close"), QStringLiteral("close"));
    m_close->setToolTip(QStringLiteral("Keep uploading in the background"));
    // This and Cancel make the same call on the model. They are two buttons because their meaning
    // to the user differs: here the upload goes on after the sheet has closed.
    connect(m_close, &QPushButton::clicked, this, [this] { m_model->close(); });
    m_chooseAnother = button(QStringLiteral("Choose Another Folder…"), QStringLiteral("chooseAnother"));
    connect(m_chooseAnother, &QPushButton::clicked, this, [this] { chooseFolder(); });
    m_cancel = button(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model->close(); });
    m_upload = button(QStringLiteral("Upload"), QStringLiteral("upload"));
    m_upload->setDefault(true);
    m_upload->setToolTip(QStringLiteral("Replace these screenshots in App Store Connect"));
    connect(m_upload, &QPushButton::clicked, this, [this] {
        // The model may be closed and gone from the sheet by the time upload() returns; hold it.
        const std::shared_ptr<ScreenshotUploadModel> model = m_model;
        // Asked again because the enabled state dates from the last render(), and changed() is
        // coalesced, so the button can lag behind the model by a turn of the event loop.
        if (!model->canUpload()) return;
        model->upload();
        model->close();
    });
    for (QPushButton* b : {m_stop, m_close, m_chooseAnother, m_cancel, m_upload}) row->addWidget(b);
    return footer;
}

// ---- rendering ----

void ScreenshotUploadView::render() {
    // Runs on every change of the model and must give the right result from any earlier state, so
    // each part sets its widgets outright and does not rely on what was shown before.
    m_header->setTexts(QStringLiteral("Upload Screenshots"), m_model->title());
    switch (m_model->phase()) {
        case Phase::choosing:
            m_body->setCurrentWidget(m_dropZone);
            break;
        case Phase::scanning:
            m_body->setCurrentWidget(m_scanning);
            break;
        // Both phases share one page. The uploading phase differs in the footer and in the locked
        // size menu, and the rows carry their own upload state.
        case Phase::reviewing:
        case Phase::uploading:
            m_body->setCurrentWidget(m_reviewPane);
            renderTopBar();
            renderList();
            break;
    }
    renderFooter();
    // Comes last because renderList() may have pruned the selection, and a new display size
    // changes which selected files are visible.
    updateQuickLook();
}

void ScreenshotUploadView::renderTopBar() {
    m_sourceName->setText(m_model->sourceName().value_or(QString()));
    const ScreenshotUploadModel::CurrentRead read = m_model->currentRead();
    m_reading->setVisible(read.kind == ReadKind::reading);
    m_readFailed->setVisible(read.kind == ReadKind::failed);
    m_readFailedText->setToolTip(read.kind == ReadKind::failed ? qsw::plainToolTip(read.message) : QString());
    const QStringList types = m_model->plan().displayTypes();
    // One display size needs no choice and is shown as text, two or more get the menu, and an
    // empty plan shows neither.
    m_displaySizeLabel->setVisible(types.size() == 1);
    m_displaySize->setVisible(types.size() >= 2);
    if (types.size() == 1) m_displaySizeLabel->setText(ListingScreenshotSet::deviceName(types.first()));
    QStringList shown;
    for (int i = 0; i < m_displaySize->count(); ++i) shown.append(m_displaySize->itemData(i).toString());
    // The items are replaced only when the plan's sizes differ from those listed. Since render()
    // runs on each progress step, clearing the menu every time would disturb it for nothing.
    if (shown != types) {
        m_displaySize->clear();
        for (const QString& type : types)
            m_displaySize->addItem(ListingScreenshotSet::deviceName(type), type);
    }
    // The index is -1 when nothing is selected or the selected type is not in the plan, and
    // setCurrentIndex(-1) then leaves the menu without a current item.
    const int current =
        m_model->selectedDisplayType() ? int(types.indexOf(*m_model->selectedDisplayType())) : -1;
    m_displaySize->setCurrentIndex(current);
    m_displaySize->setEnabled(m_model->phase() != Phase::uploading);
}

void ScreenshotUploadView::renderList() {
    QStringList ids;
    const QList<ScreenshotUploadPlan::Row> rows = visibleRows();
    for (const ScreenshotUploadPlan::Row& row : rows) ids.append(row.id());
    // The selection follows the rows shown, but not when the list is first shown.
    if (m_shownRowIDs && *m_shownRowIDs != ids) pruneSelection();
    m_shownRowIDs = ids;
    // The list rebuilds its content in render(), which can move the scroll position. Putting the
    // value back keeps the place, and the scroll bar limits it to its range if the content became
    // shorter.
    const int scrollValue = m_scroll->verticalScrollBar()->value();
    m_list->render(m_selection, rows);
    m_scroll->verticalScrollBar()->setValue(scrollValue);
}

void ScreenshotUploadView::renderFooter() {
    const Phase phase = m_model->phase();
    const bool uploading = phase == Phase::uploading;
    const bool reviewing = phase == Phase::reviewing;
    m_progress->setVisible(uploading);
    m_progressText->setVisible(uploading);
    m_stop->setVisible(uploading);
    m_close->setVisible(uploading);
    m_footerText->setVisible(!uploading);
    m_cancel->setVisible(!uploading);
    m_chooseAnother->setVisible(reviewing);
    m_upload->setVisible(reviewing);
    if (uploading) {
        // At least 1, since a progress bar whose minimum and maximum are both 0 shows a busy
        // animation. With nothing to send the bar is at 0 of 1.
        m_progress->setMaximum(std::max(m_model->toSendTotal(), 1));
        // QProgressBar ignores values above its maximum, so the count is capped: 5 sent of an
        // expected 4 shows a full bar and not the previous value.
        m_progress->setValue(std::min(m_model->sentTotal(), m_progress->maximum()));
        m_progressText->setText(m_model->progressText());
        m_stop->setEnabled(!m_model->isStopping());
    } else {
        const std::optional<QString> review = m_model->reviewText();
        m_footerText->setText(review.value_or(QString()));
        // Once the model reports a change there is nothing left to cancel, so the label turns to
        // Done; the button's action is the same either way.
        m_cancel->setText(m_model->didChange() ? QStringLiteral("Done") : QStringLiteral("Cancel"));
        m_upload->setEnabled(m_model->canUpload());
    }
}

// ---- selection and preview ----

QList<ScreenshotUploadPlan::Row> ScreenshotUploadView::visibleRows() const {
    QList<ScreenshotUploadPlan::Row> rows;
    const std::optional<QString> type = m_model->selectedDisplayType();
    // Without a chosen display size there are no visible rows. Files, selection and preview are
    // all derived from this list, so they are empty too.
    if (!type) return rows;
    for (const ScreenshotUploadPlan::Row& row : m_model->plan().rows)
        if (row.displayType == *type) rows.append(row);
    return rows;
}

// Joins the files row by row in plan order. This is the order handed to the selection and the
// order in which a preview pages through them.
QList<ScreenshotFile> ScreenshotUploadView::visibleFiles() const {
    QList<ScreenshotFile> files;
    for (const ScreenshotUploadPlan::Row& row : visibleRows()) files.append(row.files);
    return files;
}

QList<ScreenshotFile> ScreenshotUploadView::selectedFiles() const {
    QList<ScreenshotFile> files;
    // Walks the visible files instead of the ids. The result is thus in display order, whatever
    // order the user clicked in, and an id left over from rows no longer shown has no effect.
    for (const ScreenshotFile& file : visibleFiles())
        if (m_selection.ids.contains(file.relativePath)) files.append(file);
    return files;
}

QStringList ScreenshotUploadView::previewItems() const {
    const QList<ScreenshotFile> selected = selectedFiles();
    QStringList paths;
    // With two or more selected the preview is confined to them; with one it covers every visible
    // file so that the user can page on from it. Of 8 files, 3 selected give 3 items and 1
    // selected gives 8.
    for (const ScreenshotFile& file : selected.size() >= 2 ? selected : visibleFiles())
        if (file.uploadPath) paths.append(*file.uploadPath);
    return paths;
}

void ScreenshotUploadView::thumbnailClicked(const ScreenshotFile& file, Qt::KeyboardModifiers modifiers,
                                            int clickCount) {
    QStringList shown;
    for (const ScreenshotFile& each : visibleFiles()) shown.append(each.relativePath);
    // The selection gets the ids in display order along with the click, decides from the modifiers
    // and the count what is selected now, and answers whether the click asks for a preview.
    const bool preview = m_selection.click(file.relativePath, shown, modifiers, clickCount);
    // Redraws the borders and rebuilds nothing. A full render() here would replace the cells while
    // the signal of the clicked one is still being delivered.
    m_list->showSelection(m_selection);
    updateQuickLook();
    if (preview) previewSelection();
}

void ScreenshotUploadView::previewSelection() {
    const QList<ScreenshotFile> selected = selectedFiles();
    // The first selected file in display order is the starting point. If it has no upload path, no
    // preview opens.
    m_previewPath = selected.isEmpty() ? std::nullopt : selected.first().uploadPath;
    if (!m_previewPath || !openPreview) return;
    const QStringList items = previewItems();
    // Of files a, b, c and d with c alone selected, the items are all four and the start is 2.
    // With b and c selected the items are those two and the start is 0.
    const int start = std::max(0, int(items.indexOf(*m_previewPath)));
    // One preview at a time: the earlier one is closed before the function is asked for its
    // successor.
    if (m_previewDialog) m_previewDialog->close();
    QDialog* dialog = openPreview(items, start, window());
    if (!dialog) return;
    m_previewDialog = dialog;
    connect(dialog, &QObject::destroyed, this, [this] { m_previewPath.reset(); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void ScreenshotUploadView::clearSelection() {
    m_selection.clear();
    m_list->showSelection(m_selection);
    updateQuickLook();
}

void ScreenshotUploadView::pruneSelection() {
    QStringList shown;
    for (const ScreenshotFile& file : visibleFiles()) shown.append(file.relativePath);
    // Called when the rows change, for example after a switch of display size, so that files out
    // of sight do not stay selected.
    m_selection.prune(shown);
    updateQuickLook();
}

void ScreenshotUploadView::updateQuickLook() {
    // Tests the visible selected files and not the raw ids, so the button never appears for a
    // selection that has nothing to show.
    m_quickLook->setVisible(!selectedFiles().isEmpty());
}

// ---- choosing and drops ----

void ScreenshotUploadView::chooseFolder() {
    if (!chooseFolderPanel) return;
    // A weak pointer, so that a chooser left open does not keep the model alive. If the model has
    // gone by the time a folder is picked, the choice is dropped.
    const std::weak_ptr<ScreenshotUploadModel> weak = m_model;
    chooseFolderPanel(this, [weak](const QStringList& paths) {
        if (const auto model = weak.lock(); model && !paths.isEmpty()) model->load(paths);
    });
}

bool ScreenshotUploadView::acceptDrop(const QList<QUrl>& urls) {
    const Phase phase = m_model->phase();
    // Checked again although the drag was already tested, because the phase can change between the
    // last drag move and the drop.
    if (phase == Phase::scanning || phase == Phase::uploading) return false;
    const QStringList paths = localPaths(urls);
    // Loaded on the next turn of the event loop, as a drop finishes first.
    const std::weak_ptr<ScreenshotUploadModel> weak = m_model;
    qsw::mainAsync(this, [weak, paths] {
        if (const auto model = weak.lock(); model && !paths.isEmpty()) model->load(paths);
    });
    return true;
}

void ScreenshotUploadView::setDropTargeted(bool targeted) {
    // Drag moves arrive in quick succession, and this makes the repeated ones cost nothing.
    if (m_dropTargeted == targeted) return;
    m_dropTargeted = targeted;
    m_dropZone->targeted = targeted;
    m_dropZone->update();
    m_dropOverlay->setGeometry(m_reviewPane->rect());
    // Each page has its own highlight: the drop zone draws a thicker blue outline by its flag,
    // while the review pane needs the overlay. The overlay is therefore shown only when that pane
    // is current.
    m_dropOverlay->setVisible(targeted && m_body->currentWidget() == m_reviewPane);
    m_dropOverlay->raise();
}

bool ScreenshotUploadView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_body) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event
                // types.
                auto* drag = static_cast<QDragMoveEvent*>(event);
                const Phase phase = m_model->phase();
                const bool acceptable = drag->mimeData()->hasUrls() &&
                                        !localPaths(drag->mimeData()->urls()).isEmpty() &&
                                        phase != Phase::scanning && phase != Phase::uploading;
                if (acceptable) {
                    // Qt delivers the later moves and the drop only to a widget that accepted the
                    // drag, so acceptance has to be decided here already.
                    drag->acceptProposedAction();
                } else {
                    drag->ignore();
                }
                setDropTargeted(acceptable);
                // Returning true ends the handling, so the stack's own drag handlers do not run
                // and cannot overrule the decision.
                return true;
            }
            case QEvent::DragLeave:
                setDropTargeted(false);
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                // An accepted drop is not followed by a leave event, so the highlight has to be
                // cleared here.
                setDropTargeted(false);
                if (drop->mimeData()->hasUrls() && acceptDrop(drop->mimeData()->urls()))
                    drop->acceptProposedAction();
                else
                    drop->ignore();
                return true;
            }
            default:
                break;
        }
    } else if (event->type() == QEvent::Paint) {
        // The top bar's separator along its bottom edge.
        auto* bar = static_cast<QWidget*>(watched);
        QPainter painter(bar);
        const qreal width = ColorRoles::hairlineWidth(bar);
        painter.fillRect(QRectF(0, bar->height() - width, bar->width(), width),
                         ColorRoles::color(ColorRole::separator, bar));
    }
    // Events that are not drags still reach the widget. After the separator is drawn the bar
    // handles its paint event as usual.
    return QWidget::eventFilter(watched, event);
}

// Where Escape and the window's close button end up. It does not touch the dialog: the model's
// closed() signal does that, so all ways of leaving the sheet run through one path.
void ScreenshotUploadView::cancelAction() {
    // Held: close() may end the sheet that holds this view.
    const std::shared_ptr<ScreenshotUploadModel> model = m_model;
    model->close();
}

void ScreenshotUploadView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown more than once, for instance after being minimised, and the read
    // should start just the first time.
    if (m_shownOnce) return;
    m_shownOnce = true;
    // Starts the check of App Store Connect while the user is still picking a folder. A sheet that
    // opens in a later phase does not start a read from here; after a failure the Try Again button
    // does.
    if (m_model->phase() == Phase::choosing) m_model->readCurrentScreenshots();
}

}  // namespace orv
