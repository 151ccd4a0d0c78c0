// The seeds make_fuzz_seeds writes: a name and the bytes of an input, which end with the eight
// bytes that choose the fuzz host's behaviour.
#ifndef WPG_FUZZ_SEEDS_H
#define WPG_FUZZ_SEEDS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Seed {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Host behaviours (fuzz_host.cpp): reading on, stopping and restoring, failing allocations.
inline constexpr std::array<uint8_t, 8> kPlain = {0, 0, 0, 0, 0, 0, 0, 6};
inline constexpr std::array<uint8_t, 8> kBreaking = {1, 0, 0, 2, 5, 1, 0, 15};
inline constexpr std::array<uint8_t, 8> kFailing = {3, 2, 1, 1, 3, 2, 2, 10};

std::vector<uint8_t> WithOptions(std::vector<uint8_t> bytes, std::array<uint8_t, 8> options);

// The seeds of the WPG 2 targets (ids 5002, 1508 and 5011).
std::vector<Seed> Wpg2RecordSeeds();
std::vector<Seed> Wpg2FileSeeds();
std::vector<Seed> Wpg2BitmapSeeds();

#endif
