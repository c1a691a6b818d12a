#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The lexical rules of DOS names that every implementation of the DOS
// services shares: no file system is touched here.

// The directories of a search list. Entries are separated by ";"; a list
// without any ";" that does not begin with a drive ("C:") is the host's own
// form, separated by ":". Empty entries are left out.
std::vector<std::string_view> SearchListEntries(std::string_view list);

// `directory` + "\" + `name`, without the "\" when the directory already ends
// in "\" or ":".
std::string JoinDirectory(std::string_view directory, std::string_view name);

// The name unchanged, then the name in each directory of `list`: the first
// candidate that `isFile` accepts, exactly as it was built; empty for none.
std::string SearchDirectoryList(std::string_view name, std::string_view list,
                                const std::function<bool(std::string_view)>& isFile);

// The name made full and upper-case against `currentDirectory` ("C:\BBS"):
// drive, root, the current directory for a relative name (the root of any
// other drive), "." dropped and ".." taking the component before it away.
// "/" separates as "\" does; the result always uses "\".
std::string ExpandDosName(std::string_view name, std::string_view currentDirectory);
