#pragma once

#include <string>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow {

// The shortest text that reads back as the same double ("12.2", "120",
// "3.71856"), as JSON writes numbers; no locale, no trailing zeros.
void AppendShortest(std::string& out, double value);

// Whether two field values are written alike: numbers bit for bit (0 and -0
// apart), texts and flags as they are. An export that keeps a field's text
// makes it anew only when this is false.
bool SameValue(const FieldValue& a, const FieldValue& b);

}  // namespace skerrow
