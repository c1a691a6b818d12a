// orvantis --follow into a pipe against what happens to a log on a real
// host: cleared, copied and cleared, renamed over, linked and relinked, its
// folder removed and made again, missing and then there, rotated, written
// to while the follower starts, not a file at first, a great deal at once,
// and many logs together. The scenarios are those coreutils' `tail -F` is
// tested against, and a rotation in the second of the last look; each runs
// on the notified and on the polling path, several times: every line once,
// in order, under its own file's tag.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "follow/FollowPrinter.h"
#include "tests/follow/PipedFollow.h"

namespace {

using namespace std::chrono_literals;

// A folder of logs and the follower watching some of them; what the
// scenario writes is what the follower is to show.
class Scene {
 public:
  Scene(std::vector<std::string> followed, bool polling)
      : followed_(std::move(followed)), polling_(polling) {
    char pattern[] = "/tmp/orvantis-scene-XXXXXX";
    root_ = mkdtemp(pattern);
    std::vector<std::string> paths;
    for (const std::string& name : followed_) paths.push_back(Path(name));
    tags_ = FollowTags(paths);
  }
  ~Scene() {
    follow_.reset();
    std::filesystem::remove_all(root_);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  void Start() {
    std::vector<std::string> paths;
    for (const std::string& name : followed_) paths.push_back(Path(name));
    std::vector<std::pair<std::string, std::string>> environment;
    if (polling_) environment.emplace_back("ORVANTIS_FOLLOW_POLL", "1");
    follow_ = std::make_unique<PipedFollow>(paths, root_, environment);
  }

  // The host's own calls, as a board, a shell or logrotate makes them.
  void Write(const std::string& name, const std::string& text, int flags = O_APPEND) const {
    const int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  void Rename(const std::string& from, const std::string& to) const {
    std::filesystem::rename(Path(from), Path(to));
  }
  void Cut(const std::string& name) const { std::filesystem::resize_file(Path(name), 0); }
  // What `change` does to the folder, its modification time then set back
  // to what it was (as touch -d does), to the nanosecond.
  void KeepFolderTime(const std::function<void()>& change) const {
    struct stat before {};
    ASSERT_EQ(stat(root_.c_str(), &before), 0);
    change();
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), times, 0), 0);
  }

  // `count` numbered lines, to be shown under the tag of `followed` (-1:
  // shown nowhere); Append writes them to the log in one write.
  std::string Lines(int count, int followed = 0) {
    std::string text;
    for (int i = 0; i < count; ++i) text += NextLine(followed) + "\r\n";
    return text;
  }
  void Append(const std::string& name, int count, int followed = 0) {
    Write(name, Lines(count, followed));
  }
  // What a file already holds is shown again under `followed` (a file
  // that takes another name is read from its start).
  void ShownAgain(const std::string& name, int followed) {
    std::istringstream in(Read(name));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      expected_[followed].push_back(line);
    }
  }

  // Waits until the follower has shown the last line expected of
  // `followed`, or said `note`.
  bool Seen(int followed = 0) {
    if (expected_[followed].empty()) return true;
    return follow_->WaitFor(tags_[followed] + expected_[followed].back() + "\n", false, 20000);
  }
  bool Said(const std::string& note) { return follow_->WaitFor(note, true, 20000); }

  // Every line once, in order, under its file's tag.
  void Check(const std::string& what) {
    for (std::size_t i = 0; i < followed_.size(); ++i) {
      ASSERT_TRUE(Seen(static_cast<int>(i))) << what << ": " << followed_[i] << "\n"
                                             << Tail(follow_->Out) << Tail(follow_->Err);
    }
    follow_->Stop();
    for (std::size_t i = 0; i < followed_.size(); ++i) {
      const std::vector<std::string> shown = Tagged(tags_[i]);
      EXPECT_EQ(shown.size(), expected_[static_cast<int>(i)].size())
          << what << ": " << followed_[i];
      EXPECT_TRUE(shown == expected_[static_cast<int>(i)])
          << what << ": " << followed_[i] << " first difference at line "
          << FirstDifference(shown, expected_[static_cast<int>(i)]) << "\n"
          << Tail(follow_->Err);
    }
  }

 private:
  std::string NextLine(int followed) {
    char text[48];
    std::snprintf(text, sizeof text, "line %06d of the scene", next_++);
    if (followed >= 0) expected_[followed].emplace_back(text);
    return text;
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    const int fd = open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (fd >= 0) close(fd);
    return bytes;
  }
  std::vector<std::string> Tagged(const std::string& tag) const {
    std::vector<std::string> lines;
    std::istringstream in(follow_->Out);
    for (std::string line; std::getline(in, line);) {
      if (tag.empty() || line.starts_with(tag)) lines.push_back(line.substr(tag.size()));
    }
    return lines;
  }
  static std::size_t FirstDifference(const std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
  }
  static std::string Tail(const std::string& text) {
    return text.size() > 1500 ? "..." + text.substr(text.size() - 1500) : text;
  }

  std::string root_;
  std::vector<std::string> followed_;
  std::vector<std::string> tags_;
  bool polling_;
  std::unique_ptr<PipedFollow> follow_;
  std::map<int, std::vector<std::string>> expected_;
  int next_ = 0;
};

struct Scenario {
  const char* Name;
  std::vector<std::string> Followed;
  std::function<void(Scene&)> Play;
};

// Each scenario begins with its logs as they are before the follower
// starts, then starts it, waits for it to be watching, and plays.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"truncate: cleared, then written line by line",
       {"fd.log"},
       [](Scene& s) {
         s.Append("fd.log", 3);
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int cut = 0; cut < 5; ++cut) {
           s.Cut("fd.log");
           for (int i = 0; i < 3; ++i) s.Append("fd.log", 1);
           ASSERT_TRUE(s.Seen());
         }
       }},
      {"truncate: cleared and written again in one write (printf > log)",
       {"fd.log"},
       [](Scene& s) {
         s.Append("fd.log", 3);
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int cut = 0; cut < 5; ++cut) {
           s.Write("fd.log", s.Lines(5), O_TRUNC);
           ASSERT_TRUE(s.Seen());
         }
       }},
      {"copytruncate: copied away and cleared, the board writing on at once",
       {"fd.log"},
       [](Scene& s) {
         s.Append("fd.log", 2);
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int rotation = 0; rotation < 5; ++rotation) {
           s.Append("fd.log", 4);
           ASSERT_TRUE(s.Seen());
           std::filesystem::copy_file(s.Path("fd.log"),
                                      s.Path("fd.log." + std::to_string(rotation)));
           s.Cut("fd.log");
           s.Append("fd.log", 1);  // right after the cut: the line most often lost
           s.Append("fd.log", 2);
         }
       }},
      {"F-vs-rename: one followed log renamed over another",
       {"a.log", "b.log"},
       [](Scene& s) {
         s.Append("a.log", 2, 0);
         s.Append("b.log", 2, 1);
         s.Start();
         ASSERT_TRUE(s.Seen(0) && s.Seen(1));
         s.ShownAgain("a.log", 1);  // b.log is a's file now, read from its start
         s.Rename("a.log", "b.log");
         ASSERT_TRUE(s.Said("a.log: renamed away"));
         ASSERT_TRUE(s.Seen(1));
         s.Append("b.log", 2, 1);
         s.Append("a.log", 2, 0);  // begun again
       }},
      {"symlink: the link given a new target",
       {"fd.log"},
       [](Scene& s) {
         s.Append("one.log", 2);
         std::filesystem::create_symlink("one.log", s.Path("fd.log"));
         s.Start();
         ASSERT_TRUE(s.Seen());
         s.Append("one.log", 1);
         ASSERT_TRUE(s.Seen());
         s.Append("two.log", 2, -1);
         s.ShownAgain("two.log", 0);
         std::filesystem::create_symlink("two.log", s.Path("new-link"));
         s.Rename("new-link", "fd.log");  // as ln -sfn does
         ASSERT_TRUE(s.Seen());
         s.Append("one.log", 1, -1);  // the old target is no longer followed
         s.Append("two.log", 2);
       }},
      {"follow-symlink: a link into another folder across its target's rotation",
       {"fd.log"},
       [](Scene& s) {
         std::filesystem::create_directories(s.Path("real"));
         s.Append("real/fd.log", 2);
         std::filesystem::create_symlink("real/fd.log", s.Path("fd.log"));
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int rotation = 0; rotation < 3; ++rotation) {
           s.Append("real/fd.log", 2);
           s.Rename("real/fd.log", "real/fd.old" + std::to_string(rotation));
           ASSERT_TRUE(s.Said("renamed away"));
           s.Append("real/fd.log", 2);
           ASSERT_TRUE(s.Seen());
         }
       }},
      {"follow-symlink: a dangling link whose target's folder comes later",
       {"fd.log"},
       [](Scene& s) {
         std::filesystem::create_symlink("later/node1/fd.log", s.Path("fd.log"));
         s.Start();
         ASSERT_TRUE(s.Said("not there yet"));
         std::filesystem::create_directories(s.Path("later/node1"));
         // The follower has looked at the new folders, found no log yet,
         // and must hear of it when it comes.
         std::this_thread::sleep_for(200ms);
         s.Append("later/node1/fd.log", 3);
       }},
      {"inotify-dir-recreate: the log's folder removed and made again",
       {"node/fd.log"},
       [](Scene& s) {
         std::filesystem::create_directories(s.Path("node"));
         s.Append("node/fd.log", 2);
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int round = 0; round < 3; ++round) {
           std::filesystem::remove_all(s.Path("node"));
           ASSERT_TRUE(s.Said("renamed away"));
           std::filesystem::create_directories(s.Path("node"));
           s.Append("node/fd.log", 2);
           ASSERT_TRUE(s.Seen());
         }
       }},
      {"F-vs-missing: a log whose folders are not there yet",
       {"a/b/fd.log"},
       [](Scene& s) {
         s.Start();
         ASSERT_TRUE(s.Said("not there yet"));
         std::filesystem::create_directories(s.Path("a"));
         std::this_thread::sleep_for(50ms);
         std::filesystem::create_directories(s.Path("a/b"));
         std::this_thread::sleep_for(200ms);
         s.Append("a/b/fd.log", 3);
       }},
      {"inotify-rotate: renamed away and begun again, many times",
       {"fd.log"},
       [](Scene& s) {
         s.Append("fd.log", 1);
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int rotation = 0; rotation < 20; ++rotation) {
           s.Append("fd.log", 3);  // the last of them right before the rename
           s.Rename("fd.log", "fd.log." + std::to_string(rotation));
           s.Append("fd.log", 1);
           ASSERT_TRUE(s.Seen());
         }
       }},
      {"rotate in the second of the last look: a DOS name, each new log in another case, the "
       "folder's modification time set back",
       {"FD.LOG"},
       [](Scene& s) {
         // The name as the board types it finds the log in any case; the
         // folder looks unchanged but for its change time.
         const char* const spellings[] = {"fd.log", "Fd.Log", "fd.LOG", "Fd.log", "fD.lOg"};
         s.Append(spellings[0], 2);
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int rotation = 1; rotation < 5; ++rotation) {
           // Long enough for the folder's listing to be kept; then a look
           // (the line shown) and the rotation right after it.
           std::this_thread::sleep_for(300ms);
           s.Append(spellings[rotation - 1], 1);
           ASSERT_TRUE(s.Seen());
           ASSERT_NO_FATAL_FAILURE(s.KeepFolderTime([&] {
             s.Rename(spellings[rotation - 1], "fd.old" + std::to_string(rotation));
             s.Append(spellings[rotation], 2);
           }));
           ASSERT_TRUE(s.Seen());
         }
       }},
      {"inotify-race: written to while the follower starts",
       {"fd.log"},
       [](Scene& s) {
         s.Append("fd.log", 1);
         s.Start();
         // No wait: the lines come while it opens the log and begins its
         // watch (fewer than the screenful it shows of what is there).
         for (int i = 0; i < 10; ++i) s.Append("fd.log", 1);
       }},
      {"retry: not a file at first, then a file; missing, then there",
       {"dir.log", "none.log"},
       [](Scene& s) {
         std::filesystem::create_directories(s.Path("dir.log"));
         s.Start();
         ASSERT_TRUE(s.Said("dir.log: not a regular file"));
         ASSERT_TRUE(s.Said("none.log: not there yet"));
         std::filesystem::remove(s.Path("dir.log"));
         s.Append("dir.log", 2, 0);
         s.Append("none.log", 2, 1);
       }},
      {"big files: megabytes appended at once",
       {"fd.log"},
       [](Scene& s) {
         s.Append("fd.log", 1);
         s.Start();
         ASSERT_TRUE(s.Seen());
         for (int block = 0; block < 4; ++block) {
           std::string text;
           for (int i = 0; i < 40000; ++i) text += s.Lines(1);
           s.Write("fd.log", text);  // about a megabyte in one write
         }
       }},
      {"many files: three hundred logs written to together",
       {},
       [](Scene& s) {
         // The names are the scene's own (see ManyFiles below).
         s.Start();
         ASSERT_TRUE(s.Seen(299));
         for (int round = 0; round < 3; ++round) {
           for (int i = 0; i < 300; ++i) {
             char name[16];
             std::snprintf(name, sizeof name, "n%03d.log", i);
             s.Append(name, 1, i);
           }
         }
       }},
  };
  return scenarios;
}

std::vector<std::string> ManyFiles() {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%03d.log", i);
    names.emplace_back(name);
  }
  return names;
}

class FollowScenario : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(FollowScenario, ShowsEveryLineOnceInOrder) {
  const auto [index, polling] = GetParam();
  const Scenario& scenario = Scenarios()[index];
  const std::string what = std::string(scenario.Name) + (polling ? " (polling)" : " (notified)");
  // Several times: what a race decides shows only now and then.
  for (int run = 0; run < 3; ++run) {
    const bool many = scenario.Followed.empty();
    Scene scene(many ? ManyFiles() : scenario.Followed, polling);
    if (many) {
      for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%03d.log", i);
        scene.Append(name, 1, i);
      }
    }
    ASSERT_NO_FATAL_FAILURE(scenario.Play(scene)) << what << ", run " << run;
    ASSERT_NO_FATAL_FAILURE(scene.Check(what + ", run " + std::to_string(run)));
  }
}

std::string ScenarioName(const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& info) {
  std::string name;
  for (const char c : std::string_view(Scenarios()[std::get<0>(info.param)].Name)) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name + (std::get<1>(info.param) ? "_polling" : "_notified");
}

INSTANTIATE_TEST_SUITE_P(TailScenarios, FollowScenario,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Scenarios().size()),
                                            ::testing::Bool()),
                         ScenarioName);

}  // namespace
