#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "glyphs/Charset.h"
#include "screenfile/AnsiScreen.h"
#include "screenfile/Sauce.h"

// What --info tells of a screen file once it is drawn.
struct ScreenFacts {
  SauceFound Sauce;
  bool Ice = false;        // bit 7 drawn as a bright background
  std::uint64_t Rows = 0;  // the drawing's rows, as tall as it draws
};

// The report: the SAUCE fields (texts as glyphs in `charset`, so that no
// byte of the record acts on a terminal), then each kind of thing a DOS
// caller's terminal would not understand, with its count and first place.
void AppendScreenReport(std::string_view name, const ScreenFacts& facts, const ScreenNotes& notes,
                        const Charset& charset, std::string& out);
