// The host procedure of the kit's driver, run against a scripted stand-in module: which entry
// points it calls and in what order, when it stops reading, how it runs embedded ranges, and
// the host lines it notes for the trace.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instance.h"
#include "scene_builder.h"
#include "trace.h"
#include "vs/vs_so.h"
#include "wpgkit/binder.h"
#include "wpgkit/driver.h"

namespace wpgtest {
namespace {

// A stand-in module whose stream entry points do what the running test says.
struct FakeProc {
  // Indexed directly by routine id, hence VW_SO_LAST + 1 slots. A slot stays null until SetSoRtn
  // stores a routine there, so a script may only call routines the driver has set.
  VwRtn so[VW_SO_LAST + 1] = {};
  void* user_1 = nullptr;
  void* user_2 = nullptr;
  uint16_t file_id = 0;
  VwIo* io = nullptr;
  // Counts the read calls of one stream: every stream gets a FakeProc of its own. Read raises it
  // before the script runs, so the script sees 1 in the first call.
  int reads = 0;
};
// Keeps the stream's VwIo between LocalUp and LocalDown, which must hand the same pointer back.
struct FakeFile {
  VwIo* io;
};

// Behaviour and call counts of one test, the counts taken over all its streams. SetUp fills in
// open and section accepts by default, but read has no default: a test that gets as far as reading
// must set it, since calling an empty std::function throws.
struct Script {
  std::function<int32_t(FakeProc&, uint16_t, VwFileInfo*)> open;
  std::function<int32_t(FakeProc&)> section = [](FakeProc&) { return 0; };
  std::function<int32_t(FakeProc&)> read;
  int allocs = 0, frees = 0, local_ups = 0, local_downs = 0, closes = 0;
};
// The entry points are free functions with no script parameter, so they find the running test's
// script here. It is valid only between SetUp and TearDown.
Script* g_script = nullptr;

// The cast holds because AllocProc creates each WpgProc as a FakeProc; a pointer from anywhere
// else must not come here.
FakeProc* Fake(WpgProc* proc) {
  return reinterpret_cast<FakeProc*>(proc);
}

WpgProc* AllocProc() {
  ++g_script->allocs;
  return reinterpret_cast<WpgProc*>(new FakeProc);
}
void FreeProc(WpgProc* proc) {
  ++g_script->frees;
  delete Fake(proc);
}
// The io is also kept in the proc because a script is handed only the FakeProc, and ReadAll needs
// the stream's bytes.
void LocalUp(VwIo* io, WpgFile** file, WpgProc* proc) {
  ++g_script->local_ups;
  Fake(proc)->io = io;
  *file = reinterpret_cast<WpgFile*>(new FakeFile{io});
}
void LocalDown(WpgFile* file, VwIo** io) {
  ++g_script->local_downs;
  *io = reinterpret_cast<FakeFile*>(file)->io;
  delete reinterpret_cast<FakeFile*>(file);
}
void SetUser(void* u1, void* u2, WpgProc* proc) {
  Fake(proc)->user_1 = u1;
  Fake(proc)->user_2 = u2;
}
// Ids outside the table are dropped, which keeps the write inside the array.
void SetSoRtn(int16_t id, VwRtn routine, WpgProc* proc) {
  if (id >= VW_SO_FIRST && id <= VW_SO_LAST) Fake(proc)->so[id] = routine;
}
// The id is stored before the script runs, so that a later read script can tell an embedded bitmap
// stream (5010) from the top one.
int32_t Open(WpgFile*, uint16_t id, void*, VwFileInfo* info, WpgProc* proc) {
  Fake(proc)->file_id = id;
  return g_script->open(*Fake(proc), id, info);
}
int32_t Section(WpgFile*, WpgProc* proc) {
  return g_script->section(*Fake(proc));
}
int32_t Read(WpgFile*, WpgProc* proc) {
  ++Fake(proc)->reads;
  return g_script->read(*Fake(proc));
}
void Close(WpgFile*, WpgProc*) {
  ++g_script->closes;
}

// What a real open reports for each accepted id.
int32_t OpenLikeTheModule(FakeProc&, uint16_t id, VwFileInfo* info) {
  if (id != VW_ID_WPG_FILE && id != VW_ID_WPG_RECORDS && id != VW_ID_WPG_BITMAP) {
    return VW_OPEN_UNKNOWN_ID;
  }
  info->kind = id == VW_ID_WPG_BITMAP ? VW_SECTION_BITMAP : VW_SECTION_DRAWING;
  info->charset = VW_CHARSET_INITIAL;
  // A bitmap gets no name, so its trace line ends after the charset: "open 5010 -> 0 4 196864".
  if (id != VW_ID_WPG_BITMAP) std::strcpy(info->name, "WordPerfect Graphic (WPG)");
  return 0;
}

// RoutineIn casts the stored routine to the signature of its id. The user pointers go back just as
// SetUser received them. The answer is dropped; tests that check it call the routine themselves.
void CallBreak(FakeProc& p, uint32_t code) {
  wpgkit::RoutineIn<SO_BREAK>(p.so[SO_BREAK])(code, 0, p.user_1, p.user_2);
}
// Asks for a pattern handle and passes it on as a character, which makes the handle visible in the
// trace as a line "1 <handle>".
void CallPattern(FakeProc& p) {
  VwPatternRecord record{};
  uint32_t handle = 0;
  wpgkit::RoutineIn<SO_PATTERN>(p.so[SO_PATTERN])(1, 40, 1, &record, &handle, p.user_1, p.user_2);
  wpgkit::RoutineIn<SO_CHAR>(p.so[SO_CHAR])(handle, p.user_1, p.user_2);
}
void CallEmbed(FakeProc& p, uint32_t offset, uint32_t length) {
  VwEmbedInfo info{};
  info.offset = offset;
  info.length = length;
  wpgkit::RoutineIn<SO_EMBED_INFO>(p.so[SO_EMBED_INFO])(&info, p.user_1, p.user_2);
}
// Rewinds, then reads in chunks of 64 bytes until a read gives none. For an embedded stream this
// yields the bytes of its range alone.
std::vector<uint8_t> ReadAll(FakeProc& p) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[64];
  p.io->seek(p.io, 0, 0);
  for (;;) {
    // Reset each round, so a read that leaves the count alone ends the loop instead of repeating
    // the last chunk.
    int32_t got = 0;
    p.io->read(p.io, chunk, sizeof chunk, &got);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

class Driver : public HostTest {
 protected:
  // The entry points look the script up when called, so a test may still replace its functions
  // after this.
  void SetUp() override {
    HostTest::SetUp();
    script_.open = OpenLikeTheModule;
    g_script = &script_;
    module_.alloc_proc = AllocProc;
    module_.free_proc = FreeProc;
    module_.local_up = LocalUp;
    module_.local_down = LocalDown;
    module_.set_user = SetUser;
    module_.set_so_rtn = SetSoRtn;
    module_.open = Open;
    module_.section = Section;
    module_.read = Read;
    module_.close = Close;
  }
  // Every proc must be freed and every file released, whichever way a stream ended. Closes are
  // left out of the balance because a refused open has none.
  void TearDown() override {
    EXPECT_EQ(script_.allocs, script_.frees);
    EXPECT_EQ(script_.local_ups, script_.local_downs);
    g_script = nullptr;
    HostTest::TearDown();
  }
  // An id of 0 lets the first bytes choose the file id.
  Lines Trace(std::span<const uint8_t> input, uint16_t id = 0, bool break_every = false) {
    wpgkit::MemorySource source(input);
    wpgconv::TraceOptions options;
    options.file_id = id;
    options.break_every = break_every;
    Lines lines;
    wpgconv::RunTrace(module_, source, options, [&](const std::string& l) { lines.push_back(l); });
    return lines;
  }

  Script script_;
  wpgkit::Module module_;
};

// Sixteen bytes that are opened as 1507; whatever a test appends starts at offset 16.
const std::vector<uint8_t> kWpgFile = {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0};

TEST_F(Driver, DrawingIsReadUntilTheInputEnds) {
  int n = 0;
  script_.read = [&](FakeProc& p) {
    CallBreak(p, VW_BREAK_OBJECT);
    // Answers 0, 0, -1: the negative answer ends the loop after the third read.
    return ++n < 3 ? 0 : -1;
  };
  EXPECT_EQ(Trace(kWpgFile), (Lines{"open 1507 -> 0 6 196864 WordPerfect Graphic (WPG)", "section",
                                    "section -> 0", "read", "5 10 0", "read -> 0", "read", "5 10 0",
                                    "read -> 0", "read", "5 10 0", "read -> -1", "close"}));
  EXPECT_EQ(script_.closes, 1);
}

TEST_F(Driver, BitmapIsReadUntilItsSectionEnds) {
  script_.read = [](FakeProc& p) {
    // Both reads return 0, so it is the section end reported in the second that stops the loop,
    // not the return value.
    CallBreak(p, p.reads == 2 ? VW_BREAK_SECTION_END : VW_BREAK_SCANLINE);
    return 0;
  };
  const std::vector<uint8_t> bitmap = {11, 0};
  EXPECT_EQ(Trace(bitmap), (Lines{"open 5010 -> 0 4 196864", "section", "section -> 0", "read",
                                  "5 8 0", "read -> 0", "read", "5 2 0", "read -> 0", "close"}));
}

TEST_F(Driver, ReadCallsStopAtTheirLimit) {
  // Neither a negative answer nor a section end ever comes, which leaves the call limit as the
  // only way out.
  script_.read = [](FakeProc&) { return 0; };
  wpgkit::Recorder recorder;
  // Otherwise the recorder would hold lines for a hundred thousand reads.
  recorder.keep_lines = false;
  wpgkit::RecorderRoutines routines(recorder);
  wpgkit::MemorySource source(kWpgFile);
  const wpgkit::InputOutcome out = wpgkit::RunInput(module_, source, 1507, routines);
  EXPECT_EQ(out.top.read_calls, 100000);
  EXPECT_EQ(script_.closes, 1);
}

TEST_F(Driver, RefusedOpenEndsTheStreamWithoutClose) {
  for (int32_t refusal : {11, 14, -1}) {
    script_.open = [refusal](FakeProc&, uint16_t, VwFileInfo*) { return refusal; };
    // Positive and negative refusals alike leave the open line alone: no section, read or close.
    EXPECT_EQ(Trace(kWpgFile), (Lines{"open 1507 -> " + std::to_string(refusal)}));
  }
  EXPECT_EQ(script_.closes, 0);
}

// Unlike a refused open, this stream was opened, so it must still be closed.
TEST_F(Driver, SectionRefusedGoesStraightToClose) {
  script_.section = [](FakeProc&) { return 14; };
  script_.read = [](FakeProc&) -> int32_t {
    ADD_FAILURE() << "read after a refused section";
    return -1;
  };
  const std::vector<uint8_t> bitmap = {20, 0};
  EXPECT_EQ(Trace(bitmap), (Lines{"open 5010 -> 0 4 196864", "section", "section -> 14", "close"}));
}

TEST_F(Driver, FileIdFromTheFirstBytesOrAsGiven) {
  // Refusing every open cuts the trace to one line, which shows the id chosen.
  script_.open = [](FakeProc&, uint16_t, VwFileInfo*) { return -1; };
  struct Case {
    std::vector<uint8_t> input;
    uint16_t given;
    std::string line;
  } cases[] = {
      {kWpgFile, 0, "open 1507 -> -1"},    {{0xFF, 'W', 'P'}, 0, "open 5001 -> -1"},
      {{11}, 0, "open 5010 -> -1"},        {{20, 1, 2}, 0, "open 5010 -> -1"},
      {{15, 6}, 0, "open 5001 -> -1"},     {{}, 0, "open 5001 -> -1"},
      {kWpgFile, 1234, "open 1234 -> -1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trace(c.input, c.given), Lines{c.line});
}

TEST_F(Driver, EmbeddedRangesRunAsBitmapStreamsOverTheirBytes) {
  std::vector<uint8_t> input = kWpgFile;
  for (uint8_t b = 0; b < 20; ++b) input.push_back(b);  // bytes 16..35
  std::vector<std::vector<uint8_t>> seen;
  script_.read = [&](FakeProc& p) -> int32_t {
    if (p.file_id != 5010) {
      CallEmbed(p, 20, 4);
      CallEmbed(p, 30, 100);  // runs past the end: clipped
      CallEmbed(p, 500, 8);   // starts past the end: empty
      // Ends the top stream; the expected lines place the embedded streams after its close, in the
      // order reported.
      return -1;
    }
    seen.push_back(ReadAll(p));
    CallBreak(p, VW_BREAK_SECTION_END);
    return 0;
  };
  const Lines lines = Trace(input);
  const Lines embedded_stream = {
      "open 5010 -> 0 4 196864", "section", "section -> 0", "read", "5 2 0", "read -> 0", "close"};
  Lines expected = {"open 1507 -> 0 6 196864 WordPerfect Graphic (WPG)",
                    "section",
                    "section -> 0",
                    "read",
                    "44 {0:0}",
                    "44 {0:0}",
                    "44 {0:0}",
                    "read -> -1",
                    "close"};
  // The routine 44 lines carry the offset and length words.
  expected[4] = "44 {168:20,169:4}";
  expected[5] = "44 {168:30,169:100}";
  expected[6] = "44 {168:500,169:8}";
  // The embed lines repeat the range as reported, not as clipped: "embed 30 100" although only 6
  // of the 36 input bytes are left from offset 30. The empty range still runs a whole stream.
  for (const char* range : {"embed 20 4", "embed 30 100", "embed 500 8"}) {
    expected.push_back(range);
    expected.insert(expected.end(), embedded_stream.begin(), embedded_stream.end());
  }
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(seen.size(), 3u);
  // Offset 20 is 4 past the header, and the appended bytes count up from 0, so the range holds 4
  // to 7.
  EXPECT_EQ(seen[0], (std::vector<uint8_t>{4, 5, 6, 7}));
  EXPECT_EQ(seen[1], (std::vector<uint8_t>{14, 15, 16, 17, 18, 19}));
  EXPECT_TRUE(seen[2].empty());
  // One proc for the top stream and one for each of the three ranges.
  EXPECT_EQ(script_.allocs, 4);
}

TEST_F(Driver, PatternHandlesCountOnOverEveryStreamOfTheInput) {
  std::vector<uint8_t> input = kWpgFile;
  // Makes room for the range of 8 bytes at offset 16.
  input.resize(40, 0);
  script_.read = [](FakeProc& p) -> int32_t {
    CallPattern(p);
    if (p.file_id == 5010) {
      CallBreak(p, VW_BREAK_SECTION_END);
      return 0;
    }
    CallPattern(p);
    CallEmbed(p, 16, 8);
    return -1;
  };
  const Lines lines = Trace(input);
  Lines chars;
  for (const std::string& l : lines) {
    if (l.rfind("1 ", 0) == 0) chars.push_back(l);
  }
  // The top stream takes handles 1 and 2; the embedded one goes on with 3 rather than starting
  // again at 1.
  EXPECT_EQ(chars, (Lines{"1 1", "1 2", "1 3"}));
}

TEST_F(Driver, BreakEveryAnswersOne) {
  std::vector<int32_t> answers;
  script_.read = [&](FakeProc& p) {
    answers.push_back(
        wpgkit::RoutineIn<SO_BREAK>(p.so[SO_BREAK])(VW_BREAK_OBJECT, 0, p.user_1, p.user_2));
    return -1;
  };
  Trace(kWpgFile, 0, false);
  Trace(kWpgFile, 0, true);
  EXPECT_EQ(answers, (std::vector<int32_t>{0, 1}));
}

TEST_F(Driver, TheConverterStopsAtTheEndReportTheTraceReadsOn) {
  // A drawing whose end record comes in the first read call, with records after it.
  std::vector<int32_t> answers;
  script_.read = [&](FakeProc& p) {
    answers.push_back(
        wpgkit::RoutineIn<SO_BREAK>(p.so[SO_BREAK])(VW_BREAK_SECTION_END, 0, p.user_1, p.user_2));
    // Allows three reads, so a host that ignores the end report is told apart from one that stops
    // at it.
    return p.reads < 3 ? 0 : -1;
  };
  wpgkit::MemorySource source(kWpgFile);
  wpgconv::Scene scene;
  const wpgconv::SceneResult converted = wpgconv::BuildScene(module_, source, 1507, scene);
  EXPECT_EQ(converted.outcome.top.read_calls, 1);
  // The last read answered 0, so the converter stopped because of the end report and not because
  // the input ended.
  EXPECT_EQ(converted.outcome.top.last_read, 0);
  EXPECT_EQ(answers, (std::vector<int32_t>{1}));
  EXPECT_EQ(script_.closes, 1);
  answers.clear();
  EXPECT_EQ(Trace(kWpgFile), (Lines{"open 1507 -> 0 6 196864 WordPerfect Graphic (WPG)", "section",
                                    "section -> 0", "read", "5 2 0", "read -> 0", "read", "5 2 0",
                                    "read -> 0", "read", "5 2 0", "read -> -1", "close"}));
  // The trace answers 0 to each end report and reads on until the script returns -1.
  EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 0}));
}

}  // namespace
}  // namespace wpgtest
