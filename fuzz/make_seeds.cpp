// Writes the seed corpus of the fuzz targets with the project's WPG builders: drawings with
// every record type, bitmaps of every depth, text with every function code, and the same for
// WPG 2 (wpg2_seeds.cpp). Each seed ends with the eight bytes that choose the fuzz host's
// behaviour.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "seeds.h"
#include "wpgkit/builder.h"

using wpgkit::Bytes;
using wpgkit::Point;
using wpgkit::WpgBuilder;

// Builds the seeds in memory and then writes each one as a .wpg file, with one subdirectory for
// each list of seeds. Builder output becomes a seed once WithOptions has appended the option
// bytes, so these bytes are the tail of every file. The record and file lists share one long
// drawing, which starts with a file header only in the file list. main hands each list to Write,
// including the WPG 2 lists, and stops at the first one that fails.
std::vector<uint8_t> WithOptions(std::vector<uint8_t> bytes, std::array<uint8_t, 8> options) {
  bytes.insert(bytes.end(), options.begin(), options.end());
  return bytes;
}

namespace {

// A text stream with one of every kind of WordPerfect code.
Bytes EveryTextCode() {
  Bytes t;
  t.text("Ab").u8(10).u8(13).u8(144).u8(131);
  t.u8(0xC0).u8(0x41).u8(1).u8(0xC0);  // an extended character of set 1
  t.u8(0xC0).u8(10).u8(40).u8(0xC0);   // set A
  t.u8(0xC0).u8(200).u8(45).u8(0xC0);  // set A, second range
  t.u8(0xC0).u8(5).u8(90).u8(0xC0);    // set B
  t.u8(0xC0).u8(9).u8(140).u8(0xC0);   // set B, second range
  t.u8(0xC0).u8(9).u8(170).u8(0xC0);   // set C
  t.u8(0xC0).u8(255).u8(20).u8(0xC0);  // no set
  t.u8(0xC1).fill(8, 0);
  t.u8(0xC2).fill(10, 0);
  // Twelve values go out with 0xC3 but only 0, 5 and 14 come again with 0xC4, so nine have no
  // matching 0xC4 when the stream ends.
  for (uint8_t a : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 14, 7}) t.u8(0xC3).u8(a).u8(0xC3);
  for (uint8_t a : {0, 5, 14}) t.u8(0xC4).u8(a).u8(0xC4);
  t.u8(0xC6).fill(5, 0);
  t.u8(0xD1).u8(1).u16(0).u8(0).fill(27, 0).u16(300).u8(0).u16(0).u8(0).u8(0);  // font change
  t.u8(0xD1).u8(2).u16(0).u8(0).u8(5).fill(4, 0);                               // colour change
  // Here and in the next two codes the 16-bit number equals the count of bytes after it: 3, 2 and
  // 1. Change both together.
  t.u8(0xD1).u8(7).u16(3).fill(3, 0);
  t.u8(0xD0).u8(1).u16(2).fill(2, 0);
  t.u8(0xFF).u8(1).u16(1).u8(0);
  t.u8(0xC5).u8(127).u8(200).text("z");
  return t;
}

// Makes rows that give the encoder both runs and changing bytes: the first half of a row is one
// value, the second half climbs by 3. With a 16-byte line, row 1 is eight bytes of 17 and then 25,
// 28, 31 and so on.
std::vector<uint8_t> Pixels(uint16_t width, uint16_t height, uint16_t depth) {
  const uint32_t line = wpgkit::DecodedLineBytes(width, depth);
  std::vector<std::vector<uint8_t>> rows;
  for (uint16_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(line);
    for (uint32_t x = 0; x < line; ++x) {
      const uint8_t v = static_cast<uint8_t>(x < line / 2 ? y * 17 : x * 3 + y);
      // The mask keeps the low two bits of each half byte, so each half is at most 3: row 5 starts
      // from 85 (0x55) and stores 0x11.
      row[x] = depth == 2 ? static_cast<uint8_t>(v & 0x33) : v;
    }
    // Rows 2, 5, 8 and so on copy the row before them. The first copy comes at y = 2, so rows is
    // never empty here.
    if (y % 3 == 2) row = rows.back();  // repeats
    rows.push_back(row);
  }
  return wpgkit::EncodeRows(rows, depth);
}

// Appends to a builder on which the caller has already called Start, and closes the drawing itself
// with End, so callers add nothing afterwards and only read the bytes.
WpgBuilder& EveryDrawingRecord(WpgBuilder& b) {
  const std::array<std::array<uint8_t, 3>, 3> colours = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
  const Point square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<Point> long_path;
  // 130 points of two coordinates need at least 260 bytes, more than a one-byte record length can
  // state.
  for (int i = 0; i < 130; ++i) long_path.push_back({i, i * 2});
  b.Record(25, Bytes{}
                   .u8(0)
                   .u16(2)
                   .u8(1)
                   .u8(4)
                   .u8(5)
                   .u16(15)
                   .u8(255)
                   .u8(0)
                   .u8(0)
                   .u8(0)
                   .u8(0)
                   .u8(255)
                   .u8(1)
                   .u8(0)
                   .u8(0)
                   .u16(45)
                   .u16(30)
                   .u16(40));
  b.ColourMap(0, colours);
  // Attributes hold for the shapes that come after them, so they are set before the first line is
  // drawn.
  b.FillAttributes(5, 1).LineAttributes(2, 3, 20);
  b.Line(1, 2, 300, 400).Rectangle(10, 20, -5, 7);
  b.Path(6, square).Path(8, square).Path(31, square).Path(6, long_path).CurvedPolyline(square);
  b.Ellipse(500, 500, 100, 50).Ellipse(500, 500, 100, 50, 30, -90, 90, 1);
  b.ThreePoint({0, 0}, {50, 80}, {100, 0});
  b.TextAttributes(100, 200, 0x0D50, 4, -90);
  b.Text(100, 200, EveryTextCode().span());
  // The 2 equals the number of characters in the text that ends the record.
  b.Record(
      24, Bytes{}.u32(0).u16(0).u16(2).i16(10).u16(0xFFFF).u32(0).u16(0).i16(100).u8(0).text("Hi"));
  b.Record(36, Bytes{}
                   .u16(0xFCFC)
                   .u16(0)
                   .u16(7)
                   .u16(0)
                   .u16(3)
                   .u16(4)
                   .u32(0x00FF00)
                   .u32(0)
                   .u16(20)
                   .u8(0)
                   .u8(0)
                   .u16(0)
                   .u16(30)
                   .u16(32768)
                   .u16(32768)
                   .u16(3)
                   .u32(0xFF)
                   .u32(0xFF00)
                   .u32(0xFF0000)
                   .u16(0)
                   .u32(0x808080));
  b.Record(46, Bytes{}
                   .u16(0x1F)
                   .i16(30)
                   .fixed(1.5)
                   .fixed(-2.25)
                   .fixed(0.5)
                   .fixed(0)
                   .u16(0)
                   .i16(100)
                   .u16(0)
                   .u16(0)
                   .i16(-50)
                   .u16(0)
                   .fill(8, 0));
  b.Line(0, 0, 10, 10).Record(47, Bytes{}.fill(6, 0));
  const std::vector<uint8_t> pixels = Pixels(16, 4, 8);
  // The size and depth passed here must be those given to Pixels, or the encoded rows would not
  // match the header. The second colour map starts at index 16, the earlier one at 0.
  b.Bitmap20(0, 0, 400, 300, 16, 4, 8, pixels).ColourMap(16, colours);
  b.Bitmap11(8, 3, 1, Pixels(8, 3, 1));
  b.Record(21, Bytes{}.fill(40, 1)).Record(22, Bytes{});
  b.Record(3, Bytes{}.fill(10, 5));
  return b.End();
}

std::vector<Seed> RecordSeeds() {
  std::vector<Seed> seeds;
  WpgBuilder all;
  all.Start(4800, 3600);
  EveryDrawingRecord(all);
  // One drawing becomes three seeds that differ only in their last eight bytes. It is read with
  // bytes() because it is needed again on the next pass; builders used once give their buffer up
  // with Take().
  for (const auto& [name, options] : {std::pair{"plain", kPlain}, std::pair{"breaking", kBreaking},
                                      std::pair{"failing", kFailing}}) {
    seeds.push_back({std::string("every-record-") + name, WithOptions(all.bytes(), options)});
  }
  WpgBuilder text;
  text.Start(100, 100).Text(0, 0, EveryTextCode().span()).End();
  seeds.push_back({"text", WithOptions(text.Take(), kPlain)});
  WpgBuilder lengths;
  lengths.Start(10, 10).Record(5, Bytes{}.fill(8, 1), wpgkit::LengthForm::kWord);
  lengths.Record(5, Bytes{}.fill(8, 2), wpgkit::LengthForm::kLong);
  // The record claims 2,147,483,632 bytes and carries two, so its stated end lies far beyond the
  // input. It has to come last, since nothing after it could be reached by its length.
  lengths.RecordWithLength(6, 0x7FFFFFF0, Bytes{}.u16(0x8000));
  seeds.push_back({"lengths", WithOptions(lengths.Take(), kPlain)});
  return seeds;
}

std::vector<Seed> FileSeeds() {
  std::vector<Seed> seeds;
  WpgBuilder all;
  all.FileHeader().Start(4800, 3600);
  EveryDrawingRecord(all);
  seeds.push_back({"every-record", WithOptions(all.bytes(), kPlain)});
  seeds.push_back({"every-record-breaking", WithOptions(all.bytes(), kBreaking)});
  WpgBuilder refused;
  // This seed and the next hold only a header and a Start record, because the header is what they
  // are about.
  refused.FileHeader(16, 0x30).Start(1, 1);
  seeds.push_back({"refused-type", WithOptions(refused.Take(), kPlain)});
  WpgBuilder encrypted;
  encrypted.FileHeader(16, 0x16, 7).Start(1, 1);
  seeds.push_back({"encrypted", WithOptions(encrypted.Take(), kPlain)});
  return seeds;
}

std::vector<Seed> BitmapSeeds() {
  std::vector<Seed> seeds;
  // The list mixes the depths WPG 1 defines (1, 2, 4 and 8) with others such as 0, 3 and 24.
  // Widths of 13 and 9 leave a partly used last byte at depth 1: 13 pixels take two bytes with
  // three bits spare.
  for (uint16_t depth : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 24}) {
    WpgBuilder b;
    b.Bitmap11(13, 5, depth, Pixels(13, 5, depth));
    seeds.push_back({"bitmap11-depth" + std::to_string(depth), WithOptions(b.Take(), kPlain)});
    WpgBuilder c;
    c.Bitmap20(0, 0, 10, 10, 9, 6, depth, Pixels(9, 6, depth), 0x8000);
    seeds.push_back({"bitmap20-depth" + std::to_string(depth), WithOptions(c.Take(), kBreaking)});
  }
  WpgBuilder codes;  // every control code, with a restart and a long repeat
  // 0x10 is followed by sixteen literal bytes, exactly one row. 0x85 covers only 5 of 16 pixels,
  // so the zero repeat after it falls inside a row, and the closing repeat of 255 is more than the
  // 40 rows.
  codes.Bitmap11(16, 40, 8,
                 Bytes{}
                     .u8(0x80)
                     .u8(16)
                     .u8(0x90)
                     .u8(7)
                     .u8(0x10)
                     .fill(16, 3)
                     .u8(0x00)
                     .u8(5)
                     .u8(0x85)
                     .u8(1)
                     .u8(0x00)
                     .u8(0)
                     .u8(0x90)
                     .u8(2)
                     .u8(0x00)
                     .u8(255)
                     .span());
  seeds.push_back({"codes", WithOptions(codes.Take(), kBreaking)});
  return seeds;
}

bool Write(const std::string& dir, const std::vector<Seed>& seeds) {
  // The result is ignored because the directory may exist from an earlier run; if it is really
  // missing, fopen fails below. mkdir makes one level only, so the parent must exist.
  mkdir(dir.c_str(), 0755);
  for (const Seed& s : seeds) {
    const std::string path = dir + "/" + s.name + ".wpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) == s.bytes.size();
    // fclose stands first in the condition so that the file is closed even after a short write.
    // Its own result counts too, since buffered bytes may reach the disk only then.
    if (std::fclose(f) != 0 || !ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  mkdir(out.c_str(), 0755);
  // The calls run from left to right and the first failure skips the rest, so files written up to
  // then stay in place.
  if (!Write(out + "/records", RecordSeeds()) || !Write(out + "/file", FileSeeds()) ||
      !Write(out + "/bitmap", BitmapSeeds()) || !Write(out + "/wpg2_records", Wpg2RecordSeeds()) ||
      !Write(out + "/wpg2_file", Wpg2FileSeeds()) ||
      !Write(out + "/wpg2_bitmap", Wpg2BitmapSeeds())) {
    std::perror("make_fuzz_seeds");
    return 1;
  }
  return 0;
}
