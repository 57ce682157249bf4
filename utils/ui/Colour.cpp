/*
 * Keeps a colour as a space, a model and a list of components, and converts it from and to hex
 * text, numbers and QColor. Components are stored as given, without clamping or a count check, so
 * the output methods test the count and the hex ones clamp each value to a byte. Hex output stays
 * in the colour's own space; only toQColor() converts Display P3 to sRGB.
 */
#include "utils/ui/Colour.h"

#include <QColorSpace>
#include <QColorTransform>
#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/StringExtras.h"

namespace qsw {

namespace {

// Halves round away from zero, so 0.5 gives 127.5 and then 128; 1.2 gives 306, clamped to 255.
// Narrowing to float first lets a product a hair below a half round up too.
long byteOf(double component) {
    const float scaled = float(component * 255.0);
    return std::clamp(std::lround(scaled), 0L, 255L);
}

int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

// The top byte is ignored and alpha is always 1.
Colour fromRGBNumber(quint32 rgb, Colour::Space space) {
    return Colour(space, Colour::Model::rgb,
                  {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0});
}

Colour fromRGBANumber(quint32 rgba, Colour::Space space) {
    return Colour(space, Colour::Model::rgb,
                  {((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
                   (rgba & 0xFF) / 255.0});
}

}  // namespace

Colour::Colour(Space space, Model model, QList<double> components)
    : m_space(space), m_model(model), m_components(std::move(components)) {}

Colour Colour::sRGB(double red, double green, double blue, double alpha) {
    return Colour(Space::sRGB, Model::rgb, {red, green, blue, alpha});
}

Colour Colour::displayP3(double red, double green, double blue, double alpha) {
    return Colour(Space::displayP3, Model::rgb, {red, green, blue, alpha});
}

Colour Colour::grey(double white, double alpha, Space space) {
    return Colour(space, Model::grey, {white, alpha});
}

Colour Colour::fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return sRGB(double(rgb.redF()), double(rgb.greenF()), double(rgb.blueF()), double(rgb.alphaF()));
}

// Reads leading hex digits after white space and an optional 0x, stopping at the first other
// character; text without digits gives 0.
quint64 Colour::scanHexNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X') &&
        i + 2 < text.size() && hexDigit(text.at(i + 2)) >= 0)
        i += 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0) break;
        // Once the top four bits are in use, another shift would lose them, so the result sticks
        // at the maximum.
        if (value > (std::numeric_limits<quint64>::max() >> 4)) return std::numeric_limits<quint64>::max();
        value = (value << 4) | quint64(digit);
    }
    return value;
}

Colour Colour::fromHex(quint32 rgb, Space space) {
    return fromRGBNumber(rgb, space);
}

Colour Colour::fromHexString(const QString& text, Space space) {
    // Only the low 24 bits count: "FF336699" gives 33, 66, 99. Short text isn't expanded, so "F00"
    // is 0x000F00, a dark green.
    return fromRGBNumber(quint32(scanHexNumber(text)), space);
}

Colour Colour::fromHexWithAlpha(quint32 rgba, Space space) {
    return fromRGBANumber(rgba, space);
}

Colour Colour::fromHexStringWithAlpha(const QString& text, Space space) {
    // Alpha is the last byte, so six digits shift the channels: "336699" reads as red 0, green 33,
    // blue 66, alpha 99.
    return fromRGBANumber(quint32(scanHexNumber(text)), space);
}

QString Colour::hexRGB() const {
    // Grey holds white and alpha only, so white is repeated for the three channels; alpha is left
    // out.
    if (m_model == Model::grey && !m_components.isEmpty()) {
        const long white = byteOf(m_components[0]);
        return cFormatted("%02lX%02lX%02lX", white, white, white);
    }
    if (m_model == Model::rgb && m_components.size() >= 3)
        return cFormatted("%02lX%02lX%02lX", byteOf(m_components[0]), byteOf(m_components[1]),
                          byteOf(m_components[2]));
    return QStringLiteral("000000");
}

QString Colour::hexRGBA() const {
    if (m_components.size() < 4) return QStringLiteral("000000");
    return cFormatted("%02lX%02lX%02lX%02lX", byteOf(m_components[0]), byteOf(m_components[1]),
                      byteOf(m_components[2]), byteOf(m_components[3]));
}

QColor Colour::toQColor() const {
    QColor color;
    if (m_model == Model::grey && m_components.size() >= 2) {
        color = QColor::fromRgbF(float(m_components[0]), float(m_components[0]), float(m_components[0]),
                                 float(m_components[1]));
    } else if (m_model == Model::rgb && m_components.size() >= 4) {
        color = QColor::fromRgbF(float(m_components[0]), float(m_components[1]), float(m_components[2]),
                                 float(m_components[3]));
    } else {
        // Too few components for the model give an invalid QColor.
        return {};
    }
    if (m_space == Space::displayP3) {
        // Built on first use and kept, so later conversions reuse it.
        static const QColorTransform toSRGB =
            QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
        color = toSRGB.map(color);
    }
    return color;
}

}  // namespace qsw
