#pragma once
// Runs the application in one appearance: the application style (Fusion) with the palette the
// colour-role table builds for light or dark. The appearance follows "appearancePreference" in the user
// defaults and, for "system", the desktop portal's colour scheme, else the desktop palette the application
// started with. A change installs the other palette, which reaches every widget as a palette change.
//
// Made once by the application after its QApplication; main thread only.
#include <QObject>

class QLabel;

#include "app/Models/Common/Appearance.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DesktopSettings;

class AppearanceController : public QObject {
    Q_OBJECT

public:
    // Notes the desktop palette, switches to the application style and applies the appearance at once.
    AppearanceController(DesktopSettings& desktop, qsw::UserDefaults& defaults, QObject* parent = nullptr);

    Appearance appearance() const { return m_appearance; }
    // Re-reads the stored preference (the settings window calls it after writing one).
    void preferenceDidChange();
    // Installs `appearance`'s palette for the whole application. A style sheet fixes the palette of
    // the widgets it styles (the one it is set on and those under it) when they are polished, so
    // they are polished again to take the new one; labels with links set their text again
    // (recolorLinks).
    static void install(Appearance appearance);
    // Gives a rich-text label's links the link colour of the palette now installed.
    static void recolorLinks(QLabel& label);

Q_SIGNALS:
    void appearanceChanged(orv::Appearance appearance);

private:
    void apply(bool force);

    DesktopSettings& m_desktop;
    qsw::UserDefaults& m_defaults;
    bool m_desktopPaletteIsDark = false;
    Appearance m_appearance = Appearance::light;
};

}  // namespace orv
