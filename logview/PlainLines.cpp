#include "logview/PlainLines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "logview/LineScan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ORVANTIS_X86 1
#endif

namespace {

constexpr std::size_t kStretch = 64;

// What the look needs of a stretch of 64 bytes and the two after it (all of
// them readable).
struct Stretch {
  std::uint64_t CarriageReturns = 0;  // one bit a byte
  // A carriage return not followed by a line feed, a Ctrl-Z among the
  // bytes from the stretch's third on to the second after it, or a bell
  // among its own: a stretch with a bell is looked at line by line, so that
  // the stretches counted whole hold none.
  bool Fails = false;
};

// The stretches are looked at four at a time, with one branch on their
// failures and their line lengths together: a look that branched every two
// stretches took a fifth longer.
constexpr std::size_t kGroup = 4;

// What the look needs of four stretches in a row and the two bytes after
// them.
struct StretchGroup {
  std::array<std::uint64_t, kGroup> CarriageReturns = {};
  bool Fails = false;  // one of the stretches fails
};

template <Stretch (*Classify)(const char*)>
[[gnu::always_inline]] inline StretchGroup ClassifyEach(const char* at) {
  StretchGroup group;
  for (std::size_t i = 0; i < kGroup; ++i) {
    const Stretch stretch = Classify(at + kStretch * i);
    group.CarriageReturns[i] = stretch.CarriageReturns;
    group.Fails |= stretch.Fails;
  }
  return group;
}

// Where the lines are counted.
struct PlainCount {
  std::size_t Base = 0;       // the next stretch
  std::size_t LineStart = 0;  // where the line after those counted begins
  std::size_t Lines = 0;
  bool Bells = false;  // a bell may be among the lines counted
};

// Counts the lines of the stretches from `count.Base` on in which every
// carriage return closes a plain line, with its line feed and one more byte
// in the block and no Ctrl-Z up to there, without visiting the lines; stops
// at the first stretch that is not such a one, or that has fewer than two
// bytes after it, or whose lines could reach `maxLines`. Lines average some
// fifty bytes, so nearly every stretch is such a one.
template <Stretch (*Classify)(const char*), StretchGroup (*ClassifyGroup)(const char*)>
[[gnu::always_inline]] inline void CountPlainStretches(const char* from, std::size_t available,
                                                       std::size_t maxLines, PlainCount& count) {
  std::size_t base = count.Base;
  std::size_t lineStart = count.LineStart;
  std::size_t lines = count.Lines;
  // Each stretch looks for the Ctrl-Z from its third byte on: the first two
  // are the two after the stretch before it.
  if (available - base < kStretch + 2 || from[base] == kEndOfFile || from[base + 1] == kEndOfFile) {
    return;
  }
  // The stretches that have two bytes after them, and that cannot bring the
  // lines to the most: one that passes holds at most 32 lines (each carriage
  // return has its line feed), and nearer the most the lines are visited
  // one by one.
  constexpr std::size_t kMostLines = kStretch / 2;
  const std::size_t end = base + kStretch * std::min((available - base - 2) / kStretch,
                                                     (maxLines - lines - 1) / kMostLines);
  // Without a test of the line so far a stretch: the distance back from a
  // stretch's first byte to the carriage return before it is the count of
  // the high bits clear in the stretch before, or where that has none, 64
  // more than its own. A line is too long where that and the count of the
  // stretch's low bits clear come to more than the line and its carriage
  // return: the same test as the stretch loop's, so that a group fails at
  // a stretch that fails there.
  constexpr std::size_t kLongestGap = kKeptCharacters + 1;
  while (end - base >= kGroup * kStretch) {
    const StretchGroup group = ClassifyGroup(from + base);
    std::size_t distance = base + 1 - lineStart;
    bool tooLong = false;
    std::size_t groupLines = 0;
    for (const std::uint64_t ends : group.CarriageReturns) {
      tooLong |= distance + static_cast<std::size_t>(std::countr_zero(ends)) > kLongestGap;
      distance = ends != 0 ? static_cast<std::size_t>(std::countl_zero(ends)) : distance + kStretch;
      groupLines += static_cast<std::size_t>(std::popcount(ends));
    }
    // Where the group fails, the stretch loop below takes it one by one.
    if (group.Fails | tooLong) break;
    base += kGroup * kStretch;
    lineStart = base + 1 - distance;
    lines += groupLines;
  }
  while (base < end) {
    const Stretch stretch = Classify(from + base);
    const std::uint64_t ends = stretch.CarriageReturns;
    // Without a carriage return in the stretch, the line so far must fit.
    const std::size_t firstEnd = base + static_cast<std::size_t>(std::countr_zero(ends));
    // One branch for all the ways a stretch can fail: they are rare, and
    // whether a stretch holds a line end at all is not.
    if (stretch.Fails | (firstEnd > lineStart + kKeptCharacters)) break;
    const std::size_t lastEnd =
        base + kStretch - 1 - static_cast<std::size_t>(std::countl_zero(ends));
    lineStart = ends != 0 ? lastEnd + 2 : lineStart;
    lines += static_cast<std::size_t>(std::popcount(ends));
    base += kStretch;
  }
  count = {base, lineStart, lines, count.Bells};
}

template <Stretch (*Classify)(const char*),
          StretchGroup (*ClassifyGroup)(const char*) = ClassifyEach<Classify>>
[[gnu::always_inline]] inline PlainRun FindPlainLines(const char* from, std::size_t available,
                                                      std::size_t maxLines) {
  PlainCount count;
  while (count.Base < available) {
    CountPlainStretches<Classify, ClassifyGroup>(from, available, maxLines, count);
    if (count.Base >= available) break;
    // The stretch where that stops, line by line, as far as its lines stay
    // plain. The file ends at a Ctrl-Z: the lines stop short of it, and of
    // the line before it, whose end the reader's end test must see; only
    // the bytes this stretch's lines reach matter, those before it holding
    // none.
    const std::size_t base = count.Base;
    const std::size_t reach = std::min(available, base + kStretch + 2);
    const void* endOfFile = std::memchr(from + base, kEndOfFile, reach - base);
    const std::size_t limit =
        endOfFile == nullptr ? available
                             : static_cast<std::size_t>(static_cast<const char*>(endOfFile) - from);
    const std::size_t stop = std::min(limit, base + kStretch);
    std::uint64_t ends = 0;
    for (std::size_t i = base; i < stop; ++i) {
      ends |= static_cast<std::uint64_t>(from[i] == kCarriageReturn) << (i - base);
    }
    count.Bells = count.Bells || std::memchr(from + base, '\a', stop - base) != nullptr;
    for (; ends != 0; ends &= ends - 1) {
      const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(ends));
      if (end - count.LineStart > kKeptCharacters || end + 2 >= limit ||
          from[end + 1] != kLineFeed) {
        return {count.LineStart, count.Lines, count.Bells};
      }
      count.LineStart = end + 2;
      if (++count.Lines == maxLines) return {count.LineStart, count.Lines, count.Bells};
    }
    // A longer line (its line end's line feed may lie past the stretch):
    // the reader cuts it.
    if (count.LineStart + kKeptCharacters < base + kStretch || limit <= base + kStretch) break;
    count.Base = base + kStretch;
  }
  return {count.LineStart, count.Lines, count.Bells};
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// The high bit of each byte of `word` that is `byte`, and no other bit.
constexpr std::uint64_t BytesOf(std::uint64_t word, char byte) {
  const std::uint64_t differs = word ^ (kOnes * static_cast<unsigned char>(byte));
  return ~(((differs & ~kHighs) + ~kHighs) | differs) & kHighs;
}

// Eight bytes from `at`, the first in the lowest byte.
std::uint64_t Word(const char* at) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, at, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(at[i]);
  }
  return word;
}

// Eight bytes at a time, with no branch.
Stretch ClassifyScalar(const char* at) {
  std::uint64_t ends = 0;
  std::uint64_t bells = 0;
  std::uint64_t fails = 0;
  for (std::size_t i = 0; i < kStretch; i += 8) {
    const std::uint64_t word = Word(at + i);
    const std::uint64_t wordEnds = BytesOf(word, kCarriageReturn);
    bells |= BytesOf(word, '\a');
    fails |=
        (wordEnds & ~BytesOf(Word(at + i + 1), kLineFeed)) | BytesOf(Word(at + i + 2), kEndOfFile);
    // The high bits gathered into one byte, a bit a byte.
    ends |= ((wordEnds >> 7) * 0x0102040810204080 >> 56) << i;
  }
  return {ends, (fails | bells) != 0};
}

PlainRun FindPlainLinesScalar(const char* from, std::size_t available, std::size_t maxLines) {
  return FindPlainLines<ClassifyScalar>(from, available, maxLines);
}

#ifdef ORVANTIS_X86

// The counts of a stretch's bits want an instruction of their own: a call a
// stretch would cost more than the compares.
#define ORVANTIS_SSE2 __attribute__((target("popcnt")))

// The carriage returns of the stretch at `at`, a bit a byte, with its
// failures added to `fails` (a byte a byte).
ORVANTIS_SSE2 inline std::uint64_t LookAtStretchSse2(const char* at, __m128i& fails) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i eof = _mm_set1_epi8(kEndOfFile);
  const __m128i bell = _mm_set1_epi8('\a');
  std::uint64_t carriageReturns = 0;
  for (int i = 0; i < 4; ++i) {
    const char* const sixteen = at + 16 * i;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen));
    const __m128i ends = _mm_cmpeq_epi8(bytes, cr);
    const __m128i feeds =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen + 1)), lf);
    const __m128i endsOfFile =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen + 2)), eof);
    carriageReturns |=
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(ends))) << (16 * i);
    fails =
        _mm_or_si128(fails, _mm_or_si128(_mm_or_si128(_mm_andnot_si128(feeds, ends), endsOfFile),
                                         _mm_cmpeq_epi8(bytes, bell)));
  }
  return carriageReturns;
}

ORVANTIS_SSE2 inline Stretch ClassifySse2(const char* at) {
  __m128i fails = _mm_setzero_si128();
  const std::uint64_t ends = LookAtStretchSse2(at, fails);
  return {ends, _mm_movemask_epi8(fails) != 0};
}

ORVANTIS_SSE2 inline StretchGroup ClassifyGroupSse2(const char* at) {
  StretchGroup group;
  __m128i fails = _mm_setzero_si128();
  for (std::size_t i = 0; i < kGroup; ++i) {
    group.CarriageReturns[i] = LookAtStretchSse2(at + kStretch * i, fails);
  }
  group.Fails = _mm_movemask_epi8(fails) != 0;
  return group;
}

ORVANTIS_SSE2 PlainRun FindPlainLinesSse2(const char* from, std::size_t available,
                                          std::size_t maxLines) {
  return FindPlainLines<ClassifySse2, ClassifyGroupSse2>(from, available, maxLines);
}

#define ORVANTIS_AVX2 __attribute__((target("avx2,bmi,popcnt")))

ORVANTIS_AVX2 inline __m256i Load256(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The carriage returns of the stretch at `at`, a bit a byte, with its
// failures added to `fails` (a byte a byte).
ORVANTIS_AVX2 inline std::uint64_t LookAtStretchAvx2(const char* at, __m256i& fails) {
  const __m256i cr = _mm256_set1_epi8(kCarriageReturn);
  const __m256i lf = _mm256_set1_epi8(kLineFeed);
  const __m256i eof = _mm256_set1_epi8(kEndOfFile);
  const __m256i bell = _mm256_set1_epi8('\a');
  const __m256i low = Load256(at);
  const __m256i high = Load256(at + 32);
  const __m256i lowEnds = _mm256_cmpeq_epi8(low, cr);
  const __m256i highEnds = _mm256_cmpeq_epi8(high, cr);
  const __m256i bells =
      _mm256_or_si256(_mm256_cmpeq_epi8(low, bell), _mm256_cmpeq_epi8(high, bell));
  fails = _mm256_or_si256(
      fails,
      _mm256_or_si256(
          _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(Load256(at + 1), lf), lowEnds),
                          _mm256_andnot_si256(_mm256_cmpeq_epi8(Load256(at + 33), lf), highEnds)),
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(Load256(at + 2), eof),
                                          _mm256_cmpeq_epi8(Load256(at + 34), eof)),
                          bells)));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lowEnds)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(highEnds)))
             << 32;
}

ORVANTIS_AVX2 inline Stretch ClassifyAvx2(const char* at) {
  __m256i fails = _mm256_setzero_si256();
  const std::uint64_t ends = LookAtStretchAvx2(at, fails);
  return {ends, _mm256_testz_si256(fails, fails) == 0};
}

// The failures of the four gathered before the one test: a byte mask's
// move costs less than a test a stretch.
ORVANTIS_AVX2 inline StretchGroup ClassifyGroupAvx2(const char* at) {
  StretchGroup group;
  __m256i fails = _mm256_setzero_si256();
  for (std::size_t i = 0; i < kGroup; ++i) {
    group.CarriageReturns[i] = LookAtStretchAvx2(at + kStretch * i, fails);
  }
  group.Fails = _mm256_movemask_epi8(fails) != 0;
  return group;
}

ORVANTIS_AVX2 PlainRun FindPlainLinesAvx2(const char* from, std::size_t available,
                                          std::size_t maxLines) {
  return FindPlainLines<ClassifyAvx2, ClassifyGroupAvx2>(from, available, maxLines);
}

#endif  // ORVANTIS_X86

}  // namespace

PlainLinesFunction PlainLinesOfKind(ScanKind kind) {
  switch (kind) {
    case ScanKind::Scalar:
      return FindPlainLinesScalar;
#ifdef ORVANTIS_X86
    case ScanKind::Sse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2") && __builtin_cpu_supports("popcnt") ? FindPlainLinesSse2
                                                                                : nullptr;
    case ScanKind::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                     __builtin_cpu_supports("popcnt")
                 ? FindPlainLinesAvx2
                 : nullptr;
#else
    case ScanKind::Sse2:
    case ScanKind::Avx2:
      return nullptr;
#endif
  }
  return nullptr;
}

PlainLinesFunction FastestPlainLines() {
  return FastestOfKinds(PlainLinesOfKind);
}
