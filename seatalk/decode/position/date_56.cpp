#include "seatalk/decode/bus_date_time.h"
#include "seatalk/decode/decoders.h"

namespace skerrow {

// 56 M1 DD YY  date: month M (high nibble of byte 1), day DD, year 2000 + YY.
// Out-of-calendar months and days carry over into the neighbouring months.
void DecodeDate56(const DatagramBytes& buffer, DecodeContext& context, std::string& out) {
    const int year = 2000 + buffer[3];
    const unsigned month = buffer[1] / 16u;
    const unsigned day = buffer[2];

    BusDateTime& busDateTime = context.busDateTime;
    busDateTime.date = CarriedOverDate(year, month, day);
    out += "GMT :";
    out += DateDigits(busDateTime.date);
    out += "  YYYYMMDD";
}

}  // namespace skerrow
