#pragma once
// The reader engine's modes: what the next timer tick does.

namespace fw {

enum class EngineMode {
    Idle,          // the engine stands (not communicating)
    OpenPort,      // find the adapter
    WaitForLogger, // search the network for a logger
    ReadRegisters, // read the logger's registers (mission status)
    Download,      // download the pages of the family's page plan, stretch by stretch
    Verify,        // presence polling at the slow interval
    ReadTime,      // read the clock
    Clear,         // clear the memory
    ClearVerify,   // check that the clear took
    WriteMission,  // write the mission registers
    StopMission,   // stop the mission
};

} // namespace fw
