#include "logview/Search.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#define ORVANTIS_X86 1
#endif

namespace {

// How common each byte is in the board's logs, on a rough scale: blanks,
// lower-case letters and digits (every line has a date and a time) lead;
// capitals, punctuation and control bytes trail.
constexpr std::array<std::uint8_t, 256> kCommonness = [] {
  std::array<std::uint8_t, 256> rank{};
  rank.fill(8);
  for (int c = 33; c < 127; ++c) rank[c] = 50;
  for (int c = 'A'; c <= 'Z'; ++c) rank[c] = 70;
  for (const char c : std::string_view("SCTAMNBDPRFLH")) rank[static_cast<unsigned char>(c)] = 90;
  for (int c = '0'; c <= '9'; ++c) rank[c] = 170;
  for (const char c : std::string_view(":-/.,")) rank[static_cast<unsigned char>(c)] = 150;
  const std::string_view letters = "etaoinsrhldcumfpgwybvkxjqz";  // most common first
  for (std::size_t i = 0; i < letters.size(); ++i) {
    rank[static_cast<unsigned char>(letters[i])] = static_cast<std::uint8_t>(230 - 6 * i);
  }
  rank[' '] = 255;
  return rank;
}();

std::uint8_t Commonness(char c) {
  return kCommonness[static_cast<unsigned char>(c)];
}

std::size_t ScanScalar(const char* data, std::size_t from, std::size_t limit,
                       const Prefilter& filter, std::uint64_t& carriageReturns) {
  const char* first = data + filter.FirstOffset;
  const char* second = data + filter.SecondOffset;
  std::uint64_t count = 0;
  for (std::size_t p = from; p < limit; ++p) {
    const char c = data[p];
    if (c == kEndOfFile || (first[p] == filter.First && second[p] == filter.Second)) {
      carriageReturns += count;
      return p;
    }
    count += c == kCarriageReturn;
  }
  carriageReturns += count;
  return limit;
}

#ifdef ORVANTIS_X86

// The carriage returns before the first hit of a 64-byte stretch whose hits
// and line ends are given as bit masks.
std::uint64_t EndsBeforeFirstHit(std::uint64_t hits, std::uint64_t ends) {
  const int bit = std::countr_zero(hits);
  return static_cast<std::uint64_t>(std::popcount(ends & ((std::uint64_t{1} << bit) - 1)));
}

// Line ends are counted in byte lanes (each compare gives 0 or -1, which is
// subtracted) and summed before a lane can pass 255: a stretch of 64 bytes
// adds up to 64 / lane count to each lane.
constexpr std::size_t StretchesPerSum(std::size_t laneBytes) {
  return 255 / (64 / laneBytes);
}

std::size_t ScanSse2(const char* data, std::size_t from, std::size_t limit, const Prefilter& filter,
                     std::uint64_t& carriageReturns) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i eof = _mm_set1_epi8(kEndOfFile);
  const __m128i first = _mm_set1_epi8(filter.First);
  const __m128i second = _mm_set1_epi8(filter.Second);
  const char* atFirst = data + filter.FirstOffset;
  const char* atSecond = data + filter.SecondOffset;
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto hitsAt = [&](std::size_t p, __m128i bytes) {
    const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(load(atFirst + p), first),
                                       _mm_cmpeq_epi8(load(atSecond + p), second));
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, eof), pair);
  };
  const auto sum = [](__m128i lanes) {
    const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
  };
  const auto mask = [](__m128i v) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v)));
  };

  std::size_t p = from;
  std::uint64_t count = 0;
  while (limit - p >= 64) {
    const std::size_t stop = p + 64 * std::min((limit - p) / 64, StretchesPerSum(16));
    __m128i ends = _mm_setzero_si128();
    for (; p < stop; p += 64) {
      const __m128i b0 = load(data + p), b1 = load(data + p + 16);
      const __m128i b2 = load(data + p + 32), b3 = load(data + p + 48);
      const __m128i h0 = hitsAt(p, b0), h1 = hitsAt(p + 16, b1);
      const __m128i h2 = hitsAt(p + 32, b2), h3 = hitsAt(p + 48, b3);
      const __m128i c0 = _mm_cmpeq_epi8(b0, cr), c1 = _mm_cmpeq_epi8(b1, cr);
      const __m128i c2 = _mm_cmpeq_epi8(b2, cr), c3 = _mm_cmpeq_epi8(b3, cr);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3))) != 0) {
        const std::uint64_t hits = mask(h0) | mask(h1) << 16 | mask(h2) << 32 | mask(h3) << 48;
        const std::uint64_t lineEnds = mask(c0) | mask(c1) << 16 | mask(c2) << 32 | mask(c3) << 48;
        carriageReturns += count + sum(ends) + EndsBeforeFirstHit(hits, lineEnds);
        return p + static_cast<std::size_t>(std::countr_zero(hits));
      }
      ends = _mm_sub_epi8(_mm_sub_epi8(ends, c0), c1);
      ends = _mm_sub_epi8(_mm_sub_epi8(ends, c2), c3);
    }
    count += sum(ends);
  }
  carriageReturns += count;
  return ScanScalar(data, p, limit, filter, carriageReturns);
}

#define ORVANTIS_AVX2 __attribute__((target("avx2")))

ORVANTIS_AVX2 inline __m256i Load256(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

ORVANTIS_AVX2 inline std::uint64_t Sum256(__m256i lanes) {
  const __m256i quarters = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
  const __m128i halves =
      _mm_add_epi64(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
}

ORVANTIS_AVX2 inline std::uint64_t Mask256(__m256i v) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
}

ORVANTIS_AVX2 std::size_t ScanAvx2(const char* data, std::size_t from, std::size_t limit,
                                   const Prefilter& filter, std::uint64_t& carriageReturns) {
  const __m256i cr = _mm256_set1_epi8(kCarriageReturn);
  const __m256i eof = _mm256_set1_epi8(kEndOfFile);
  const __m256i first = _mm256_set1_epi8(filter.First);
  const __m256i second = _mm256_set1_epi8(filter.Second);
  const char* atFirst = data + filter.FirstOffset;
  const char* atSecond = data + filter.SecondOffset;

  std::size_t p = from;
  std::uint64_t count = 0;
  while (limit - p >= 64) {
    const std::size_t stop = p + 64 * std::min((limit - p) / 64, StretchesPerSum(32));
    __m256i ends = _mm256_setzero_si256();
    for (; p < stop; p += 64) {
      const __m256i b0 = Load256(data + p), b1 = Load256(data + p + 32);
      const __m256i h0 =
          _mm256_or_si256(_mm256_cmpeq_epi8(b0, eof),
                          _mm256_and_si256(_mm256_cmpeq_epi8(Load256(atFirst + p), first),
                                           _mm256_cmpeq_epi8(Load256(atSecond + p), second)));
      const __m256i h1 =
          _mm256_or_si256(_mm256_cmpeq_epi8(b1, eof),
                          _mm256_and_si256(_mm256_cmpeq_epi8(Load256(atFirst + p + 32), first),
                                           _mm256_cmpeq_epi8(Load256(atSecond + p + 32), second)));
      const __m256i c0 = _mm256_cmpeq_epi8(b0, cr), c1 = _mm256_cmpeq_epi8(b1, cr);
      const __m256i any = _mm256_or_si256(h0, h1);
      if (!_mm256_testz_si256(any, any)) {
        const std::uint64_t hits = Mask256(h0) | Mask256(h1) << 32;
        const std::uint64_t lineEnds = Mask256(c0) | Mask256(c1) << 32;
        carriageReturns += count + Sum256(ends) + EndsBeforeFirstHit(hits, lineEnds);
        return p + static_cast<std::size_t>(std::countr_zero(hits));
      }
      ends = _mm256_sub_epi8(_mm256_sub_epi8(ends, c0), c1);
    }
    count += Sum256(ends);
  }
  carriageReturns += count;
  return ScanScalar(data, p, limit, filter, carriageReturns);
}

#endif  // ORVANTIS_X86

}  // namespace

Prefilter ChoosePrefilter(std::string_view needle) {
  const auto rarer = [](char a, char b) { return Commonness(a) < Commonness(b); };
  const std::size_t first = static_cast<std::size_t>(
      std::min_element(needle.begin(), needle.end(), rarer) - needle.begin());
  std::size_t second = first;
  for (std::size_t i = 0; i < needle.size(); ++i) {
    if (i == first) continue;
    if (second == first || Commonness(needle[i]) < Commonness(needle[second])) second = i;
  }
  return {first, second, needle[first], needle[second]};
}

ScanFunction ScanOfKind(ScanKind kind) {
  switch (kind) {
    case ScanKind::Scalar:
      return ScanScalar;
#ifdef ORVANTIS_X86
    case ScanKind::Sse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2") ? ScanSse2 : nullptr;
    case ScanKind::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") ? ScanAvx2 : nullptr;
#else
    case ScanKind::Sse2:
    case ScanKind::Avx2:
      return nullptr;
#endif
  }
  return nullptr;
}

ScanFunction FastestScan() {
  static const ScanFunction fastest = [] {
    for (const ScanKind kind : {ScanKind::Avx2, ScanKind::Sse2}) {
      if (const ScanFunction scan = ScanOfKind(kind)) return scan;
    }
    return ScanOfKind(ScanKind::Scalar);
  }();
  return fastest;
}
