/*
 * Converts lengths between twips and pixels, each axis by its own logical DPI, and works out the
 * start-up window and the log box in twips.
 */
#include "app/main_window/twips.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace skerrow {

namespace {
constexpr double kTwipsPerInch = 1440.0;
}

TwipsScale TwipsScale::Of(const QPaintDevice& device) {
    return {static_cast<double>(device.logicalDpiX()), static_cast<double>(device.logicalDpiY())};
}

int TwipsScale::ToPixelsX(int twips) const {
    // Rounds to the nearest pixel: at 96 DPI a pixel is 15 twips, so 400 twips are 26.67 pixels
    // and give 27.
    return static_cast<int>(std::lround(twips * dpiX / kTwipsPerInch));
}
int TwipsScale::ToPixelsY(int twips) const {
    return static_cast<int>(std::lround(twips * dpiY / kTwipsPerInch));
}
int TwipsScale::ToTwipsX(int pixels) const {
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / dpiX));
}
int TwipsScale::ToTwipsY(int pixels) const {
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / dpiY));
}
QRect TwipsScale::ToPixels(int left, int top, int width, int height) const {
    // Position and size are rounded separately, so the right edge can differ by a pixel from
    // rounding left + width.
    return {ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height)};
}

WindowPlacement StartUpPlacement(int screenWidthTwips, int screenHeightTwips) {
    const auto part = [](double share, int whole) {
        return static_cast<int>(std::lround(share * whole));
    };
    // A screen 28800 twips wide gives left 1440 and width 20160.
    return {part(0.05, screenWidthTwips), part(0.05, screenHeightTwips),
            part(0.7, screenWidthTwips), part(0.7, screenHeightTwips)};
}

QSize LogBoxSizeTwips(int outerWidthTwips, int outerHeightTwips) {
    return {std::max(outerWidthTwips - 400, 0), std::max(outerHeightTwips - 2000, 0)};
}

}  // namespace skerrow
