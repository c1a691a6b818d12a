#include "logview/Search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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
  const char* second = data + filter.Distance;
  std::uint64_t count = 0;
  for (std::size_t q = from; q < limit; ++q) {
    const char c = data[q];
    if (c == kEndOfFile || (c == filter.First && second[q] == filter.Second)) {
      carriageReturns += count;
      return q;
    }
    count += static_cast<std::uint64_t>(c == kCarriageReturn);
  }
  carriageReturns += count;
  return limit;
}

#ifdef ORVANTIS_X86

// The loops below test 64 bytes at a time: each byte against the first byte
// of the pair, the line end and the Ctrl-Z, and the byte Distance on against
// the second. Line ends are counted in byte lanes (a compare gives 0 or -1,
// which is subtracted), in two sets of lanes so that the two subtractions do
// not wait on each other, and summed before a lane can pass 255.
constexpr std::size_t kStretch = 64;
// The hardware's own prefetch stops at each page, and a mapped file's pages
// lie anywhere: asked for a kilobyte ahead, the bytes are there when the
// scan comes (one core, 1 GB read back: 65 -> 56 ms, ahead of 2 or 4 KiB).
// Never past the scan's limit: no address beyond the bytes is formed.
constexpr std::size_t kFetchAhead = 1024;
inline void FetchAhead(const char* data, std::size_t q, std::size_t limit) {
  _mm_prefetch(data + std::min(q + kFetchAhead, limit), _MM_HINT_T0);
}

// The carriage returns before the first hit of a stretch whose hits and line
// ends are given as bit masks.
std::uint64_t EndsBeforeFirstHit(std::uint64_t hits, std::uint64_t ends) {
  const int bit = std::countr_zero(hits);
  return static_cast<std::uint64_t>(std::popcount(ends & ((std::uint64_t{1} << bit) - 1)));
}

// Keeps a loaded vector in its register: otherwise the compiler loads it
// again for each compare, and loads are what these loops run short of.
#define ORVANTIS_KEEP(v) asm("" : "+x"(v))

inline __m128i Load128(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline std::uint64_t Sum128(__m128i lanes) {
  const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
}
inline std::uint64_t Mask128(__m128i v) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v)));
}

std::size_t ScanSse2(const char* data, std::size_t from, std::size_t limit, const Prefilter& filter,
                     std::uint64_t& carriageReturns) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i eof = _mm_set1_epi8(kEndOfFile);
  const __m128i first = _mm_set1_epi8(filter.First);
  const __m128i second = _mm_set1_epi8(filter.Second);
  const char* atSecond = data + filter.Distance;
  // Two lane sets, each given two compares a stretch.
  constexpr std::size_t kStretchesPerSum = 255 / 2;

  std::size_t q = from;
  std::uint64_t count = 0;
  while (limit - q >= kStretch) {
    const std::size_t stop = q + kStretch * std::min((limit - q) / kStretch, kStretchesPerSum);
    __m128i endsA = _mm_setzero_si128();
    __m128i endsB = _mm_setzero_si128();
    for (; q < stop; q += kStretch) {
      FetchAhead(data, q, limit);
      __m128i b[4];
      __m128i hit[4];
      for (int i = 0; i < 4; ++i) {
        b[i] = Load128(data + q + 16 * i);
        ORVANTIS_KEEP(b[i]);
        hit[i] = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(b[i], first),
                                            _mm_cmpeq_epi8(Load128(atSecond + q + 16 * i), second)),
                              _mm_cmpeq_epi8(b[i], eof));
      }
      const __m128i any = _mm_or_si128(_mm_or_si128(hit[0], hit[1]), _mm_or_si128(hit[2], hit[3]));
      if (_mm_movemask_epi8(any) != 0) {
        std::uint64_t hits = 0;
        std::uint64_t ends = 0;
        for (int i = 0; i < 4; ++i) {
          hits |= Mask128(hit[i]) << (16 * i);
          ends |= Mask128(_mm_cmpeq_epi8(b[i], cr)) << (16 * i);
        }
        carriageReturns += count + Sum128(endsA) + Sum128(endsB) + EndsBeforeFirstHit(hits, ends);
        return q + static_cast<std::size_t>(std::countr_zero(hits));
      }
      endsA = _mm_sub_epi8(_mm_sub_epi8(endsA, _mm_cmpeq_epi8(b[0], cr)), _mm_cmpeq_epi8(b[2], cr));
      endsB = _mm_sub_epi8(_mm_sub_epi8(endsB, _mm_cmpeq_epi8(b[1], cr)), _mm_cmpeq_epi8(b[3], cr));
    }
    count += Sum128(endsA) + Sum128(endsB);
  }
  carriageReturns += count;
  return ScanScalar(data, q, limit, filter, carriageReturns);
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
  const char* atSecond = data + filter.Distance;
  // Two lane sets, each given one compare a stretch.
  constexpr std::size_t kStretchesPerSum = 255;

  std::size_t q = from;
  std::uint64_t count = 0;
  while (limit - q >= kStretch) {
    const std::size_t stop = q + kStretch * std::min((limit - q) / kStretch, kStretchesPerSum);
    __m256i endsA = _mm256_setzero_si256();
    __m256i endsB = _mm256_setzero_si256();
    for (; q < stop; q += kStretch) {
      FetchAhead(data, q, limit);
      __m256i b0 = Load256(data + q);
      __m256i b1 = Load256(data + q + 32);
      ORVANTIS_KEEP(b0);
      ORVANTIS_KEEP(b1);
      const __m256i h0 =
          _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b0, first),
                                           _mm256_cmpeq_epi8(Load256(atSecond + q), second)),
                          _mm256_cmpeq_epi8(b0, eof));
      const __m256i h1 =
          _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b1, first),
                                           _mm256_cmpeq_epi8(Load256(atSecond + q + 32), second)),
                          _mm256_cmpeq_epi8(b1, eof));
      const __m256i c0 = _mm256_cmpeq_epi8(b0, cr);
      const __m256i c1 = _mm256_cmpeq_epi8(b1, cr);
      if ((Mask256(h0) | Mask256(h1)) != 0) {
        const std::uint64_t hits = Mask256(h0) | Mask256(h1) << 32;
        const std::uint64_t ends = Mask256(c0) | Mask256(c1) << 32;
        carriageReturns += count + Sum256(endsA) + Sum256(endsB) + EndsBeforeFirstHit(hits, ends);
        return q + static_cast<std::size_t>(std::countr_zero(hits));
      }
      endsA = _mm256_sub_epi8(endsA, c0);
      endsB = _mm256_sub_epi8(endsB, c1);
    }
    count += Sum256(endsA) + Sum256(endsB);
  }
  carriageReturns += count;
  return ScanScalar(data, q, limit, filter, carriageReturns);
}

#endif  // ORVANTIS_X86

}  // namespace

Prefilter ChoosePrefilter(std::string_view needle, std::string_view sample) {
  std::array<std::uint32_t, 256> counts{};
  for (const char c : sample) ++counts[static_cast<unsigned char>(c)];
  const auto score = [&](std::size_t offset) {
    const char c = needle[offset];
    return std::uint64_t{counts[static_cast<unsigned char>(c)]} << 8 | Commonness(c);
  };

  // The needle's rarest bytes, rarest first.
  constexpr std::size_t kLongest = 80;
  std::array<std::size_t, kLongest> offsets{};
  const std::size_t length = std::min(needle.size(), kLongest);
  for (std::size_t i = 0; i < length; ++i) offsets[i] = i;
  std::sort(offsets.begin(), offsets.begin() + length, [&](std::size_t a, std::size_t b) {
    return score(a) != score(b) ? score(a) < score(b) : a < b;
  });
  const std::size_t rareCount = std::min<std::size_t>(length, 4);
  const std::size_t* rare = offsets.data();
  if (rareCount == 1) return {rare[0], 0, needle[rare[0]], needle[rare[0]]};

  // Rare bytes may still come together, as the letters of a word do: of the
  // pairs among them, the one seen together least often in the sample wins.
  const auto together = [&](std::size_t a, std::size_t b) {
    // Positions of the pair's first byte from which the second lies in the sample.
    const std::size_t low = a > b ? a - b : 0;
    const std::size_t high = sample.size() - std::min(sample.size(), b > a ? b - a : 0);
    std::uint64_t seen = 0;
    for (std::size_t q = low; q < high; ++q) {
      const void* at = std::memchr(sample.data() + q, needle[a], high - q);
      if (at == nullptr) break;
      q = static_cast<std::size_t>(static_cast<const char*>(at) - sample.data());
      seen += static_cast<std::uint64_t>(sample[q + b - a] == needle[b]);
    }
    return seen;
  };
  std::size_t bestFirst = rare[0];
  std::size_t bestSecond = rare[1];
  std::uint64_t bestSeen = together(bestFirst, bestSecond);
  for (std::size_t i = 0; i < rareCount; ++i) {
    for (std::size_t j = i + 1; j < rareCount; ++j) {
      if (i == 0 && j == 1) continue;
      const std::uint64_t seen = together(rare[i], rare[j]);
      if (seen < bestSeen) {
        bestFirst = rare[i];
        bestSecond = rare[j];
        bestSeen = seen;
      }
    }
  }
  return {bestFirst,
          static_cast<std::ptrdiff_t>(bestSecond) - static_cast<std::ptrdiff_t>(bestFirst),
          needle[bestFirst], needle[bestSecond]};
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
  static const ScanFunction fastest = FastestOfKinds(ScanOfKind);
  return fastest;
}
