/*
 * Writes the opening screen from the cursor's current place: blank lines, the logo, then the
 * captions, top to bottom through one console. Nothing is cleared or positioned first, so the
 * layout rests on the order of the writes and the count of line ends.
 */
#include <array>
#include <string_view>

#include "app/Driver.h"

namespace {

// Three block letters: '#' is a full block, ':' its medium-shade shadow, cast
// down and to the left. The first line starts two columns later because the
// shadow begins a line below the letters.
constexpr std::array<std::string_view, 8> kLogo = {
    "                ##        ##    ##        ##    ############",
    "              ::##      ::##  ::##      ::##  ::##::::::::##",
    "              ::##      ::##  ::##      ::##  ::##      ::##",
    "              ::############  ::##      ::##  ::############",
    "              ::##::::::::##  ::##      ::##  ::##::::::::##",
    "              ::##      ::##  ::##      ::##  ::##      ::##",
    "              ::##      ::##  ::############  ::############",
    "              ::        ::    ::::::::::::    ::::::::::::  ",
};

// Code page 437 bytes, not UTF-8: one byte is one screen column.
constexpr char kFullBlock = '\xDB';
constexpr char kMediumShade = '\xB1';

void WriteLogoLine(Console& console, std::string_view pattern) {
  // Holds exactly the 60 columns of a logo line, with no terminator, as the length goes with the
  // view. A wider pattern needs a larger buffer.
  char line[60];
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    line[i] = pattern[i] == '#' ? kFullBlock : pattern[i] == ':' ? kMediumShade : ' ';
  }
  console.WriteText(std::string_view(line, pattern.size()));
  console.WriteLine();
}

void EmptyLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.WriteLine();
}

}  // namespace

// Uses 20 line ends: 3 blank, 8 of logo, 4 blank and 5 around the captions.
void TitleScreen(Program& program) {
  Console& console = program.console;
  EmptyLines(console, 3);
  for (const std::string_view pattern : kLogo) WriteLogoLine(console, pattern);
  EmptyLines(console, 4);
  console.WriteText("            << Front Door : Spitfire : Quillmere >>");
  console.WriteLine();
  console.WriteText("        ");
  console.WriteText(kVersionText);
  console.WriteText(" - log viewer, user browser and modem control");
  console.WriteLine();
  console.WriteLine();
  console.WriteText("                 for the sysop of a Spitfire board");
  console.WriteLine();
  console.WriteLine();
}
