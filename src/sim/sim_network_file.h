#pragma once
// The network description file of the simulated network (plain JSON, untrusted input):
//
// { "clock": "...",                      // optional default logger clock (local time)
//   "faults": { "short_block_every": n }, // optional, for the whole network
//   "loggers": [ { "model": "DS1921G", "registration": "...", "clock": "...",
//                  "description": "...", "on_bus": true, "profile": {...},
//                  "leaves_bus_after_minutes": n (taken off the reader n minutes after load),
//                  "mission": { "start": "...", "rate_minutes": 10 | "rate_seconds": 30,
//                               "start_delay_minutes": 0, "high_resolution": false,
//                               "humidity_high_resolution": false, "log_humidity": true,
//                               "rollover": false, "running": true, "start_on_alarm": false,
//                               "samples": n (a stopped mission without a sample list),
//                               "low_limit_c": 2, "high_limit_c": 8,
//                               "humidity_low_limit_rh": 20, "humidity_high_limit_rh": 70,
//                               "temperatures_c": [...], "humidities_rh": [...],
//                               "profile": {...} },
//                  "faults": { "crc_error_on_read": n, "crc_error_repeat": k,
//                              "vanish_after_reads": n, "dead_battery": false } } ] }
//
// A profile: { "base_c", "amplitude_c", "period_hours", "noise_c", "humidity_rh",
// "humidity_amplitude_rh", "seed", "excursions": [ { "after_hours", "hours",
// "temperature_c", "humidity_rh" } ] } - what the sensor sees after the recorded samples.

#include "sim/sim_network.h"

#include <string>
#include <string_view>

namespace fw::sim {

// Adds the described loggers to `network`. Returns an error text (and adds nothing) on bad
// input; empty on success.
std::string loadNetworkDescription(SimNetwork& network, std::string_view json);

} // namespace fw::sim
