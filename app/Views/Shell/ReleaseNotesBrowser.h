#pragma once
// The release-notes page's view: rich text from our own HTML page, with no scripts and nothing loaded
// from outside: images and style sheets load only from the program's resources and local files, and
// any other address loads nothing. Links are not followed here: the owner decides (linkActivated).
#include <QTextBrowser>

namespace orv {

class ReleaseNotesBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReleaseNotesBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // The addresses that asked for a resource but were refused, in order (for tests and logs).
    const QList<QUrl>& refusedResources() const { return m_refused; }

    // Whether an address may be shown or loaded inside the window: the program's resources and
    // local files.
    static bool isLocal(const QUrl& url);

private:
    QList<QUrl> m_refused;
};

}  // namespace orv
