#pragma once
namespace fw {
inline constexpr const char* kVersion = "9.15";
}
