/*
 * Maps the characters '!' to '~' to glyph indexes once, on construction, then places a line's
 * glyphs from that table without shaping it. With an unusable font or a lacking glyph, complete_
 * stays false and Layout refuses every text.
 */
#include "app/log_view/ascii_glyphs.h"

#include <QString>

namespace skerrow {

AsciiGlyphs::AsciiGlyphs(const QFont& font) : raw_(QRawFont::fromFont(font)) {
    if (!raw_.isValid()) return;
    QString all;
    for (char c = kFirst; c <= kLast; ++c) all.append(QLatin1Char(c));
    const QList<quint32> found = raw_.glyphIndexesForString(all);
    if (found.size() != static_cast<qsizetype>(glyphOf_.size())) return;
    complete_ = true;
    for (std::size_t i = 0; i < glyphOf_.size(); ++i) {
        glyphOf_[i] = found[static_cast<qsizetype>(i)];
        if (glyphOf_[i] == 0) complete_ = false;  // the font's "missing" glyph
    }
}

bool AsciiGlyphs::Layout(std::string_view text, qreal charWidth, QGlyphRun& run) {
    if (!complete_) return false;
    glyphs_.clear();
    positions_.clear();
    qreal x = 0;
    for (const char c : text) {
        if (c != ' ') {
            // Bytes of multi-byte UTF-8 fall outside this range whether char is signed or not; run
            // is still untouched here.
            if (c < kFirst || c > kLast) return false;
            glyphs_.append(glyphOf_[static_cast<std::size_t>(c - kFirst)]);
            positions_.append(QPointF(x, 0));
        }
        x += charWidth;
    }
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    return true;
}

}  // namespace skerrow
