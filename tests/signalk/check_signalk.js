// Feeds every sentence we made to Signal K's NMEA 0183 parser and checks that
// it reads back the values our dictionary decoded from the datagrams.
// Input: JSON lines from decoded_sentences, one file per capture.
'use strict'
const fs = require('fs')
const Parser = require('@signalk/nmea0183-signalk')

const KN = 1852 / 3600 // m/s per knot
const NM = 1852 // metres per nautical mile
const RAD = Math.PI / 180

let failures = 0
const checked = {} // sentence type -> number of values compared
const fail = (line, what) => {
  failures++
  if (failures <= 30) console.error(`FAIL ${line}: ${what}`)
}

function values(delta) {
  const out = {}
  for (const u of (delta && delta.updates) || []) for (const v of u.values) out[v.path] = v.value
  return out
}

function near(type, line, got, want, tol, what) {
  if (want === undefined) return
  checked[type] = (checked[type] || 0) + 1
  if (typeof got !== 'number' || Math.abs(got - want) > tol) fail(line, `${what}: got ${got}, want ${want}`)
}
function angle(type, line, got, wantDeg, what) {
  if (wantDeg === undefined) return
  checked[type] = (checked[type] || 0) + 1
  const d = typeof got === 'number' ? Math.abs(((got - wantDeg * RAD) % (2 * Math.PI) + 3 * Math.PI) % (2 * Math.PI) - Math.PI) : NaN
  if (!(d <= 0.051 * RAD)) fail(line, `${what}: got ${got} rad, want ${wantDeg} deg`)
}
function same(type, line, got, want, what) {
  if (want === undefined) return
  checked[type] = (checked[type] || 0) + 1
  if (got !== want) fail(line, `${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`)
}
function position(type, line, got, lat, lon, what) {
  if (lat === undefined || lon === undefined) return
  near(type, line, got && got.latitude, lat, 1e-6, what + ' latitude')
  near(type, line, got && got.longitude, lon, 1e-6, what + ' longitude')
}
const pad = (n) => String(n).padStart(2, '0')
const isoTime = (s) =>
  s.year === undefined || s.hour === undefined
    ? undefined
    : `${s.year}-${pad(s.month)}-${pad(s.day)}T${pad(s.hour)}:${pad(s.minute)}:${pad(s.second)}.000Z`
const plus = (a, b) => (a === undefined || b === undefined ? undefined : a + b)

// s: the last value of every dictionary key; f: this datagram's fields.
const nmeaChecks = {
  DBT: (v, s, l) => near('DBT', l, v['environment.depth.belowTransducer'], s.depth_m, 0.006, 'depth'),
  DPT: (v, s, l) => near('DPT', l, v['environment.depth.belowTransducer'], s.depth_m, 0.006, 'depth'),
  MWV: (v, s, l) => {
    angle('MWV', l, v['environment.wind.angleApparent'], s.apparent_wind_angle, 'apparent angle')
    near('MWV', l, v['environment.wind.speedApparent'], s.apparent_wind_speed * KN, 0.051 * KN, 'apparent speed')
  },
  // Signal K takes a speed from the km/h field where there is one: it must
  // give the knots exactly, not to the nearest tenth of a km/h.
  VHW: (v, s, l) => {
    near('VHW', l, v['navigation.speedThroughWater'], s.speed_through_water * KN, 0.001 * KN, 'STW')
    if (v['navigation.headingMagnetic'] != null) angle('VHW', l, v['navigation.headingMagnetic'], s.heading, 'heading')
  },
  VLW: (v, s, l) => {
    if (s.total_log !== undefined) near('VLW', l, v['navigation.log'], s.total_log * NM, 0.051 * NM, 'total log')
    if (s.trip_log !== undefined) near('VLW', l, v['navigation.trip.log'], s.trip_log * NM, 0.0051 * NM, 'trip log')
  },
  MTW: (v, s, l) => near('MTW', l, v['environment.water.temperature'], s.water_temperature + 273.15, 0.051, 'water temperature'),
  GLL: (v, s, l) => position('GLL', l, v['navigation.position'], s.latitude, s.longitude, 'position'),
  VTG: (v, s, l) => {
    near('VTG', l, v['navigation.speedOverGround'], s.speed_over_ground * KN, 0.001 * KN, 'SOG')
    if (s.course_over_ground_magnetic !== undefined) {
      angle('VTG', l, v['navigation.courseOverGroundMagnetic'], s.course_over_ground_magnetic, 'COG magnetic')
      angle('VTG', l, v['navigation.courseOverGroundTrue'], plus(s.course_over_ground_magnetic, s.magnetic_variation), 'COG true')
    }
  },
  RMC: (v, s, l) => {
    position('RMC', l, v['navigation.position'], s.latitude, s.longitude, 'position')
    near('RMC', l, v['navigation.speedOverGround'], s.speed_over_ground * KN, 0.051 * KN, 'SOG')
    angle('RMC', l, v['navigation.courseOverGroundTrue'], plus(s.course_over_ground_magnetic, s.magnetic_variation), 'COG true')
    angle('RMC', l, v['navigation.magneticVariation'], s.magnetic_variation, 'variation')
    same('RMC', l, v['navigation.datetime'], isoTime(s), 'time')
  },
  GGA: (v, s, l) => {
    position('GGA', l, v['navigation.position'], s.latitude, s.longitude, 'position')
    same('GGA', l, v['navigation.gnss.methodQuality'], ['no GPS', 'GNSS Fix', 'DGNSS fix'][s.fix_quality], 'fix quality')
    same('GGA', l, v['navigation.gnss.satellites'], s.satellites, 'satellites')
    near('GGA', l, v['navigation.gnss.horizontalDilution'], s.hdop, 0.051, 'HDOP')
    near('GGA', l, v['navigation.gnss.antennaAltitude'], s.antenna_height, 0.051, 'antenna altitude')
    near('GGA', l, v['navigation.gnss.geoidalSeparation'], s.geoid_separation, 0.051, 'geoid separation')
  },
  ZDA: (v, s, l) => same('ZDA', l, v['navigation.datetime'], isoTime(s), 'time'),
  HDM: (v, s, l) => angle('HDM', l, v['navigation.headingMagnetic'], s.heading, 'heading'),
  HDG: (v, s, l) => {
    angle('HDG', l, v['navigation.headingMagnetic'], s.heading, 'heading')
    angle('HDG', l, v['navigation.headingTrue'], plus(s.heading, s.magnetic_variation), 'heading true')
    angle('HDG', l, v['navigation.magneticVariation'], s.magnetic_variation, 'variation')
  },
  RSA: (v, s, l) => angle('RSA', l, v['steering.rudderAngle'], s.rudder_angle, 'rudder'),
  XTE: (v, s, l) => near('XTE', l, v['navigation.courseRhumbline.crossTrackError'],
    (s.steer_direction === 'left' ? 1 : -1) * s.cross_track_error * NM, 0.0051 * NM, 'XTE'),
  RMB: (v, s, l) => {
    if (s.cross_track_error_valid) near('RMB', l, v['navigation.courseRhumbline.crossTrackError'],
      (s.steer_direction === 'left' ? 1 : -1) * s.cross_track_error * NM, 0.0051 * NM, 'XTE')
    if (s.distance_valid) near('RMB', l, v['navigation.courseRhumbline.nextPoint.distance'], s.distance_to_waypoint * NM, 0.0051 * NM, 'distance')
    if (s.bearing_valid) angle('RMB', l, v['navigation.courseRhumbline.nextPoint.bearingTrue'],
      s.bearing_reference === 'true' ? s.bearing_to_waypoint : plus(s.bearing_to_waypoint, s.magnetic_variation), 'bearing true')
    position('RMB', l, v['navigation.courseRhumbline.nextPoint.position'], s.waypoint_latitude, s.waypoint_longitude, 'waypoint')
    same('RMB', l, v['navigation.courseRhumbline.nextPoint.ID'], s.waypoint_id, 'waypoint id')
    // Signal K reads a negative closing velocity (moving away) as 0.
    if (s.bearing_valid && s.bearing_reference !== 'true' && s.course_over_ground_magnetic !== undefined) {
      const closing = s.speed_over_ground * Math.cos((s.course_over_ground_magnetic - s.bearing_to_waypoint) * RAD)
      near('RMB', l, v['navigation.courseRhumbline.nextPoint.velocityMadeGood'], Math.max(0, closing) * KN, 0.051 * KN, 'closing velocity')
    }
  },
  APB: (v, s, l) => {
    near('APB', l, v['navigation.courseRhumbline.crossTrackError'],
      (s.steer_direction === 'left' ? 1 : -1) * s.cross_track_error * NM, 0.0051 * NM, 'XTE')
    if (s.bearing_valid) angle('APB', l, v[`navigation.courseRhumbline.bearingToDestination${s.bearing_reference === 'true' ? 'True' : 'Magnetic'}`],
      s.bearing_to_waypoint, 'bearing to destination')
    if (s.autopilot_mode !== undefined && s.autopilot_mode !== 'standby') {
      angle('APB', l, v['steering.autopilot.target.headingMagnetic'], s.autopilot_course, 'heading to steer')
    }
  },
}

// $STALK goes through Signal K's own SeaTalk decoders; checked where they
// read a datagram as our dictionary does. Where they read it differently the
// value cannot be checked that way: listed here and reported, not failed.
const stalkChecks = {
  0x00: (v, f, l) => near('STALK', l, v['environment.depth.belowTransducer'], f.depth_m, 0.001, 'depth'),
  0x10: (v, f, l) => angle('STALK', l, v['environment.wind.angleApparent'], f.apparent_wind_angle, 'apparent angle'),
  0x11: (v, f, l) => near('STALK', l, v['environment.wind.speedApparent'], f.apparent_wind_speed * KN, 0.001, 'apparent speed'),
  0x27: (v, f, l) => near('STALK', l, v['environment.water.temperature'], f.water_temperature + 273.15, 0.001, 'water temperature'),
  0x52: (v, f, l) => near('STALK', l, v['navigation.speedOverGround'], f.speed_over_ground * KN, 0.001, 'SOG'),
  0x53: (v, f, l) => angle('STALK', l, v['navigation.courseOverGroundMagnetic'], f.course_over_ground_magnetic, 'COG magnetic'),
  0x99: (v, f, l) => angle('STALK', l, v['navigation.magneticVariation'], f.magnetic_variation, 'variation'),
  0x82: (v, f, l) => same('STALK', l, v['navigation.courseRhumbline.nextPoint.ID'], f.waypoint_id, 'waypoint id'),
  // Signal K pairs 0x51 with the 0x50 before it and 0x54 with the last 0x56, as we do.
  0x51: (v, f, l, s) => position('STALK', l, v['navigation.position'], s.latitude, s.longitude, 'position'),
  0x54: (v, f, l, s) => same('STALK', l, v['navigation.datetime'], isoTime(s), 'time'),
}
const stalkNotComparable = {
  0x20: 'speed through water', 0x25: 'total and trip log', 0x84: 'heading', 0x9C: 'heading',
  0x85: 'cross-track error and distance',
}

const files = process.argv.slice(2)
const parser = new Parser()
const notComparableSeen = new Set()
for (const file of files) {
  const s = {}
  let fields = {}
  let damaged = false
  let command = 0
  for (const text of fs.readFileSync(file, 'utf8').split('\n').filter(Boolean)) {
    const item = JSON.parse(text)
    if (item.fields) {
      fields = item.fields
      damaged = item.damaged
      command = item.command
      if (!damaged) Object.assign(s, fields)
      continue
    }
    const line = item.sentence
    let delta
    try {
      delta = parser.parse(line)
    } catch (e) {
      if (!line.startsWith('$STALK') || !damaged) fail(line, 'parser threw: ' + e.message)
      continue
    }
    const type = line.startsWith('$STALK') ? 'STALK' : line.slice(3, 6)
    const v = values(delta)
    if (type === 'STALK') {
      if (damaged) continue
      if (stalkChecks[command]) stalkChecks[command](v, fields, line, s)
      else if (stalkNotComparable[command] && Object.keys(v).length) notComparableSeen.add(command)
      continue
    }
    if (!nmeaChecks[type]) { fail(line, 'a sentence type with no check'); continue }
    if (!delta || Object.keys(v).length === 0) { fail(line, 'Signal K read no value from it'); continue }
    nmeaChecks[type](v, s, line)
  }
}
for (const type of [...Object.keys(nmeaChecks), 'STALK']) {
  if (!checked[type]) fail(type, 'no sentence of this type was checked in ' + files.join(', '))
}
console.log('values compared per sentence type:', JSON.stringify(checked))
for (const c of notComparableSeen) {
  console.log(`not checkable via $STALK: 0x${c.toString(16).toUpperCase().padStart(2, '0')} ` +
    `${stalkNotComparable[c]}: Signal K's SeaTalk decoder reads it differently from our dictionary`)
}
if (failures) {
  console.error(`${failures} mismatches`)
  process.exit(1)
}
console.log('Signal K read every sentence type as decoded')
