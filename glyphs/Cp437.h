#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code page 437 as the screen shows it: every one of the 256 codes is a
// visible glyph (the control codes too), so no data byte can act on the
// terminal. 0 is a blank and 255 a no-break space.
std::string_view Cp437Glyph(std::uint8_t code);

// The glyph's character in Unicode.
char32_t Cp437Unicode(std::uint8_t code);

// A printable ASCII character (0x20-0x7E) that stands for the glyph where the
// terminal's character set lacks it: the code itself from 0x20 to 0x7E.
char Cp437StandIn(std::uint8_t code);

// The code of a typed non-ASCII character, if code page 437 has it. Only
// codes 128 to 255: the glyphs of 1 to 31 would type as control keys.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t character);

// Output as a text stream in UTF-8: every byte as its glyph, except bell,
// backspace, line feed and carriage return, which keep their meaning.
void AppendStreamText(std::string_view bytes, std::string& out);
