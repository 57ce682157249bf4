#include "app/Views/Common/SymbolIcons.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <array>
#include <cmath>

namespace orv {

namespace {

struct SymbolRow {
    const char* symbol;
    const char* themeName;
};

// Symbol names as the views ask for them -> freedesktop names that Adwaita provides.
constexpr std::array kSymbols = {
    SymbolRow{"xmark", "window-close-symbolic"},
    SymbolRow{"info.circle", "help-about-symbolic"},
    SymbolRow{"exclamationmark.circle", "dialog-warning-symbolic"},
    SymbolRow{"exclamationmark.octagon.fill", "emblem-important-symbolic"},
    SymbolRow{"arrow.clockwise", "view-refresh-symbolic"},
    SymbolRow{"message", "chat-message-new-symbolic"},
    SymbolRow{"list.bullet", "view-list-symbolic"},
    SymbolRow{"checkmark.circle.fill", "emblem-default-symbolic"},
    SymbolRow{"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    SymbolRow{"photo", "image-x-generic-symbolic"},
    SymbolRow{"doc", "text-x-generic-symbolic"},
    SymbolRow{"xmark.circle.fill", "window-close-symbolic"},
    SymbolRow{"square.and.arrow.down", "document-save-symbolic"},
    SymbolRow{"desktopcomputer", "computer-symbolic"},
    SymbolRow{"bell.badge", "preferences-system-notifications-symbolic"},
    // The AI page of onboarding and the model chooser's button.
    SymbolRow{"sparkles", "starred-symbolic"},
    SymbolRow{"chevron.down", "pan-down-symbolic"},
    SymbolRow{"arrow.up.right.square", "insert-link-symbolic"},
    // An account on the desktop's theme (no vendor logo here).
    SymbolRow{"apple.logo", "avatar-default-symbolic"},
    // Graphs: back, share and export, expand into a tab.
    SymbolRow{"chevron.backward", "go-previous-symbolic"},
    SymbolRow{"arrow.right", "go-next-symbolic"},
    SymbolRow{"square.and.arrow.up", "document-send-symbolic"},
    SymbolRow{"doc.richtext", "document-open-symbolic"},
    SymbolRow{"arrow.up.left.and.arrow.down.right", "view-fullscreen-symbolic"},
    // App Store platforms (AppStorePlatform's symbol names).
    SymbolRow{"iphone", "phone-symbolic"},
    SymbolRow{"laptopcomputer", "computer-symbolic"},
    SymbolRow{"appletv", "tv-symbolic"},
    SymbolRow{"vision.pro", "video-display-symbolic"},
    SymbolRow{"questionmark.square", "dialog-question-symbolic"},
    // The events editor: its delete button.
    SymbolRow{"trash", "user-trash-symbolic"},
    // The sidebar: an app without its icon, the add button, and the views of an app.
    SymbolRow{"app", "application-x-executable-symbolic"},
    SymbolRow{"plus", "list-add-symbolic"},
    SymbolRow{"lightbulb.max", "dialog-information-symbolic"},
    SymbolRow{"doc.text", "x-office-document-symbolic"},
    SymbolRow{"star.bubble", "starred-symbolic"},
    SymbolRow{"bag", "view-app-grid-symbolic"},
    SymbolRow{"creditcard", "accessories-calculator-symbolic"},
    SymbolRow{"person.2", "system-users-symbolic"},
    SymbolRow{"globe", "preferences-desktop-locale-symbolic"},
    SymbolRow{"chart.xyaxis.line", "power-profile-performance-symbolic"},
    SymbolRow{"rectangle.split.2x1", "view-dual-symbolic"},
    // The chat panel.
    SymbolRow{"doc.on.doc", "edit-copy-symbolic"},
    SymbolRow{"checkmark", "object-select-symbolic"},
    SymbolRow{"arrow.up.circle.fill", "go-up-symbolic"},
    SymbolRow{"stop.circle.fill", "media-playback-stop-symbolic"},
    SymbolRow{"square.and.pencil", "document-edit-symbolic"},
    SymbolRow{"questionmark.bubble.fill", "dialog-question-symbolic"},
    // The window's toolbar: the events editor.
    SymbolRow{"calendar", "x-office-calendar-symbolic"},
    // The settings window's tabs and the accounts list's buttons.
    SymbolRow{"gearshape", "emblem-system-symbolic"},
    SymbolRow{"person.crop.circle", "avatar-default-symbolic"},
    SymbolRow{"terminal", "utilities-terminal-symbolic"},
    SymbolRow{"point.3.connected.trianglepath.dotted", "network-wired-symbolic"},
    SymbolRow{"minus", "list-remove-symbolic"},
    // The Listing tab: Quick Look of screenshots.
    SymbolRow{"eye", "view-reveal-symbolic"},
    // The listing review card: a finding that is not a problem.
    SymbolRow{"lightbulb.fill", "dialog-information-symbolic"},
    // The screenshot upload sheet.
    SymbolRow{"folder", "folder-symbolic"},
    SymbolRow{"photo.on.rectangle.angled", "folder-pictures-symbolic"},
};

constexpr bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// One row per symbol: a second row for a name would never be read.
constexpr bool symbolsAreUnique() {
    for (std::size_t i = 0; i < kSymbols.size(); ++i)
        for (std::size_t j = i + 1; j < kSymbols.size(); ++j)
            if (sameName(kSymbols[i].symbol, kSymbols[j].symbol)) return false;
    return true;
}
static_assert(symbolsAreUnique(), "a symbol has two rows in kSymbols");

QHash<QString, QPixmap>& tintedCache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

// A tinted symbol as an icon that draws each of its two pixmaps (1x and 2x) only when a paint or a
// pixmap request first needs it: a window builds many buttons whose icons it shows at one ratio, or
// not at all before a tab is opened. It answers what an icon holding both pixmaps answers: the pixmap
// of the ratio nearest the request's (the 1x one on a tie), scaled down to fit the request, other
// modes generated from it by the style, and sizes measured on the 1x pixmap.
//
// Without a size and a tint of its own it draws the symbol at the size asked for, in the application
// palette's text colour of the moment (its highlighted text colour when selected): such an icon
// follows the appearance wherever it shows, as a button's or a menu item's text does.
class TintedSymbolEngine final : public QIconEngine {
public:
    TintedSymbolEngine(QString symbol, int pixelSize, SymbolIcons::Tint tint)
        : m_symbol(std::move(symbol)), m_pixelSize(pixelSize), m_tint(std::move(tint)) {}
    // Follows the application palette.
    explicit TintedSymbolEngine(QString symbol) : m_symbol(std::move(symbol)), m_pixelSize(0) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (followsPalette()) return size;
        return fitted(QSize(m_pixelSize, m_pixelSize), size);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        if (followsPalette()) {
            const QPalette palette = QGuiApplication::palette();
            const QColor tint =
                palette.color(mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::ButtonText);
            const qreal ratio = std::max<qreal>(1.0, scale);
            const int side = std::max(1, int(std::lround(std::min(size.width(), size.height()) / ratio)));
            const QPixmap pixmap = SymbolIcons::tinted(m_symbol, side, tint, ratio);
            return mode == QIcon::Disabled ? generated(pixmap, mode) : pixmap;
        }
        // The nearer of the two ratios; 1.5 takes the 1x pixmap.
        const qreal ratio = std::abs(1.0 - scale) <= std::abs(2.0 - scale) ? 1.0 : 2.0;
        const QPixmap pixmap =
            SymbolIcons::tinted(m_symbol, m_pixelSize, m_tint ? m_tint() : QColor(), ratio);
        const QSize actual = fitted(pixmap.size(), size);
        if (pixmap.size() == actual && mode == QIcon::Normal) return pixmap;
        const QString key = QStringLiteral("orv_symbol_%1_%2_%3_%4x%5")
                                .arg(pixmap.cacheKey())
                                .arg(QGuiApplication::palette().cacheKey())
                                .arg(int(mode))
                                .arg(actual.width())
                                .arg(actual.height());
        QPixmap derived;
        if (QPixmapCache::find(key, &derived)) return derived;
        derived = pixmap.size() == actual
                      ? pixmap
                      : pixmap.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) derived = generated(derived, mode);
        QPixmapCache::insert(key, derived);
        return derived;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (followsPalette() || mode != QIcon::Normal || state != QIcon::Off) return {};
        return {QSize(m_pixelSize, m_pixelSize), QSize(2 * m_pixelSize, 2 * m_pixelSize)};
    }

    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TintedSymbolEngine"); }
    QIconEngine* clone() const override { return new TintedSymbolEngine(*this); }

private:
    bool followsPalette() const { return m_pixelSize == 0; }

    // The style's pixmap of `pixmap` for another mode (disabled, active, selected).
    static QPixmap generated(const QPixmap& pixmap, QIcon::Mode mode) {
        QStyle* style = QApplication::style();
        if (!style) return pixmap;
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        const QPixmap made = style->generatedIconPixmap(mode, pixmap, &option);
        return made.isNull() ? pixmap : made;
    }

    // `stored` shrunk, keeping its shape, until it fits `request`.
    static QSize fitted(QSize stored, const QSize& request) {
        if (stored.width() > request.width() || stored.height() > request.height())
            stored.scale(request, Qt::KeepAspectRatio);
        return stored;
    }

    QString m_symbol;
    int m_pixelSize;
    SymbolIcons::Tint m_tint;
};

// Keeps one label's symbol in its colour: drawn again on each palette change and show of the label.
class LabelTint final : public QObject {
public:
    static constexpr const char* name = "orvSymbolTint";

    explicit LabelTint(QLabel& label) : QObject(&label), m_label(label) {
        setObjectName(QString::fromLatin1(name));
        label.installEventFilter(this);
    }

    void set(const QString& symbol, int pixelSize, ColorRole role) {
        m_symbol = symbol;
        m_pixelSize = pixelSize;
        m_role = role;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_label && (event->type() == QEvent::PaletteChange || event->type() == QEvent::Show))
            apply();
        return false;
    }

private:
    void apply() {
        const QPixmap pixmap = SymbolIcons::tinted(m_symbol, m_pixelSize, ColorRoles::color(m_role, &m_label),
                                                   m_label.devicePixelRatioF());
        if (m_label.pixmap().cacheKey() != pixmap.cacheKey()) m_label.setPixmap(pixmap);
    }

    QLabel& m_label;
    QString m_symbol;
    int m_pixelSize = 0;
    ColorRole m_role = ColorRole::label;
};

}  // namespace

void SymbolIcons::installThemeFallback() {
    // Platform plugins without a desktop theme (offscreen, minimal) search only the resources: add
    // the freedesktop icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList folders = {QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/icons"));
    folders.append(QStringLiteral("/usr/share/icons"));
    for (const QString& folder : folders)
        if (!paths.contains(folder) && QDir(folder).exists()) paths.append(folder);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

const QStringList& SymbolIcons::symbols() {
    static const QStringList names = [] {
        QStringList list;
        for (const SymbolRow& row : kSymbols) list.append(QString::fromLatin1(row.symbol));
        return list;
    }();
    return names;
}

QString SymbolIcons::themeIconName(const QString& symbol) {
    for (const SymbolRow& row : kSymbols)
        if (symbol == QLatin1String(row.symbol)) return QString::fromLatin1(row.themeName);
    return {};
}

namespace {

// The theme's own icon of a symbol, in the theme's colours.
QIcon themedIcon(const QString& symbol) {
    const QString name = SymbolIcons::themeIconName(symbol);
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

}  // namespace

QIcon SymbolIcons::icon(const QString& symbol) {
    if (themedIcon(symbol).isNull()) return {};
    return QIcon(new TintedSymbolEngine(symbol));
}

QPixmap SymbolIcons::tinted(const QString& symbol, int pixelSize, const QColor& tint,
                            qreal devicePixelRatio) {
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatio);
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(symbol)
                            .arg(pixelSize)
                            .arg(ratio)
                            .arg(QString::number(quint64(tint.rgba64()), 16));
    auto& cache = tintedCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;

    const int devicePixels = int(std::ceil(pixelSize * ratio));
    QImage image(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QIcon themed = themedIcon(symbol);
    if (!themed.isNull()) {
        QPainter painter(&image);
        themed.paint(&painter, QRect(0, 0, devicePixels, devicePixels));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon SymbolIcons::tintedIcon(const QString& symbol, int pixelSize, Tint tint) {
    if (pixelSize <= 0) return {};
    return QIcon(new TintedSymbolEngine(symbol, pixelSize, std::move(tint)));
}

QIcon SymbolIcons::tintedIcon(const QString& symbol, int pixelSize, ColorRole role,
                              const QWidget* appearance) {
    return tintedIcon(symbol, pixelSize, [role, widget = QPointer<const QWidget>(appearance)] {
        return widget ? ColorRoles::color(role, widget.data())
                      : ColorRoles::color(role, ColorRoles::appearanceOf(QGuiApplication::palette()));
    });
}

void SymbolIcons::setTintedPixmap(QLabel& label, const QString& symbol, int pixelSize, ColorRole role) {
    auto* tint =
        label.findChild<LabelTint*>(QString::fromLatin1(LabelTint::name), Qt::FindDirectChildrenOnly);
    if (!tint) tint = new LabelTint(label);
    tint->set(symbol, pixelSize, role);
}

void SymbolIcons::clearCache() {
    tintedCache().clear();
}

int SymbolIcons::cachedCount() {
    return int(tintedCache().size());
}

}  // namespace orv
