// Batches of wpgconv: outputs that do not depend on order or parallelism, an output directory
// made when missing, inputs' relative paths kept so that same stems never collide, the
// naming rule itself, resuming with --skip-existing, the JSON report, and the recipes for
// GNU parallel and for a cluster array job, whose shards together equal one run.
#include <fcntl.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "batch.h"
#include "cli_run.h"
#include "showcase.h"

namespace wpgtest {
namespace {

using Batch = CliTest;
using json = nlohmann::ordered_json;

std::vector<uint8_t> LineDrawing(uint8_t colour_index) {
  return WpgBuilder{}
      .FileHeader()
      .Start(1200, 1200)
      .FillAttributes(1, colour_index)
      .Rectangle(100, 100, 1000, 1000)
      .End()
      .Take();
}

// A drawing that changes palette entry 1 for the rest of the process.
std::vector<uint8_t> PaletteChanger() {
  const std::array<uint8_t, 3> yellow[] = {{255, 255, 0}};
  return WpgBuilder{}
      .FileHeader()
      .Start(1200, 1200)
      .ColourMap(1, yellow)
      .FillAttributes(1, 1)
      .Rectangle(0, 0, 600, 600)
      .End()
      .Take();
}

// The report's lines, parsed, by input, without the times that differ between runs.
std::map<std::string, json> ReportLines(const std::string& text) {
  std::map<std::string, json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    json j = json::parse(line);
    EXPECT_TRUE(j["milliseconds"].is_number()) << line;
    j.erase("milliseconds");
    lines[j["input"].get<std::string>()] = j;
  }
  return lines;
}

// Whether two directories hold the same files with the same contents.
void ExpectSameTree(const std::string& a, const std::string& b) {
  const std::vector<std::string> files = FilesBelow(a);
  ASSERT_EQ(FilesBelow(b), files) << a << " and " << b;
  for (const std::string& f : files) {
    EXPECT_TRUE(Slurp(a + "/" + f) == Slurp(b + "/" + f)) << f << " differs in " << b;
  }
}

TEST_F(Batch, OutputsDoNotDependOnOrderOrJobs) {
  WriteBytes(Path("a_changer.wpg"), PaletteChanger());
  WriteBytes(Path("b_user.wpg"), LineDrawing(1));
  WriteBytes(Path("c_showcase.wpg"), wpgconv::ShowcaseDrawing());
  WriteBytes(Path("d_bad.wpg"), {'n', 'o'});
  const std::string files[] = {Path("a_changer.wpg"), Path("b_user.wpg"), Path("c_showcase.wpg"),
                               Path("d_bad.wpg")};
  for (const char* format : {"svg", "png"}) {
    const Outcome one = Wpgconv(std::string("convert --format ") + format + " -o one --jobs 1 " +
                                files[0] + " " + files[1] + " " + files[2] + " " + files[3]);
    const Outcome four =
        Wpgconv(std::string("convert --format ") + format + " --out-dir four --jobs=4 " + files[3] +
                " " + files[2] + " " + files[1] + " " + files[0]);
    EXPECT_EQ(one.code, 5);
    EXPECT_EQ(four.code, 5);
    EXPECT_NE(one.err.find("converted 3 of 4 files, 1 failed"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("failed: " + files[3]), std::string::npos) << one.err;
    ExpectSameTree(Path("one"), Path("four"));
    EXPECT_EQ(FilesBelow(Path("one")).size(), 3u * (format == std::string("svg") ? 1 : 2));
  }
  // The drawing that uses palette entry 1 comes out as on its own, not in the colour the
  // drawing before it set.
  ASSERT_EQ(Wpgconv("convert '" + files[1] + "' '" + Path("alone.svg") + "'").code, 0);
  const std::string kept = Path("one") + files[1].substr(0, files[1].size() - 4) + ".svg";
  EXPECT_EQ(Slurp(Path("alone.svg")), Slurp(kept));
}

TEST_F(Batch, MissingOutDirIsMadeAndInputsWithOneStemKeepTheirPaths) {
  mkdir(Path("d1").c_str(), 0755);
  mkdir(Path("d2").c_str(), 0755);
  WriteBytes(Path("d1/x.wpg"), LineDrawing(2));
  WriteBytes(Path("d2/x.wpg"), LineDrawing(3));
  WriteBytes(Path("x.wpg"), LineDrawing(4));
  WriteBytes(Path("x.wpgrec"), LineDrawing(5));
  const Outcome r = Wpgconv("convert -o new/deeper d1/x.wpg ./d2//x.wpg x.wpg x.wpgrec");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "converted 4 of 4 files, 0 failed\n");
  const std::vector<std::string> expected = {"d1/x.svg", "d2/x.svg", "x.svg", "x.wpgrec.svg"};
  EXPECT_EQ(FilesBelow(Path("new/deeper")), expected);
  for (const auto& [input, output] : {std::pair{"d1/x.wpg", "d1/x.svg"},
                                      {"d2/x.wpg", "d2/x.svg"},
                                      {"x.wpgrec", "x.wpgrec.svg"}}) {
    ASSERT_EQ(Wpgconv(std::string("convert ") + input + " alone.svg").code, 0);
    EXPECT_EQ(Slurp(Path("new/deeper/") + output), Slurp(Path("alone.svg"))) << input;
  }

  // What still maps to one output is reported for the later input, and the earlier one is
  // converted; an output directory that cannot be made fails once.
  WriteBytes(Path("x.WPG"), LineDrawing(6));
  const Outcome clash = Wpgconv("convert --out-dir clash x.wpg x.WPG");
  EXPECT_EQ(clash.code, 5);
  EXPECT_NE(clash.err.find("failed: x.WPG: its output clash/x.svg is also that of x.wpg"),
            std::string::npos)
      << clash.err;
  EXPECT_EQ(FilesBelow(Path("clash")), std::vector<std::string>{"x.svg"});
  WriteBytes(Path("y.wpg"), LineDrawing(6));
  WriteBytes(Path("y.svg"), LineDrawing(7));
  const Outcome over = Wpgconv("convert --out-dir . y.wpg y.svg");
  EXPECT_EQ(over.code, 5);
  EXPECT_NE(over.err.find("failed: y.wpg: its output ./y.svg is an input"), std::string::npos)
      << over.err;
  EXPECT_EQ(Slurp(Path("y.svg")).substr(1, 3), "WPC");
  const Outcome blocked = Wpgconv("convert --out-dir x.wpg/sub d1/x.wpg d2/x.wpg");
  EXPECT_EQ(blocked.code, 2);
  EXPECT_EQ(blocked.err,
            "wpgconv: cannot create the output directory x.wpg/sub: Not a directory\n");
}

TEST_F(Batch, OutputPathsFollowFromEachInputAlone) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = std::string(cwd).substr(1);
  const std::string parent = here.substr(0, here.rfind('/'));
  struct Case {
    std::string input, output;
  } cases[] = {
      {"x.wpg", "out/x.svg"},
      {"d/x.WPG", "out/d/x.svg"},
      {"./d//e/x.wpg", "out/d/e/x.svg"},
      {"x.wpgrec", "out/x.wpgrec.svg"},
      {"x", "out/x.svg"},
      {".wpg", "out/.wpg.svg"},
      {"a.b.wpg", "out/a.b.svg"},
      {"/srv/archive/x.wpg", "out/srv/archive/x.svg"},
      {"/srv/../x.wpg", "out/x.svg"},
      {"../x.wpg", "out/" + parent + "/x.svg"},
      {"d/../x.wpg", "out/" + here + "/x.svg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wpgconv::BatchOutputPath("out", c.input, wpgconv::OutputFormat::kSvg), c.output)
        << c.input;
  }
  EXPECT_EQ(wpgconv::BatchOutputPath("out/", "x.wpg", wpgconv::OutputFormat::kPdf), "out/x.pdf");
}

TEST_F(Batch, SkipExistingResumesAndTheReportSaysWhatBecameOfEachInput) {
  WriteBytes(Path("a.wpg"), LineDrawing(1));
  WriteBytes(Path("b.wpg"), LineDrawing(2));
  WriteBytes(Path("c.wpg"), wpgconv::ShowcaseDrawing());
  WriteBytes(Path("bad.wpg"), {'n', 'o'});
  const std::string inputs = "a.wpg b.wpg c.wpg bad.wpg";
  // A bitmap over the pixel limit is skipped and reported as a warning.
  const Outcome first =
      Wpgconv("convert --out-dir out --max-pixels 100 --report first.jsonl " + inputs);
  EXPECT_EQ(first.code, 5);
  std::map<std::string, json> report = ReportLines(Slurp(Path("first.jsonl")));
  ASSERT_EQ(report.size(), 4u);
  const std::vector<std::string> fields = {"input", "output", "status",
                                           "exit",  "reason", "warnings"};
  for (const auto& [input, line] : report) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items()) keys.push_back(key);
    EXPECT_EQ(keys, fields) << line;
  }
  EXPECT_EQ(report["a.wpg"], json({{"input", "a.wpg"},
                                   {"output", "out/a.svg"},
                                   {"status", "converted"},
                                   {"exit", 0},
                                   {"reason", ""},
                                   {"warnings", json::array()}}));
  EXPECT_EQ(report["bad.wpg"]["status"], "failed");
  EXPECT_EQ(report["bad.wpg"]["exit"], 3);
  EXPECT_EQ(report["bad.wpg"]["reason"], "bad.wpg is not a WPG file");
  ASSERT_EQ(report["c.wpg"]["warnings"].size(), 1u);
  EXPECT_NE(report["c.wpg"]["warnings"][0].get<std::string>().find("limit"), std::string::npos);

  // An interrupted run: one output is missing and one input has changed since.
  const std::string kept = Slurp(Path("out/a.svg"));
  struct stat before {};
  ASSERT_EQ(stat(Path("out/a.svg").c_str(), &before), 0);
  unlink(Path("out/b.svg").c_str());
  const timespec later[2] = {{0, UTIME_NOW}, {before.st_mtim.tv_sec + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("c.wpg").c_str(), later, 0), 0);
  const Outcome resumed =
      Wpgconv("convert --out-dir out --skip-existing --report resumed.jsonl " + inputs);
  EXPECT_EQ(resumed.code, 5);
  EXPECT_NE(resumed.err.find("converted 2 of 4 files, 1 skipped as up to date, 1 failed"),
            std::string::npos)
      << resumed.err;
  std::map<std::string, json> again = ReportLines(Slurp(Path("resumed.jsonl")));
  ASSERT_EQ(again.size(), 4u);
  EXPECT_EQ(again["a.wpg"]["status"], "skipped");
  EXPECT_EQ(again["b.wpg"]["status"], "converted");
  EXPECT_EQ(again["c.wpg"]["status"], "converted");
  EXPECT_EQ(again["bad.wpg"]["status"], "failed");
  struct stat after {};
  ASSERT_EQ(stat(Path("out/a.svg").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(Slurp(Path("out/a.svg")), kept);
  EXPECT_FALSE(Slurp(Path("out/b.svg")).empty());
  // The report is appended to, one line per input and run.
  ASSERT_EQ(Wpgconv("convert --out-dir out --skip-existing --report resumed.jsonl a.wpg").code, 0);
  EXPECT_EQ(LineCount(Slurp(Path("resumed.jsonl"))), 5u);
}

// A file list over nested inputs with one stem, a bad input and a copy of the showcase.
std::string MakeArchive(const std::function<std::string(const std::string&)>& path) {
  std::string list;
  for (const char* dir : {"archive", "archive/d1", "archive/d2", "archive/d2/deep"}) {
    mkdir(path(dir).c_str(), 0755);
  }
  int colour = 1;
  for (const char* name :
       {"archive/x.wpg", "archive/d1/x.wpg", "archive/d2/x.wpg", "archive/d2/deep/x.wpg",
        "archive/d1/y.wpg", "archive/x.wpgrec", "archive/changer.wpg"}) {
    WriteBytes(path(name), std::string(name) == "archive/changer.wpg"
                               ? PaletteChanger()
                               : LineDrawing(static_cast<uint8_t>(colour++)));
    list += std::string(name) + "\n";
  }
  WriteBytes(path("archive/showcase.wpg"), wpgconv::ShowcaseDrawing());
  WriteBytes(path("archive/d1/bad.wpg"), {'n', 'o'});
  return list + "archive/showcase.wpg\narchive/d1/bad.wpg\n";
}

TEST_F(Batch, ShardsOfTheRecipesTogetherEqualOneRun) {
  std::ofstream(Path("files.txt")) << MakeArchive([this](const std::string& n) { return Path(n); });
  // Each run writes into out/, which is then put aside, so that reports name the same outputs.
  const Outcome single = Wpgconv(
      "convert --out-dir out --report single.jsonl "
      "--files-from files.txt");
  EXPECT_EQ(single.code, 5);
  ASSERT_EQ(rename(Path("out").c_str(), Path("single").c_str()), 0);
  EXPECT_EQ(FilesBelow(Path("single")).size(), 8u);
  const std::map<std::string, json> report = ReportLines(Slurp(Path("single.jsonl")));
  EXPECT_EQ(report.size(), 9u);

  // GNU parallel on the local machine, one shard per job slot.
  const std::string recipes = std::string(WPG_TEST_SOURCE_DIR) + "/../tools/wpgconv/recipes/";
  const Outcome parallel = Shell("'" + recipes + "parallel-batch.sh' files.txt out -j 2");
  EXPECT_EQ(parallel.code, 1) << parallel.err;  // parallel counts the shards that failed
  ExpectSameTree(Path("single"), Path("out"));
  const std::string shard_1 = Slurp(Path("out.report.1.jsonl"));
  const std::string shard_2 = Slurp(Path("out.report.2.jsonl"));
  EXPECT_TRUE(!shard_1.empty() && !shard_2.empty());
  EXPECT_EQ(ReportLines(shard_1 + shard_2), report);
  std::system(("rm -r '" + Path("out") + "' " + Path("out.report.*")).c_str());

  // The array job's tasks, as a scheduler would start them.
  std::string reports;
  for (const char* task : {"0", "1", "2"}) {
    const Outcome r = Shell(std::string("TASK_ID=") + task + " TASK_COUNT=3 '" + recipes +
                            "array-job.sh' files.txt out");
    EXPECT_TRUE(r.code == 0 || r.code == 5) << r.err;
    reports += Slurp(Path(std::string("out.report.") + task + ".jsonl"));
  }
  ExpectSameTree(Path("single"), Path("out"));
  EXPECT_EQ(ReportLines(reports), report);
}

}  // namespace
}  // namespace wpgtest
