#include "analysis/excursion_profiles.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <array>
#include <charconv>
#include <cmath>

namespace fw {

namespace {

using enum AlarmRuleKind;
using enum ExcursionSide;

const std::array<ExcursionProfile, 3>& profiles() {
    static const std::array<ExcursionProfile, 3> list = {{
        {"vaccine", 2, 8, {{Single, High, 8, 60}, {Single, Low, 2, 15}}},
        {"freezer", -50, -15, {{Single, High, -15, 60}}},
        {"who-shipping",
         2,
         8,
         {{Single, High, 45, 60},
          {Single, Low, -0.5, 60},
          {Cumulative, High, 30, 10 * 60},
          {Cumulative, High, 10, 20 * 60}}},
    }};
    return list;
}

} // namespace

std::span<const ExcursionProfile> builtInProfiles() {
    return profiles();
}

std::optional<ExcursionProfile> builtInProfile(std::string_view name) {
    for (const ExcursionProfile& p : profiles())
        if (p.name == name) return p;
    return std::nullopt;
}

std::string rulesText(std::span<const AlarmRule> rules) {
    std::string text;
    for (const AlarmRule& r : rules) {
        if (!text.empty()) text += ' ';
        text += alarmRuleText(r);
    }
    return text;
}

std::optional<std::vector<AlarmRule>> parseRulesText(std::string_view text, std::string& error) {
    std::vector<AlarmRule> rules;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\t')
            ++end;
        const std::string_view one = text.substr(i, end - i);
        const auto rule = parseAlarmRule(one);
        if (!rule) {
            error =
                "not a rule: \"" + std::string(one) + "\" (single|cumulative:high|low:C:MINUTES)";
            return std::nullopt;
        }
        rules.push_back(*rule);
        i = end;
    }
    return rules;
}

std::optional<ExcursionProfile> profileFromTexts(std::string name, std::string_view low,
                                                 std::string_view high, std::string_view rules,
                                                 std::string& error) {
    ExcursionProfile p;
    p.name = std::move(name);
    const auto l = parseNumberText(low), h = parseNumberText(high);
    if (!l || !h) {
        error = "the low and high limits must be numbers (\xC2\xB0"
                "C)";
        return std::nullopt;
    }
    if (*l > *h) {
        error = "the low limit is above the high limit";
        return std::nullopt;
    }
    p.low = *l;
    p.high = *h;
    auto parsed = parseRulesText(rules, error);
    if (!parsed) return std::nullopt;
    p.rules = std::move(*parsed);
    return p;
}

std::optional<ExcursionProfile> loadProfileFile(const std::filesystem::path& file,
                                                std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    const IniFile ini(file);
    if (!ini.loaded()) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    if (!ini.hasSection(settings::ProfileSection)) {
        error = file.string() + " has no [Profile] section";
        return std::nullopt;
    }
    auto value = [&](const SettingKey& key) {
        return ini.value(key.section, key.name).value_or("");
    };
    namespace k = settings::profile;
    std::string name = value(k::Name);
    if (name.empty()) name = file.stem().string();
    auto profile = profileFromTexts(name, value(k::Low), value(k::High), value(k::Rules), error);
    if (!profile) error = file.string() + ": " + error;
    return profile;
}

ExcursionLimits limitsOf(const ExcursionProfile& profile) {
    ExcursionLimits limits;
    limits.low = profile.low;
    limits.high = profile.high;
    limits.rules = profile.rules;
    return limits;
}

} // namespace fw
