#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QPaintDevice;

namespace skerrow {

// Window layout is given in twips, 1/1440 inch; the screen's logical DPI
// turns them into pixels.
struct TwipsScale {
    double dpiX = 96.0;
    double dpiY = 96.0;

    static TwipsScale Of(const QPaintDevice& device);

    int ToPixelsX(int twips) const;
    int ToPixelsY(int twips) const;
    int ToTwipsX(int pixels) const;
    int ToTwipsY(int pixels) const;
    QRect ToPixels(int left, int top, int width, int height) const;
};

// Start-up placement: 70 % of the screen at 5 % from its top and left edges.
struct WindowPlacement {
    int left;
    int top;
    int width;
    int height;
};
WindowPlacement StartUpPlacement(int screenWidthTwips, int screenHeightTwips);

// The log box follows the window's outer size, 400 twips narrower and 2000
// twips lower, and never below zero.
QSize LogBoxSizeTwips(int outerWidthTwips, int outerHeightTwips);

}  // namespace skerrow
