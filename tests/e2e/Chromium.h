#pragma once

// Headless Chromium for the tests of the HTML pages: where it is, how it is
// started, and its screenshots read with libpng.
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The browser: ORVANTIS_TEST_CHROMIUM, else chromium on PATH; empty for none.
inline std::string FindChromium() {
  if (const char* set = std::getenv("ORVANTIS_TEST_CHROMIUM"); set != nullptr && *set != '\0') {
    return set;
  }
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= list.size()) {
    const std::size_t end = std::min(list.find(':', at), list.size());
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate =
          std::filesystem::path(list.substr(at, end - at)) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    at = end + 1;
  }
  return {};
}

inline constexpr const char* kNoChromium =
    "no chromium on PATH (the Debian package chromium; scripts/test installs it), nor "
    "ORVANTIS_TEST_CHROMIUM";

// The browser headless, with a profile of its own in `profile`, none of its
// own traffic, and `then` (what to make of the page, then the page's URL).
inline std::vector<std::string> ChromiumCommand(const std::string& chromium,
                                                const std::string& profile,
                                                const std::vector<std::string>& then) {
  std::vector<std::string> command = {chromium,
                                      "--headless",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--hide-scrollbars",
                                      "--force-device-scale-factor=1",
                                      "--user-data-dir=" + profile};
  // Its sandbox cannot start as root (a container's build), and only then.
  if (geteuid() == 0) command.emplace_back("--no-sandbox");
  command.insert(command.end(), then.begin(), then.end());
  return command;
}

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;

  std::uint32_t At(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                    static_cast<std::size_t>(x)) *
                   3;
    return static_cast<std::uint32_t>(Rgb[i] << 16 | Rgb[i + 1] << 8 | Rgb[i + 2]);
  }
};

inline bool ReadPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture.Width = static_cast<int>(image.width);
  picture.Height = static_cast<int>(image.height);
  picture.Rgb.resize(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return read;
}

// Rendering keeps the colours exact; a step or two allows for a browser
// that converts them.
inline bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        3) {
      return false;
    }
  }
  return true;
}
