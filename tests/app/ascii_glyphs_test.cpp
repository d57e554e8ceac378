// Log lines drawn from the glyph table look exactly as the same text shaped
// and drawn by Qt, and anything the table cannot draw is left to the shaper.
#include "app/log_view/ascii_glyphs.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <functional>

#include "app/log_view/log_view.h"

namespace skerrow {
namespace {

// Both ways of drawing go through the same blank image, font and pen, so a differing pixel can
// only come from the draw call itself.
QImage Drawn(const std::function<void(QPainter&)>& draw) {
    QImage image(900, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(LogFont());
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

// Counts pixels darker than mid grey. Two blank images compare equal, so this is what proves that
// something was drawn.
int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
}

TEST(AsciiGlyphs, DrawsALogLinePixelForPixelAsTheShaperDoes) {
    const QFont font = LogFont();
    const qreal charWidth = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    AsciiGlyphs glyphs(font);
    const QPointF origin(4, 20);
    for (const std::string line :
         {"84 C6 16 5C 02 00 06 02 08    m:HDG 84: 45.5 degrees - check if this is really HDG",
          "10f01x02x11x", "  leading spaces, ~tilde, !bang, {braces} |pipe|  ", "", "   "}) {
        QGlyphRun run;
        ASSERT_TRUE(glyphs.Layout(line, charWidth, run)) << line;
        const QImage fromTable = Drawn([&](QPainter& p) { p.drawGlyphRun(origin, run); });
        // fromLatin1 makes one character of each byte, so the shaper gets the same characters as
        // the table.
        const QImage shaped =
            Drawn([&](QPainter& p) { p.drawText(origin, QString::fromLatin1(line)); });
        EXPECT_EQ(fromTable, shaped) << line;
        // The empty line and the line of spaces leave no ink; for them equality is the whole
        // check.
        if (line.find_first_not_of(' ') != std::string::npos) {
            EXPECT_GT(DarkPixels(fromTable), 0) << line;
        }
    }
}

TEST(AsciiGlyphs, LeavesWhatIsNotPrintableAsciiToTheShaper) {
    AsciiGlyphs glyphs(LogFont());
    QGlyphRun run;
    // The literal is split before the C because a hex escape takes in every hex digit that
    // follows, and C is one.
    for (const std::string line : {"m:MTW 27: 16.5 \xC2\xB0"
                                   "C",
                                   "tab\there", "bell\a", "del\x7F"}) {
        EXPECT_FALSE(glyphs.Layout(line, 8, run)) << line;
    }
}

}  // namespace
}  // namespace skerrow
