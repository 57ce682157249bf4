/*
 * Leaves link clicks to the owner and tests the address of each resource before the base class
 * loads it.
 */
#include "app/Views/Shell/ReleaseNotesBrowser.h"

namespace orv {

ReleaseNotesBrowser::ReleaseNotesBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool ReleaseNotesBrowser::isLocal(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // An address without a scheme fails too, so a relative name needs a valid page address to
    // resolve against.
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("file");
}

QVariant ReleaseNotesBrowser::loadResource(int type, const QUrl& name) {
    // A relative address is resolved against the page, which is local.
    const QUrl resolved = source().isValid() ? source().resolved(name) : name;
    if (!isLocal(resolved)) {
        // Repeated requests are kept, one entry each.
        m_refused.append(resolved);
        return {};
    }
    return QTextBrowser::loadResource(type, name);
}

}  // namespace orv
