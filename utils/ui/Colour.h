#pragma once
// A colour as the package keeps it: a colour space (sRGB or Display P3), a colour model (grey with
// white and alpha, or RGB with red, green, blue and alpha) and its components from 0 to 1, or no
// components at all (a pattern, which has neither). Hex texts are written from the components as they
// are, in their own space (a Display P3 colour is not converted first); painting converts to sRGB
// through QColorSpace.
//
// Hex texts and numbers (no "#"):
//  - hexRGB: six upper-case digits; a grey gives its white three times; anything without three RGB
//    components (or one grey) gives "000000".
//  - hexRGBA: eight digits from the first four components whatever the model; with fewer components
//    it is "000000" (six digits), so a grey with alpha gives "000000".
//  - A byte is the component times 255, taken to single precision and rounded half away from zero
//    (0.5 gives 80), kept within 00 to FF.
//  - Reading: 0xRRGGBB (bits above 24 ignored) with alpha 1, or 0xRRGGBBAA. Text is scanned as a
//    hexadecimal number: leading white space skipped, an optional "0x" or "0X", then digits up to the
//    first other character; nothing readable reads as 0 (black), so "#00FF00" is black. A number too
//    large for 64 bits reads as all ones.
//
// A plain value; safe on any thread.
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace qsw {

class Colour {
public:
    enum class Space { sRGB, displayP3 };
    enum class Model { none, grey, rgb };

    // A pattern: no model, no components.
    Colour() = default;
    Colour(Space space, Model model, QList<double> components);

    static Colour sRGB(double red, double green, double blue, double alpha = 1);
    static Colour displayP3(double red, double green, double blue, double alpha = 1);
    static Colour grey(double white, double alpha = 1, Space space = Space::sRGB);
    // QColor's components as sRGB RGB (a colour of another spec is converted by QColor first).
    static Colour fromQColor(const QColor& color);

    static Colour fromHex(quint32 rgb, Space space = Space::sRGB);
    static Colour fromHexString(const QString& text, Space space = Space::sRGB);
    static Colour fromHexWithAlpha(quint32 rgba, Space space = Space::sRGB);
    static Colour fromHexStringWithAlpha(const QString& text, Space space = Space::sRGB);
    // The number a hex text scans as (see the header).
    static quint64 scanHexNumber(const QString& text);

    Space space() const { return m_space; }
    Model model() const { return m_model; }
    const QList<double>& components() const { return m_components; }

    QString hexRGB() const;
    QString hexRGBA() const;

    // For painting: sRGB (Display P3 converted, out-of-gamut values clipped); a pattern is invalid.
    QColor toQColor() const;

    friend bool operator==(const Colour&, const Colour&) = default;

private:
    Space m_space = Space::sRGB;
    Model m_model = Model::none;
    QList<double> m_components;
};

}  // namespace qsw

Q_DECLARE_METATYPE(qsw::Colour)
