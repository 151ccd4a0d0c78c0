// The peer for the comparison: the installed libwpg parses a WPG file into a drawing interface
// whose callbacks only count and touch what they are given (every property's value, points of
// paths included), so that only the parse itself is measured.
//   wpg_peer_libwpg FILE [--repeat N]
// Prints "calls <n> checksum <x>". With --repeat the file's bytes are read once and parsed N
// times from memory, and the seconds per parse are printed first. Exit status 1 when libwpg
// does not accept the file.
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwpg/libwpg.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using librevenge::RVNGPropertyList;
using librevenge::RVNGPropertyListVector;
using librevenge::RVNGString;

class CountingDrawing : public librevenge::RVNGDrawingInterface {
 public:
  uint64_t calls = 0;
  uint64_t checksum = 0;

  void startDocument(const RVNGPropertyList& p) override { Touch(p); }
  void setDocumentMetaData(const RVNGPropertyList& p) override { Touch(p); }
  void defineEmbeddedFont(const RVNGPropertyList& p) override { Touch(p); }
  void startPage(const RVNGPropertyList& p) override { Touch(p); }
  void startMasterPage(const RVNGPropertyList& p) override { Touch(p); }
  void setStyle(const RVNGPropertyList& p) override { Touch(p); }
  void startLayer(const RVNGPropertyList& p) override { Touch(p); }
  void startEmbeddedGraphics(const RVNGPropertyList& p) override { Touch(p); }
  void openGroup(const RVNGPropertyList& p) override { Touch(p); }
  void drawRectangle(const RVNGPropertyList& p) override { Touch(p); }
  void drawEllipse(const RVNGPropertyList& p) override { Touch(p); }
  void drawPolygon(const RVNGPropertyList& p) override { Touch(p); }
  void drawPolyline(const RVNGPropertyList& p) override { Touch(p); }
  void drawPath(const RVNGPropertyList& p) override { Touch(p); }
  void drawGraphicObject(const RVNGPropertyList& p) override { Touch(p); }
  void drawConnector(const RVNGPropertyList& p) override { Touch(p); }
  void startTextObject(const RVNGPropertyList& p) override { Touch(p); }
  void startTableObject(const RVNGPropertyList& p) override { Touch(p); }
  void openTableRow(const RVNGPropertyList& p) override { Touch(p); }
  void openTableCell(const RVNGPropertyList& p) override { Touch(p); }
  void insertCoveredTableCell(const RVNGPropertyList& p) override { Touch(p); }
  void insertField(const RVNGPropertyList& p) override { Touch(p); }
  void openOrderedListLevel(const RVNGPropertyList& p) override { Touch(p); }
  void openUnorderedListLevel(const RVNGPropertyList& p) override { Touch(p); }
  void openListElement(const RVNGPropertyList& p) override { Touch(p); }
  void defineParagraphStyle(const RVNGPropertyList& p) override { Touch(p); }
  void openParagraph(const RVNGPropertyList& p) override { Touch(p); }
  void defineCharacterStyle(const RVNGPropertyList& p) override { Touch(p); }
  void openSpan(const RVNGPropertyList& p) override { Touch(p); }
  void openLink(const RVNGPropertyList& p) override { Touch(p); }
  void endDocument() override { Count(); }
  void endPage() override { Count(); }
  void endMasterPage() override { Count(); }
  void endLayer() override { Count(); }
  void endEmbeddedGraphics() override { Count(); }
  void closeGroup() override { Count(); }
  void endTextObject() override { Count(); }
  void closeTableRow() override { Count(); }
  void closeTableCell() override { Count(); }
  void endTableObject() override { Count(); }
  void insertTab() override { Count(); }
  void insertSpace() override { Count(); }
  void insertLineBreak() override { Count(); }
  void closeOrderedListLevel() override { Count(); }
  void closeUnorderedListLevel() override { Count(); }
  void closeListElement() override { Count(); }
  void closeParagraph() override { Count(); }
  void closeSpan() override { Count(); }
  void closeLink() override { Count(); }
  void insertText(const RVNGString& text) override {
    Count();
    Fold(static_cast<uint64_t>(text.len()));
  }

 private:
  void Count() { ++calls; }
  void Fold(uint64_t v) { checksum = (checksum ^ v) * 0x100000001B3ull; }

  // Binary data (the bitmaps) is counted, not turned into text: its value is not read.
  void TouchList(const RVNGPropertyList& p) {
    RVNGPropertyList::Iter i(p);
    for (i.rewind(); i.next();) {
      Fold(static_cast<uint64_t>(i.key()[0]));
      if (const RVNGPropertyListVector* child = i.child()) {
        RVNGPropertyListVector::Iter j(*child);
        for (j.rewind(); j.next();) TouchList(j());
      } else if (i() != nullptr) {
        const double v = i()->getDouble();
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Fold(bits);
      }
    }
  }
  void Touch(const RVNGPropertyList& p) {
    Count();
    TouchList(p);
  }
};

// Reads a whole file, for the parses in a loop.
bool ReadWhole(const char* path, std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return true;
}

bool ParseFile(const char* path, CountingDrawing& drawing) {
  librevenge::RVNGFileStream input(path);
  return libwpg::WPGraphics::parse(&input, &drawing);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--repeat") == 0)) {
    std::fprintf(stderr, "usage: wpg_peer_libwpg FILE [--repeat N]\n");
    return 2;
  }
  CountingDrawing drawing;
  if (argc == 2) {
    if (!ParseFile(argv[1], drawing)) {
      std::fprintf(stderr, "wpg_peer_libwpg: %s: not parsed\n", argv[1]);
      return 1;
    }
  } else {
    // Many parses of the file's bytes held in memory: the cost per file without the process.
    std::vector<unsigned char> bytes;
    if (!ReadWhole(argv[1], bytes)) {
      std::fprintf(stderr, "wpg_peer_libwpg: %s: cannot read\n", argv[1]);
      return 1;
    }
    const long repeat = std::max(1L, std::strtol(argv[3], nullptr, 10));
    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < repeat; ++n) {
      librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned>(bytes.size()));
      if (!libwpg::WPGraphics::parse(&input, &drawing)) {
        std::fprintf(stderr, "wpg_peer_libwpg: %s: not parsed\n", argv[1]);
        return 1;
      }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("seconds_per_file %.9f\n", elapsed.count() / static_cast<double>(repeat));
  }
  std::printf("calls %llu checksum %llx\n", static_cast<unsigned long long>(drawing.calls),
              static_cast<unsigned long long>(drawing.checksum));
  return 0;
}
