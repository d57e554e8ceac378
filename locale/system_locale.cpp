/*
 * Reads the decimal and time separators out of a Qt locale, the latter from its time format since
 * QLocale offers no direct call for it; SystemTextLocale applies this to the user's settings.
 */
#include "locale/system_locale.h"

#include <QLocale>
#include <QRegularExpression>

namespace skerrow {

TextLocale TextLocaleOf(const QLocale& locale) {
    TextLocale result;
    result.decimalSeparator = locale.decimalPoint().toStdString();
    if (result.decimalSeparator.empty()) result.decimalSeparator = ".";

    // The separator is what follows the hours field in the long time format
    // ("HH:mm:ss" -> ":", "H.mm.ss" -> ".").
    const QString format = locale.timeFormat(QLocale::LongFormat);
    const qsizetype hours = format.indexOf(QRegularExpression("[hH]"));
    if (hours >= 0) {
        qsizetype pos = hours;
        while (pos < format.size() && (format[pos] == 'h' || format[pos] == 'H')) ++pos;
        // After a letter, a space or a quote, which opens literal text in a Qt format, the default
        // from TextLocale stays.
        if (pos < format.size() && !format[pos].isLetterOrNumber() && format[pos] != '\'' &&
            !format[pos].isSpace()) {
            result.timeSeparator = QString(format[pos]).toStdString();
        }
    }
    return result;
}

TextLocale SystemTextLocale() {
    return TextLocaleOf(QLocale::system());
}

}  // namespace skerrow
