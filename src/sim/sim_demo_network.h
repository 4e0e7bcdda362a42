#pragma once
// The built-in demonstration network (port "sim"): a few loggers of each family with
// missions of their own, placed relative to the network's clock.

#include "sim/sim_network.h"

namespace fw::sim {

// Adds the demonstration loggers to `network`.
void addDemoLoggers(SimNetwork& network);

} // namespace fw::sim
