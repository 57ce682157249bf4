#pragma once
// Text from outside that looks like markup, and a way to see whether a view took it as markup.
//
// The text names an image on a FIFO and holds a link. Qt's rich text reads every image it names when it
// lays the text out: on a FIFO that read would wait for a writer for good, on the main thread. A
// watcher thread here stands ready as the writer, so such a read finds the end of the file at once and
// is counted instead. exercise() lays out, paints and shows the tooltips of a whole widget tree, as a
// user's eyes and mouse would; showsLiterally() finds the text, every character of it, among what the
// tree shows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolTip>
#include <atomic>
#include <cerrno>
#include <thread>

#include "app/Views/Common/WrappedText.h"
#include "support/TestSupport.h"

namespace orvtest {

class OutsideTextProbe {
public:
    OutsideTextProbe() : m_fifo(m_dir.file(QStringLiteral("image.png"))) {
        m_made = ::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) == 0;
        if (m_made) m_watcher = std::thread([this] { watch(); });
    }
    ~OutsideTextProbe() {
        if (!m_made) return;
        m_stopping = true;
        // Opening the reading end lets the watcher's open return, whatever it was doing.
        const int reader = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_watcher.join();
        if (reader >= 0) ::close(reader);
    }
    OutsideTextProbe(const OutsideTextProbe&) = delete;
    OutsideTextProbe& operator=(const OutsideTextProbe&) = delete;

    bool ready() const { return m_made; }
    QString fifoPath() const { return m_fifo; }
    // How often something opened the FIFO to read it.
    int reads() const { return m_reads; }
    // An image on the FIFO and a link, as a review, an app name or an AI answer could hold them.
    QString markup() const {
        return QStringLiteral("<img src=\"%1\"> <a href=\"https://example.com/\">a link</a>").arg(m_fifo);
    }

private:
    void watch() {
        const QByteArray path = QFile::encodeName(m_fifo);
        for (;;) {
            // Blocks until a reader opens the FIFO; closing at once gives that reader the end of the file.
            const int writer = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            if (writer < 0) {
                if (errno == EINTR) continue;
                return;
            }
            const bool stopping = m_stopping;
            if (!stopping) ++m_reads;
            ::close(writer);
            if (stopping) return;
        }
    }

    TempDir m_dir;
    QString m_fifo;
    bool m_made = false;
    std::atomic<int> m_reads = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_watcher;
};

// Whether a label lays its text out as rich text.
inline bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The characters a text shows: rich text as its plain text (read without laying it out, so without
// loading its images), plain text as it is.
inline QString shownText(const QString& text, bool rich) {
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The tooltips of `root` and its children, item views' rows included.
inline QList<std::pair<QWidget*, QString>> toolTipsUnder(QWidget* root) {
    QList<std::pair<QWidget*, QString>> tips;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->toolTip().isEmpty()) tips.append({widget, widget->toolTip()});
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
            for (int row = 0; row < view->model()->rowCount(); ++row)
                for (int column = 0; column < view->model()->columnCount(); ++column) {
                    const QString tip = view->model()->index(row, column).data(Qt::ToolTipRole).toString();
                    if (!tip.isEmpty()) tips.append({view->viewport(), tip});
                }
    }
    return tips;
}

// Lays out and paints the whole tree (hidden parts too) and shows each of its tooltips.
inline void exercise(QWidget* root) {
    root->show();
    drainEvents();
    root->grab();
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(root)) labels.prepend(label);
    for (QLabel* label : labels) {
        label->sizeHint();
        label->heightForWidth(240);
        label->grab();
    }
    for (const auto& [widget, tip] : toolTipsUnder(root)) {
        QToolTip::showText(widget->mapToGlobal(QPoint(2, 2)), tip, widget);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) top->grab();
        QToolTip::hideText();
    }
    drainEvents();
}

// Every place under `root` that shows `text` whole, as the characters it holds (labels, text views,
// fields, buttons, tooltips).
inline QStringList placesShowing(QWidget* root, const QString& text) {
    QStringList places;
    const auto name = [](const QObject* o) {
        return QString::fromLatin1(o->metaObject()->className()) +
               (o->objectName().isEmpty() ? QString() : u'#' + o->objectName());
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(widget))
            shown = shownText(label->text(), isRich(label));
        else if (auto* edit = qobject_cast<QTextEdit*>(widget))
            shown = edit->toPlainText();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            shown = plain->toPlainText();
        else if (auto* field = qobject_cast<QLineEdit*>(widget))
            shown = field->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            shown = button->text();
        else if (auto* wrapped = qobject_cast<orv::WrappedText*>(widget))
            shown = wrapped->text();  // laid out as plain text, always
        if (shown.contains(text)) places << name(widget);
    }
    for (const auto& [widget, tip] : toolTipsUnder(root))
        if (shownText(tip, Qt::mightBeRichText(tip)).contains(text))
            places << name(widget) + QStringLiteral(" tooltip");
    return places;
}

}  // namespace orvtest
