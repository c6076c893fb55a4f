/*
 * Builds the benchmarks' entries, decoder lines and file images from seeded random numbers.
 * TypicalEntry draws from its caller's generator, so its result depends on the calls made before
 * it; the other random builders start their own generator. The image builders draw nothing and
 * only lay out the entries they get.
 */
#include "inputs.h"

#include "tbl/codec.h"

namespace strforge::bench {

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Gives exactly `length` bytes, since a branch adds two only when both fit. With one byte left, a
// roll for CR LF falls through and adds a TAB.
std::string TypicalEntry(Rng& rng, size_t length) {
  std::string entry;
  entry.reserve(length);
  while (entry.size() < length) {
    uint32_t roll = rng.Below(1000);
    if (roll < 15 && entry.size() + 2 <= length) {
      entry += "\r\n";
    } else if (roll < 25) {
      entry += '\t';
    } else if (roll < 30) {
      entry += '\0';
    } else if (roll < 40) {
      // "<" is never followed by a digit here, so no entry holds escape
      // text and a round trip gives the bytes back.
      entry += rng.Below(2) ? '<' : '>';
      if (entry.back() == '<' && entry.size() < length) entry += 'x';
    } else if (roll < 60) {
      entry += static_cast<char>('0' + rng.Below(10));
      if (entry.size() >= 2 && entry[entry.size() - 2] == '<') entry.back() = 'x';
    } else if (roll < 100) {
      entry += static_cast<char>(0xC0 + rng.Below(64));  // accented letters
    } else if (roll < 250) {
      entry += ' ';
    } else {
      entry += static_cast<char>('a' + rng.Below(26));
    }
  }
  return entry;
}

std::vector<std::string> TypicalEntries(uint64_t seed, size_t total) {
  Rng rng(seed);
  std::vector<std::string> entries;
  size_t bytes = 0;
  while (bytes < total) {
    entries.push_back(TypicalEntry(rng, 1 + rng.Below(300)));
    bytes += entries.back().size();
  }
  return entries;
}

// `%` binds before `+`, so the bytes run from 33 to 59, just short of "<" at 60.
std::string EscapeFreeLine(size_t size) {
  Rng rng(1);
  std::string line;
  while (line.size() < size) line += static_cast<char>(' ' + 1 + rng.Below(94) % 27);
  return line;
}

std::string TypicalLine(size_t size) {
  Rng rng(2);
  std::string line;
  while (line.size() < size) EncodeTextTo(TypicalEntry(rng, 1 + rng.Below(300)), &line);
  return line;
}

// Adds whole escapes, so the line can pass `size` by up to 4 bytes: one byte short of it, "<255>"
// still adds five.
std::string EscapeDenseLine(size_t size, bool all_values) {
  Rng rng(all_values ? 3 : 4);
  std::string line;
  while (line.size() < size) {
    int v = static_cast<int>(rng.Below(256));
    if (!all_values) {
      while (!EscapeSet[v]) v = static_cast<int>(rng.Below(256));
    }
    line += "<" + std::to_string(v) + ">";
  }
  return line;
}

// Each offset is the image's size just before its entry is added: entries of 3 and 5 bytes get
// offsets 6 and 9 in an image of 14. The count and the offsets must fit 16 bits, as put16 drops
// the higher ones.
std::string TblImage(const std::vector<std::string>& entries) {
  std::string image(2 + 2 * entries.size(), '\0');
  auto put16 = [&image](size_t at, size_t value) {
    image[at] = static_cast<char>(value & 0xFF);
    image[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  put16(0, entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    put16(2 + 2 * i, image.size());
    image += entries[i];
  }
  return image;
}

std::string TxtImage(const std::vector<std::string>& entries) {
  std::string image;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Goes between entries only, so a single entry gives just its encoded text.
    if (i > 0) image += "\r\n";
    EncodeTextTo(entries[i], &image);
  }
  return image;
}

}  // namespace strforge::bench
