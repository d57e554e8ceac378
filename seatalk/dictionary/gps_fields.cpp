// Satellite detail from GPS units.
#include <array>
#include <charconv>
#include <string>

#include "seatalk/dictionary/families.h"

namespace skerrow::dictionary {
namespace {

void AddSatellite(DatagramDecode& out, unsigned number, unsigned prn, unsigned azimuth,
                  unsigned elevation, unsigned snr) {
    std::array<char, 16> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    const std::string_view n(digits.data(), static_cast<std::size_t>(end - digits.data()));
    const JoinedName keyName("satellite_", n);
    const JoinedName labelName("Satellite ", n);
    const std::string_view key = keyName;
    const std::string_view label = labelName;
    AddNumber(out, JoinedName(key, "_prn"), JoinedName(label, " PRN"), prn);
    AddNumber(out, JoinedName(key, "_azimuth"), JoinedName(label, " azimuth"), azimuth, "deg");
    AddNumber(out, JoinedName(key, "_elevation"), JoinedName(label, " elevation"), elevation,
              "deg");
    AddNumber(out, JoinedName(key, "_snr"), JoinedName(label, " signal to noise"), snr, "dB");
}

// A5 57 QQ HH ?? AA GG ZZ YY DD  fix
//   fix quality QQ & 0x0F (0 none, 1 fix, 2 DGPS), QQ & 0x10 available
//   satellites (QQ & 0xE0) / 16 + (HH & 1), HH & 2 available
//   HDOP (HH & 0x7C) >> 2, HH & 0x80 available; the scale is undocumented, the
//   shift is gpsd's reading and gives the HDOP of 0x57 from the same units
//   antenna height AA metres (b4 unknown); geoid separation i8(GG) * 16 metres
//   differential age (ZZ & 0xE0) / 2 + (YY & 0x0F) seconds, YY & 0x10 available
//   differential station (YY & 0xC0) * 4 + DD, YY & 0x20 available
void DescribeFix(Bytes d, DatagramDecode& out) {
    const unsigned qq = d[2], hh = d[3], zz = d[7], yy = d[8];
    const unsigned quality = qq & 0x0Fu;
    AddNumber(out, "fix_quality", "Fix quality", quality);
    AddText(out, "fix", "Fix",
            quality == 0   ? "none"
            : quality == 1 ? "fix"
            : quality == 2 ? "DGPS"
                           : UnknownCode(quality));
    AddFlag(out, "fix_quality_available", "Fix quality available", (qq & 0x10u) != 0);
    AddNumber(out, "satellites", "Satellites in use", (qq & 0xE0u) / 16 + (hh & 0x1u));
    AddFlag(out, "satellites_available", "Satellites available", (hh & 0x2u) != 0);
    AddNumber(out, "hdop", "Horizontal dilution of precision", (hh & 0x7Cu) >> 2);
    AddFlag(out, "hdop_available", "HDOP available", (hh & 0x80u) != 0);
    AddNumber(out, "antenna_height", "Antenna height", d[5], "m");
    AddNumber(out, "geoid_separation", "Geoid separation", Signed8(d[6]) * 16, "m");
    AddNumber(out, "differential_age", "Differential age", (zz & 0xE0u) / 2 + (yy & 0x0Fu), "s");
    AddFlag(out, "differential_age_available", "Differential age available", (yy & 0x10u) != 0);
    AddNumber(out, "differential_station", "Differential station", (yy & 0xC0u) * 4 + d[9]);
    AddFlag(out, "differential_station_available", "Differential station available",
            (yy & 0x20u) != 0);
}

// A5 74 ID ID ID ID ID  satellite PRNs; bit 7 marks those used in the fix
void DescribePrns(Bytes d, DatagramDecode& out) {
    std::string prns;
    std::string used;
    for (const std::uint8_t id : d.subspan(2)) {
        const unsigned prn = id & 0x7Fu;
        if (prn == 0) continue;
        prns += (prns.empty() ? "" : " ") + std::to_string(prn);
        if ((id & 0x80u) != 0) used += (used.empty() ? "" : " ") + std::to_string(prn);
    }
    AddText(out, "satellite_prns", "Satellite PRNs", prns);
    AddText(out, "satellite_prns_in_fix", "Satellite PRNs used in the fix", used);
}

// A5 XD NN AA EE SS MM BB FF GG OO CC DD XX YY ZZ  three satellites
//   1: PRN (NN & 0xFE) / 2, azimuth AA * 2 + (EE & 1), elevation EE >> 1, SNR SS >> 1
//   2: PRN (MM & 0x70) / 2 + (BB & 7), azimuth (BB & 0xF8) * 2 + (FF & 0x0F),
//      elevation (FF & 0xF0) / 2 + (GG & 7), SNR (GG & 0x80) / 2 + (OO & 0x3F)
//   3: PRN CC & 0x3F, azimuth (CC & 0xC0) * 2 + (DD & 0x7F), elevation XX & 0x7F,
//      SNR (YY & 0xFC) / 2 + (ZZ & 1)
// X = 0 carries satellites 1-3, X = 2 satellites 6-8. The reference's bit
// mixes for satellites 2 and 3 are unconfirmed; they are read as written.
void DescribeSatellites(Bytes d, DatagramDecode& out) {
    const unsigned first = (d[1] >> 4) == 2 ? 6 : 1;
    AddSatellite(out, first, (d[2] & 0xFEu) / 2, d[3] * 2u + (d[4] & 0x1u), d[4] >> 1, d[5] >> 1u);
    AddSatellite(out, first + 1, (d[6] & 0x70u) / 2 + (d[7] & 0x7u),
                 (d[7] & 0xF8u) * 2 + (d[8] & 0x0Fu), (d[8] & 0xF0u) / 2 + (d[9] & 0x7u),
                 (d[9] & 0x80u) / 2 + (d[10] & 0x3Fu));
    AddSatellite(out, first + 2, d[11] & 0x3Fu, (d[11] & 0xC0u) * 2 + (d[12] & 0x7Fu),
                 d[13] & 0x7Fu, (d[14] & 0xFCu) / 2 + (d[15] & 0x1u));
}

}  // namespace

// 57 S0 DD  satellites S (b1's high nibble) and HDOP DD in whole units;
// DD = 0x94 means no HDOP (the reference saw it with one satellite)
void DescribeSatelliteInfo57(Bytes d, DatagramDecode& out) {
    AddNumber(out, "satellites", "Satellites in use", d[1] >> 4);
    if (d[2] != 0x94) AddNumber(out, "hdop", "Horizontal dilution of precision", d[2]);
}

// A5 ..  GPS fix and satellite detail, its kind chosen by the attribute:
// 57 fix, 74 PRNs, XD three satellites (X 0 or 2); the other kinds (61, 8D,
// 98, B5, 0C, 7D) have no known fields and only name their record.
void DescribeGpsDetailA5(Bytes d, DatagramDecode& out) {
    const unsigned attribute = d[1];
    if (attribute == 0x57) {
        DescribeFix(d, out);
    } else if (attribute == 0x74) {
        DescribePrns(d, out);
    } else if ((attribute & 0x0Fu) == 0x0D && ((attribute >> 4) == 0 || (attribute >> 4) == 2)) {
        DescribeSatellites(d, out);
    } else {
        AddText(out, "record", "Record kind", UnknownCode(attribute));
    }
}

}  // namespace skerrow::dictionary
