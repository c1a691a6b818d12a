#pragma once

#include <string>

// The board's ANSI screens: code page 437 art with colour sequences, as the
// BBS sends them to callers.
std::string NewUserScreen();
// number 1 to 3: the main menu, the file areas, the message conferences.
std::string MainScreen(int number);
