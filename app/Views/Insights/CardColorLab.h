#pragma once
// Colour overrides for the ten insight categories, one for the light and one for the dark appearance,
// tried out in the card colour panel, with the helpers that panel shows: a colour resolved for one
// appearance, its hex text and its source-code text. Overrides live in memory only.
//
// overridesChanged fires after every change of the map, never for a replacement equal to it. Main
// thread.
#include <QColor>
#include <QMap>
#include <QObject>
#include <optional>

#include "Model/Insights/Insight.h"
#include "app/Views/Common/ColorRoles.h"

namespace orv {

class CardColorLab : public QObject {
    Q_OBJECT
public:
    struct Override {
        std::optional<QColor> light;
        std::optional<QColor> dark;
        bool operator==(const Override&) const = default;
    };
    using Overrides = QMap<Insight::Category, Override>;

    explicit CardColorLab(QObject* parent = nullptr);

    const Overrides& overrides() const { return m_overrides; }
    void setOverrides(const Overrides& overrides);
    // Sets one appearance's colour of a category, keeping the other.
    void setOverride(const QColor& color, Insight::Category category, bool dark);
    void reset(Insight::Category category);

    // The colour drawn under the dark (or light) appearance, in sRGB.
    static QColor resolvedColor(const DynamicColor& color, bool dark);
    // "#FF0000": each component times 255, rounded half away from zero.
    static QString hexString(const QColor& color);
    // "NSColor(srgbRed: 1.00, green: 0.00, blue: 0.00, alpha: 1)".
    static QString colorCode(const QColor& color);

Q_SIGNALS:
    void overridesChanged();

private:
    Overrides m_overrides;
};

}  // namespace orv
