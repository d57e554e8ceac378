#pragma once

#include "seatalk/decode/bus_date_time.h"
#include "seatalk/decode/text_locale.h"

namespace skerrow {

// Everything decoding needs besides the datagram: the locale's separators and
// the one value that carries over from one datagram to the next. The window
// owns one for the whole run.
struct DecodeContext {
    TextLocale locale;
    BusDateTime busDateTime;
};

}  // namespace skerrow
