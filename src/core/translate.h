#pragma once
// The translation lookup. Every user-visible message is its built-in English text plus a
// message key (mostly beginning with "RS"). With no language loaded the lookup returns the
// built-in text; with a language loaded it returns the translation, or the built-in text
// marked with a leading "~" when the language lacks the key.

#include <map>
#include <span>
#include <string>
#include <string_view>

namespace fw {

struct MessageEntry {
    std::string_view key;
    std::string_view text;
};

// The one table of every message key with its default text (messages.inc).
std::span<const MessageEntry> messageTable();

// Looks a key up in the table; empty when unknown.
std::string_view defaultMessage(std::string_view key);

std::string translate(std::string_view defaultText, std::string_view key);
// A translated text with its "%1" replaced by `value`.
std::string withArgument(std::string text, std::string_view value);

// The loaded language: key -> translated text. clearLanguage() returns to English (no file).
void setLanguage(std::map<std::string, std::string, std::less<>> translations);
void clearLanguage();
bool languageLoaded();

} // namespace fw
