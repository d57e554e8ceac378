#pragma once

// The decode functions of the dictionary, one per command byte, by family.
// Each is called with a datagram whose length its entry accepts and reads
// only the positions of that length.

#include "seatalk/dictionary/field_writer.h"

namespace skerrow::dictionary {

// Instruments (instrument_fields.cpp).
void DescribeDepth00(Bytes d, DatagramDecode& out);
void DescribeApparentWindAngle10(Bytes d, DatagramDecode& out);
void DescribeApparentWindSpeed11(Bytes d, DatagramDecode& out);
void DescribeSpeedThroughWater20(Bytes d, DatagramDecode& out);
void DescribeTripLog21(Bytes d, DatagramDecode& out);
void DescribeTotalLog22(Bytes d, DatagramDecode& out);
void DescribeWaterTemperature23(Bytes d, DatagramDecode& out);
void DescribeDisplayUnits24(Bytes d, DatagramDecode& out);
void DescribeTotalAndTrip25(Bytes d, DatagramDecode& out);
void DescribeSpeedThroughWater26(Bytes d, DatagramDecode& out);
void DescribeWaterTemperature27(Bytes d, DatagramDecode& out);
void DescribeFathomUnits65(Bytes d, DatagramDecode& out);
void DescribeWindAlarm66(Bytes d, DatagramDecode& out);
void DescribeAlarmAcknowledge68(Bytes d, DatagramDecode& out);

// Position, time and route (navigation_fields.cpp).
void DescribeLatitude50(Bytes d, DatagramDecode& out);
void DescribeLongitude51(Bytes d, DatagramDecode& out);
void DescribeSpeedOverGround52(Bytes d, DatagramDecode& out);
void DescribeCourseOverGround53(Bytes d, DatagramDecode& out);
void DescribeTime54(Bytes d, DatagramDecode& out);
void DescribeDate56(Bytes d, DatagramDecode& out);
void DescribePosition58(Bytes d, DatagramDecode& out);
void DescribeWaypointName82(Bytes d, DatagramDecode& out);
void DescribeNavigationToWaypoint85(Bytes d, DatagramDecode& out);
void DescribeWaypointDefinition9E(Bytes d, DatagramDecode& out);
void DescribeDestinationWaypointA1(Bytes d, DatagramDecode& out);
void DescribeArrivalA2(Bytes d, DatagramDecode& out);
void DescribeCrossTrackErrorAC(Bytes d, DatagramDecode& out);

// Satellite detail (gps_fields.cpp).
void DescribeSatelliteInfo57(Bytes d, DatagramDecode& out);
void DescribeGpsDetailA5(Bytes d, DatagramDecode& out);

// Autopilot heading, course and rudder (autopilot_heading_fields.cpp).
void DescribeHeading84(Bytes d, DatagramDecode& out);
void DescribeCompassHeading89(Bytes d, DatagramDecode& out);
void DescribeValueSettingHeading95(Bytes d, DatagramDecode& out);
void DescribeVariation99(Bytes d, DatagramDecode& out);
void DescribeHeadingAndRudder9C(Bytes d, DatagramDecode& out);
void DescribeRudderAngleA3(Bytes d, DatagramDecode& out);

// Autopilot keys, set-up and status (autopilot_control_fields.cpp).
void DescribeCourseComputerStatus83(Bytes d, DatagramDecode& out);
void DescribeKeystroke86(Bytes d, DatagramDecode& out);
void DescribeResponseLevel87(Bytes d, DatagramDecode& out);
void DescribeAutopilotParameter88(Bytes d, DatagramDecode& out);
void DescribeSetRudderGain91(Bytes d, DatagramDecode& out);
void DescribeSetAutopilotParameter92(Bytes d, DatagramDecode& out);
// The key name of a keystroke code, as 0x86 and 0x55 carry it.
std::string KeyName(std::uint8_t code);

// Devices, lamps, timers and the rest (device_fields.cpp).
void DescribeEquipmentId01(Bytes d, DatagramDecode& out);
void DescribeEngine05(Bytes d, DatagramDecode& out);
void DescribeLamp(Bytes d, DatagramDecode& out);  // 0x30 and 0x80
void DescribeCodelock38(Bytes d, DatagramDecode& out);
void DescribeTrackKey55(Bytes d, DatagramDecode& out);
void DescribeCountdownTimer59(Bytes d, DatagramDecode& out);
void DescribeSecondEquipmentId6C(Bytes d, DatagramDecode& out);
void DescribeRemoteKey70(Bytes d, DatagramDecode& out);
void DescribeDeviceIdentification90(Bytes d, DatagramDecode& out);
void DescribeVersionString9A(Bytes d, DatagramDecode& out);
void DescribeDeviceQueryA4(Bytes d, DatagramDecode& out);
void DescribeGuardZoneAlarm(Bytes d, DatagramDecode& out);  // 0xA8 and 0xAB
// Datagrams without known fields: the overview shows their bytes.
void DescribeNothing(Bytes d, DatagramDecode& out);

}  // namespace skerrow::dictionary
