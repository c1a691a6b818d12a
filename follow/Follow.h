#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/Dos.h"
#include "follow/FollowFilter.h"

// `orvantis --follow [NAME...]`: logs shown as the board appends to them.

// The arguments after --follow: the options --only, --hide and --alert, each
// with its text and each as often as wanted, and the names, "--" ending the
// options. Nothing when an option is one --follow does not know or lacks its
// text.
struct FollowArguments {
  std::vector<std::string> Names;
  LineFilter Filter;
};
std::optional<FollowArguments> ParseFollowArguments(const std::vector<std::string>& arguments);

// The board's live logs, named as the menus name them: the Front Door log
// as the start-up prompt's default (FD.LOG here), then Callers.Log and
// Heysysop.Log in the SpitfirePath that the current directory's SFNODE.DAT
// gives. Problem is a sentence when SFNODE.DAT cannot be read.
struct BoardLogs {
  std::vector<std::string> Names;
  std::string Problem;
};
BoardLogs BoardLogNames(Dos& dos);

// The last screenful shared among the files: each file's share of lines.
std::size_t TailLinesEach(std::size_t files);

// ORVANTIS_FOLLOW_POLL: "1" looks at the names four times a second instead
// of trusting the kernel's notifications; unset, empty or "0" trusts them.
// Nothing for any other value.
std::optional<bool> ParsePollSetting(const char* value);

// The whole command on the host; `arguments` are those after --follow;
// `outputClosed`: standard output was closed at the start. The exit code: 0
// after Q or Escape, 1 when no name is given and SFNODE.DAT cannot be read,
// 2 on a usage error (`usage` on standard error) or setting, 101 when output
// failed, 255 after Ctrl-C.
int FollowOnHost(const std::vector<std::string>& arguments, std::string_view usage,
                 bool outputClosed = false);
