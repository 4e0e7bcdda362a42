/*
 * Holds the built-in message table and one process-wide language state. translate() reads that
 * state, setLanguage() fills it and clearLanguage() empties it, so every lookup answers from
 * whichever language was set last.
 */
#include "core/translate.h"

#include <array>

namespace fw {

namespace {

// Each FW_MESSAGE line of messages.inc expands to one {key, text} entry, in the file's order.
constexpr MessageEntry kMessages[] = {
#define FW_MESSAGE(key, text) {key, text},
#include "core/messages.inc"
#undef FW_MESSAGE
};

struct LanguageState {
    bool loaded = false;
    std::map<std::string, std::string, std::less<>> translations;
};

LanguageState& language() {
    static LanguageState state;
    return state;
}

} // namespace

std::span<const MessageEntry> messageTable() {
    return kMessages;
}

std::string_view defaultMessage(std::string_view key) {
    // A linear scan, so the first entry with the key wins if the table holds it twice.
    for (const auto& m : kMessages)
        if (m.key == key) return m.text;
    return {};
}

std::string translate(std::string_view defaultText, std::string_view key) {
    const auto& lang = language();
    if (!lang.loaded) return std::string(defaultText);
    // A key the loaded language lacks falls through to the marked default below: "Load" becomes
    // "~Load".
    if (auto it = lang.translations.find(key); it != lang.translations.end()) return it->second;
    std::string marked; // built in place: GCC 12 warns falsely on "~" + std::string
    marked.reserve(defaultText.size() + 1);
    marked += '~';
    marked += defaultText;
    return marked;
}

std::string withArgument(std::string text, std::string_view value) {
    // Only the first "%1" is replaced: "Page %1 of %1" with "3" gives "Page 3 of %1".
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

void setLanguage(std::map<std::string, std::string, std::less<>> translations) {
    language().translations = std::move(translations);
    language().loaded = true;
}

void clearLanguage() {
    language().translations.clear();
    language().loaded = false;
}

bool languageLoaded() {
    return language().loaded;
}

} // namespace fw
