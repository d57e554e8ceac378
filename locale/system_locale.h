#pragma once

#include "seatalk/decode/text_locale.h"

class QLocale;

namespace skerrow {

// The decimal and time separators of a locale (a colon where its time format
// has none).
TextLocale TextLocaleOf(const QLocale& locale);
// Those of the user's locale settings.
TextLocale SystemTextLocale();

}  // namespace skerrow
