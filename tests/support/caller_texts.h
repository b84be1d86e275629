// Texts a caller sees, byte for byte, that whole-call transcripts share.
#pragma once

#include <string>

namespace callerTexts {

// The main menu after its five blank lines, up to the prompt.
inline const std::string menu =
    "\r\n\r\n\r\n\r\n\r\n"
    "                           Quayside V2.30 - Main Menu\r\n"
    "                          ~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n"
    "\r\n"
    "      [D]ownload file         [R]ead mail           [I]nfo on Quayside\r\n"
    "      [U]pload file           [E]nter a message     [H]elp\r\n"
    "      [C]hange directory      [K]ill messages       [X]pert mode on/off\r\n"
    "      [L]ist directory        [V]iew userlist       [B]ulletin display\r\n"
    "      [T]ype file                                   [G]oodbye (log off)\r\n"
    "\r\n"
    "                Select : ";

// G's question.
inline const std::string goodbyePrompt =
    "\r\n\r\n    Leave a comment to the SysOp ([Y]/{N}) or [R]eturn to Quayside?  ";

}  // namespace callerTexts
