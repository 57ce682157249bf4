#pragma once
// Full-size copies of App Store Connect screenshots for the preview dialog. Each screenshot's PNG
// rendition is fetched once per run into a private folder of the session's runtime folder
// ("Orvenna-screenshot-previews-<pid>", mode 0700), one subfolder per screenshot; later previews in
// the same run reuse the file. The addresses are outside input: only https (a loopback stand-in in
// tests), no credentials, the body capped; local names are made from the screenshot's id and file
// name kept to a safe alphabet, never used as a path as given. A failed screenshot is left out and
// leaves no file behind. Previews are written only inside the folder: a link found at a preview's
// name or in place of its screenshot's folder is refused, never followed. The folder goes when the
// application quits.
//
// download() and downloadAll() block: run them on a worker. downloadAll() fetches concurrently.
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

#include "Model/Listing/ListingScreenshot.h"
#include "app/Services/Common/IconTransfer.h"
#include "utils/CancelToken.h"

namespace orv {

class ScreenshotPreviews {
public:
    using Fetch = std::function<std::optional<IconTransfer::Response>(const QUrl& url)>;
    // A full-size PNG may pass the icons' cap; larger answers are refused.
    static constexpr qsizetype maximumBytes = 40 * 1024 * 1024;

    // `fetch` defaults to the bounded artwork GET with maximumBytes.
    explicit ScreenshotPreviews(QString folder = defaultFolder(), Fetch fetch = {},
                                qsw::CancelToken cancel = {});

    // The run's folder in the runtime folder; the same for the life of the process.
    static QString defaultFolder();
    // `text` when it is a safe file name (letters, digits, ".", "_", "-"; not "." or ".."; at most
    // 100 characters), else a digest of it.
    static QString localName(const QString& text);
    // Where a screenshot's preview lives: <folder>/<id>/<file name without its last extension>.png,
    // or <id>.png without a file name.
    QString path(const ListingScreenshot& screenshot) const;

    // The screenshot's local file, downloaded when not there yet; none without a pixel height or an
    // image address, or when the fetch or the write fails.
    std::optional<QString> download(const ListingScreenshot& screenshot) const;
    // (id, local file) for each screenshot that has one, in the given order.
    QList<std::pair<QString, QString>> downloadAll(const QList<ListingScreenshot>& screenshots) const;

    // Removes defaultFolder() when the application quits (once, whoever asks).
    static void removeDefaultFolderAtQuit();

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
    Fetch m_fetch;
};

}  // namespace orv
