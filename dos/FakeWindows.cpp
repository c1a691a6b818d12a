/*
 * Copies part of an open file into a buffer keyed by its own address, then scans such copies in
 * turn, checking the file's current length before each.
 */
#include "dos/FakeWindows.h"

#include <algorithm>
#include <string>
#include <utility>

MappedWindow FakeWindows::MapWindow(FileHandle file, std::uint64_t offset, std::size_t size) {
  const std::string* const contents = dos_.OpenContents(file);
  if (contents == nullptr) return {};
  const std::size_t bytes = WindowBytes(contents->size(), offset, size);
  if (bytes == 0) return {};
  const auto first = contents->begin() + static_cast<std::ptrdiff_t>(offset);
  Window window{std::vector<char>(first, first + static_cast<std::ptrdiff_t>(bytes)), file};
  char* const data = window.Bytes.data();
  // Moving a vector keeps its buffer, so the address taken beforehand stays good as key and view.
  windows_.emplace(data, std::move(window));
  return {*this, {data, bytes, offset, data, bytes}};
}

void FakeWindows::ScanAndUnmapWindows(MappedWindow* windows, std::size_t count, std::size_t lanes,
                                      void (*scan)(void*, std::size_t), void (*watch)(void*),
                                      void* context) {
  MostLanesAsked = std::max(MostLanesAsked, lanes);
  for (std::size_t i = 0; i < count; ++i) {
    MappedWindow& window = windows[i];
    // An empty window's null mapping is never a key: its scan is skipped, yet watch still runs.
    const auto mapped = windows_.find(window.View().Mapping);
    if (mapped != windows_.end()) {
      if (BeforeScanWindow) BeforeScanWindow(window.View());
      const std::string* const contents = dos_.OpenContents(mapped->second.File);
      // Checked after the hook, which may shorten the file: 100 bytes at offset 50 need a size of
      // 150.
      if (contents != nullptr && contents->size() >= window.Offset() + window.Size()) {
        scan(context, i);
      }
    }
    window.Unmap();
    watch(context);
  }
}
