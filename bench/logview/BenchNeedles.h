#pragma once

#include <string_view>

// The two needles of the search benchmark, found only on the last line of
// each generated log: one of rare letters, and one of letters and digits
// that most lines of a mailer log hold in some other order.
inline constexpr std::string_view kRareNeedle = "Jex Qwyzk";
inline constexpr std::string_view kCommonNeedle = "Node 9";
inline constexpr std::string_view kCallersLastLine =
    "12-31-92 23:59 Jex Qwyzk paged the sysop from Node 9";
inline constexpr std::string_view kMailerLastLine = "+ 23:59:59 Jex Qwyzk connected on Node 9";
