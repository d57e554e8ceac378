#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <array>
#include <string_view>

namespace skerrow {

// The glyphs of printable ASCII in one font, looked up once. A log line is
// almost always plain ASCII in a fixed-pitch font, so it can be drawn glyph by
// glyph at fixed columns; shaping it as text each time it is painted was a
// quarter of the window's work at a busy bus.
class AsciiGlyphs {
public:
    explicit AsciiGlyphs(const QFont& font);

    // Lays `text` out as a run of glyphs one `charWidth` apart, from x = 0 on
    // the baseline; spaces take their column but no glyph. False when the text
    // holds anything beyond printable ASCII, or the font lacks one of its
    // glyphs: such a line is shaped as text instead.
    bool Layout(std::string_view text, qreal charWidth, QGlyphRun& run);

private:
    static constexpr char kFirst = '!';
    static constexpr char kLast = '~';

    QRawFont raw_;
    std::array<quint32, kLast - kFirst + 1> glyphOf_{};
    bool complete_ = false;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

}  // namespace skerrow
