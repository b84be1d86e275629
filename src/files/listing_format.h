// The lines of a directory listing, built in one fixed 80-byte line buffer: sub-directory
// names five to a line, files three to a line with their sizes. Pure text, no I/O.
//
// With tab stops every 8 columns, directory names start at columns 8, 24, 40, 56 and 72;
// a file's size always begins 14 columns after its name's start.
#pragma once

constexpr int listingLineSize = 80;
constexpr int directoriesPerLine = 5;
constexpr int filesPerLine = 3;

// Starts a line: a tab alone.
void startListingLine(char* line);
// Appends a directory name at position 0..4 of its line: the first four are followed by a
// tab, and a second tab when the name is shorter than 8 characters.
void appendDirectoryName(char* line, const char* name, int position);
// Appends a file at position 0..2 of its line: the name filled to 14 columns, the size in
// decimal (a single digit gets a blank after it), and a tab after the first two.
void appendFileEntry(char* line, const char* name, long size, int position);
// Ends a line with CR LF.
void finishListingLine(char* line);
