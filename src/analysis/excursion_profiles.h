#pragma once
// Excursion profiles: the low and high limits of a summary and its alarm rules, by name. The
// built-in ones are the common cold-chain cases; a profile is stored as three texts (low, high
// and its rules separated by spaces or commas), in settings or in a profile file.

#include "analysis/excursions.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw {

struct ExcursionProfile {
    std::string name;
    double low = 0, high = 0; // °C
    std::vector<AlarmRule> rules;
    friend bool operator==(const ExcursionProfile&, const ExcursionProfile&) = default;
};

// vaccine, freezer, who-shipping, in that order.
std::span<const ExcursionProfile> builtInProfiles();
std::optional<ExcursionProfile> builtInProfile(std::string_view name);

// The rules as one text ("single:high:8:60 single:low:2:15").
std::string rulesText(std::span<const AlarmRule> rules);
// Reads rules separated by spaces or commas; nullopt with the bad rule in `error`.
std::optional<std::vector<AlarmRule>> parseRulesText(std::string_view text, std::string& error);

// A profile from its three texts; nullopt with the reason in `error` (a bad number or rule, a
// low limit above the high one).
std::optional<ExcursionProfile> profileFromTexts(std::string name, std::string_view low,
                                                 std::string_view high, std::string_view rules,
                                                 std::string& error);

// A profile file: section [Profile] with Name, Low, High and Rules. nullopt with the reason in
// `error` when it cannot be read or is not a profile.
std::optional<ExcursionProfile> loadProfileFile(const std::filesystem::path& file,
                                                std::string& error);

// The limits and rules evaluateExcursions() takes.
ExcursionLimits limitsOf(const ExcursionProfile& profile);

} // namespace fw
