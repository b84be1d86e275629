// Names of the old file system: which host names count as 8.3 names, how they are shown
// (capitals), and how a search pattern with * and ? matches them.
#pragma once

#include <string>
#include <string_view>

// Letters, digits and the few punctuation marks the old system allowed in a name.
bool isDosNameChar(char c);
// A name of 1 to 8 characters, optionally a dot and 1 to 3 more; nothing else.
bool isDosName(std::string_view name);
// ASCII letters in capitals; every other byte unchanged.
std::string dosUpper(std::string_view name);
// A name as a caller types it: "readme.txt" and "README." are fine (a trailing dot
// means no extension). Gives the name in capitals, or false when it is not 8.3.
bool normaliseDosName(std::string_view typed, std::string& name);
// A search pattern: an 8.3 name in which * and ? may stand for characters.
bool isDosPattern(std::string_view pattern);
// The old rule: both sides are spread into eight name and three extension places
// (a * fills the rest of its part with ?), and a ? matches any place, a blank too.
bool dosPatternMatches(std::string_view pattern, std::string_view name);
