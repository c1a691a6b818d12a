// A non-stop listing of a large log through the host console into a
// pseudo-terminal, against cat of the same file into the same kind of pty.
// Each side's output is drained as fast as the pty gives it; the time runs
// from the fork to the drained end. The listing starts from the beginning,
// answers the first MORE prompt with N and the END prompt with a key.
//
//   logview_list_bench PATH [RUNS]
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/PtyDrain.h"
#include "logview/OpenLog.h"
#include "posix/PosixDos.h"
#include "program/Program.h"
#include "terminal/HostConsole.h"

namespace {

// The host console with the answers typed at the prompts as they come: keys
// typed into the terminal ahead of time would stop the listing.
class AnsweringConsole final : public HostConsole {
 public:
  AnsweringConsole(int inputFd, int outputFd, std::string answers)
      : HostConsole(inputFd, outputFd), answers_(std::move(answers)) {}
  char GetKey() override {
    if (next_ == answers_.size()) return HostConsole::GetKey();
    Present();  // as a key read does
    return answers_[next_++];
  }

 private:
  std::string answers_;
  std::size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  setenv("TERM", "xterm-256color", 1);

  std::vector<double> listTimes;
  std::vector<double> catTimes;
  Result list{};
  Result cat{};
  for (int run = 0; run < runs; ++run) {
    list = Drained([&] {
      AnsweringConsole console(0, 1, "BNx");
      PosixDos dos;
      Program program(console, dos);
      program.MenuKey = 'F';
      program.FrontDoorChosen = true;
      program.LogName = path;
      OpenLogAndChooseStart(program);
      console.EndProgram(0);
    });
    cat = Drained([&] {
      execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    });
    listTimes.push_back(list.Milliseconds);
    catTimes.push_back(cat.Milliseconds);
  }
  const double listMs = Median(listTimes);
  const double catMs = Median(catTimes);
  std::printf("non-stop listing of %s into a pty, median of %d runs\n", path.c_str(), runs);
  std::printf("listing: %8.1f ms (%zu bytes to the terminal)\n", listMs, list.Bytes);
  std::printf("cat:     %8.1f ms (%zu bytes to the terminal)\n", catMs, cat.Bytes);
  std::printf("ratio:   %8.2f (goal: at most 0.15)\n", listMs / catMs);
  return listMs <= 0.15 * catMs ? 0 : 3;
}
