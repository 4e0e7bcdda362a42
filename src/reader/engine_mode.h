#pragma once
// The reader engine's modes: what the next timer tick does.

namespace fw {

enum class EngineMode {
    Idle,          // the engine stands (not communicating)
    OpenPort,      // find the adapter
    WaitForLogger, // search the network for a logger
    ReadRegisters, // read the logger's registers (mission status)
    AlarmPages,    // DS1921 download: alarm time stamps, pages 17 to 19
    Histogram,     // DS1921 download: histogram, pages 64 to 67
    Log,           // DS1921 download: the log from page 128
    UserMemory,    // DS1921 download: user memory, pages 0 to 15
    DownloadBig,   // DS1922/DS1923 download: pages 0 to 19, then 128 to 383
    Verify,        // presence polling at the slow interval
    ReadTime,      // read the clock
    Clear,         // clear the memory
    ClearVerify,   // check that the clear took
    WriteMission,  // write the mission registers
    StopMission,   // stop the mission
};

} // namespace fw
