// Text helpers every layer shares: the one bounded copy into fixed-width fields, and the
// one test for a character that belongs to a word (the logon's splitter and the
// password mask of the line editor must agree on it).
#pragma once

#include <cstddef>
#include <cstdint>

// Copies at most count characters of source (stopping at its end) into a field of size
// bytes, never writing past it, and always terminates.
void copyBounded(char* field, size_t size, const char* source, size_t count = SIZE_MAX);
template <size_t N>
void copyField(char (&field)[N], const char* source, size_t count = SIZE_MAX) {
    copyBounded(field, N, source, count);
}

// ASCII letters and digits; every other character separates words.
bool isWordCharacter(int c);
