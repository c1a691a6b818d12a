#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/Dos.h"
#include "glyphs/Charset.h"
#include "userlist/UserListWriters.h"

// `orvantis --users`: the user file as a list, through the DOS services
// alone, reading its records as the browser reads them.
struct UsersRequest {
  std::string File;  // empty: SFUSERS.DAT where SFNODE.DAT says
  ListLayout Layout;
};

// The request, or the line that says what is wrong with the arguments.
struct ParsedUsers {
  std::optional<UsersRequest> Request;
  std::string Error;
};

// The arguments after --users: options anywhere before "--", at most one
// FILE. An unknown --sort field names the fields there are.
ParsedUsers ParseUsersArguments(const std::vector<std::string>& arguments);

// Writes the list to `write` a block at a time, and each line for standard
// error to `note`: a partial last record, left out; a file that holds no
// record; why the file could not be read. Gives 0 when every whole record
// is listed, 1 when the file could not be opened or read to its end (the
// rows read are listed, the form closed), and sets `writeFailed` once a
// write fails (nothing more is written then).
int ExportUsers(Dos& dos, const UsersRequest& request, const Charset& textCharset,
                const std::function<bool(std::string_view)>& write,
                const std::function<void(std::string_view)>& note, bool& writeFailed);
