#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The lexical rules of DOS names that every implementation of the DOS
// services shares: no file system is touched here.

// What a DOS name says before any disk is looked at: its drive, whether it
// starts at the drive's root, and its components with "." and ".." applied.
struct DosName {
  // DOS takes no more of a name than this.
  static constexpr std::size_t kMaxLength = 79;
  // Every component takes at least one character and one separator.
  static constexpr std::size_t kMaxParts = kMaxLength / 2 + 1;

  std::size_t Length = 0;      // the characters DOS takes
  char Drive = '\0';           // 'A'..'Z'; '\0' when the name gives none
  bool BadDrive = false;       // a colon after something other than a letter
  bool FromRoot = false;       // starts at the drive's root, not its current directory
  bool DirectoryOnly = false;  // ends in a separator: only a directory may answer it
  std::size_t Ups = 0;         // ".." that climb above the start of a relative name
  std::size_t Count = 0;
  std::array<std::string_view, kMaxParts> Parts{};  // views into the name parsed

  std::span<const std::string_view> Components() const { return {Parts.data(), Count}; }
  // Only a drive, as in "D:": that drive's current directory.
  bool DriveOnly() const { return Drive != '\0' && !FromRoot && Ups == 0 && Count == 0; }
};

// Takes a name apart as DOS does: cut to 79 characters and at a NUL (DOS is
// handed the name as a NUL-terminated string), "\" and "/" both separating,
// empty and "." components dropped, ".." taking back the component before
// it and never climbing above the drive's root, and the dots a component
// ends in dropped ("SFUSERS." is SFUSERS with an empty extension; a
// component of dots only, such as "...", stays as it is). Touches no disk.
DosName ParseDosName(std::string_view name);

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
// the name as ParseDosName takes it, on its drive (else the current one),
// from the root or from the current directory (the root of any other
// drive). The result always uses "\".
std::string ExpandDosName(std::string_view name, std::string_view currentDirectory);

// A component as DOS hands it to a drive: the letters a-z upper-cased,
// blanks dropped, the base cut to eight characters and the extension to
// three ("NEWUSER.ANSI" is NEWUSER.ANS, "SPITFIRE2" SPITFIRE). Empty where
// DOS refuses it: a second dot, or nothing left.
std::string DosCutComponent(std::string_view part);

// The short names that DOSBox's directory cache gives the entries of one
// directory, `listing` in the directory's own order ("." and ".." left out).
// Long names get BASE~N.EXT: the name upper-cased and free of blanks, the
// base before the first dot cut to leave room for ~N, the extension the
// first three characters after the last dot; any other name is its own,
// upper-cased, unless an entry listed before it already has that name (a
// case variant, or a long name numbered so). N is counted in listing order
// among the names whose short names begin alike (DOSBox's numbering, quirks
// past ~9 included), so the same listing gives the same numbers as DOSBox
// gives them.
class DosboxDirectory {
 public:
  explicit DosboxDirectory(std::span<const std::string> listing);
  // The short name of listing[index].
  const std::string& ShortName(std::size_t index) const { return entries_[kDots + index].Short; }
  // The index in the listing of the entry that DOSBox opens for `typed`, a
  // component as DOS hands it over (DosCutComponent): the entry of that
  // short name, else the one whose hashed short name it is
  // (HashedShortName); npos when none answers.
  std::size_t Find(std::string_view typed) const;

 private:
  // DOSBox lists "." and ".." too: they take places in its sorted list.
  static constexpr std::size_t kDots = 2;
  struct Entry {
    std::string Original;
    std::string Short;
    std::uint16_t Number = 0;  // N of ~N; 0 for a name of its own
  };
  void Add(std::string_view original);
  // The entry DOSBox's look-up finds among those made so far, as Find.
  std::size_t Lookup(std::string_view typed) const;
  std::vector<Entry> entries_;         // ".", "..", then the listing, in its order
  std::vector<std::size_t> sorted_;    // entries_ by short name, equals in listing order
  std::vector<std::size_t> numbered_;  // those with a ~N, the same way
};

// The other short name DOSBox answers to for a long name (the form Wine
// gives it): the first four characters, '~' up to the fifth place, three
// characters of a hash of the whole name, and the extension's first three
// ("MY_B~F4B.TXT" for "my board files.txt").
std::string HashedShortName(std::string_view original);
