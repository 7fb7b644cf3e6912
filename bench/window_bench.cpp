// Window benchmark: repairs in the desktop program's window (real widgets on the offscreen
// platform, the job on its worker thread, every view operation carried to the window), against
// the same repairs by zizo-repair measured in the same run, on two packages: one of many small
// parts, where the window's cost per part shows, and a large one of big slides and pictures,
// where its cost per byte does. The window's cost over the tool is what it spends on showing
// the job.
// Usage: window_bench [--parts N] [--megabytes N] [--rounds N]      (defaults 20000, 316 and 5)
//        window_bench --package FILE [--rounds N]       the same comparison on one given package
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "app/main_frame.h"
#include "bench_data.h"
#include "support/files.h"
#include "support/zip_builder.h"

using namespace zizo;
using namespace zizo::testing;
using namespace zizo::bench;
namespace fs = std::filesystem;

namespace {

// A deck of `parts` small slides, as a generator of many tiny parts would write it.
std::string ManyPartPackage(int parts) {
  std::mt19937 random(7);
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types/>").Add("ppt/presentation.xml", "<p:presentation/>");
  for (int i = 1; i <= parts; ++i)
    zip.Add("ppt/slides/slide" + std::to_string(i) + ".xml", SlideLikeXml(random, 600));
  return zip.LocalPart();
}

UiSeams Answering(const QString& package) {
  UiSeams seams;
  seams.open_files = [package](QWidget*) { return QStringList{package}; };
  seams.pick_folder = [](QWidget*) { return QString(); };
  seams.message_box = [](QWidget*, const QString&, uint32_t style) {
    return style == 0x24 ? 6 : 1;
  };
  return seams;
}

FrameSeams Quiet() {
  FrameSeams seams;
  seams.open_url = [](const QUrl&) { return true; };
  seams.show_about = [](QWidget*) {};
  return seams;
}

// Before every timed run, of either side: the previous run's work folder removed and the disk
// written back, so that each run starts from the same state and none pays for another's files
// (the file system is slower to make files just after it has removed many).
void Settle(const fs::path& scratch) {
  fs::remove_all(scratch / "ptmTmp");
  fs::remove_all(scratch / "tool");
  ::sync();
}

// What one repair took: wall-clock seconds, and the processor seconds of every thread it ran on.
struct Took {
  double wall = 1e9;
  double cpu = 1e9;
  void KeepBest(const Took& other) {
    wall = std::min(wall, other.wall);
    cpu = std::min(cpu, other.cpu);
  }
};

double CpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// `work` timed, with the processor time `who` (this process, or its children) spent on it.
Took Timed(int who, const std::function<void()>& work) {
  const double cpu_before = CpuSeconds(who);
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), CpuSeconds(who) - cpu_before};
}

// One repair in a fresh window: from the Repair click to the end of the worker.
Took WindowRepair(const std::string& package, const fs::path& scratch, SalvageMode mode) {
  Settle(scratch);
  CMainFrame frame(Answering(QString::fromStdString(package)), (scratch / "ptmTmp").string(),
                   Quiet());
  frame.View()->SetSalvageMode(mode);
  frame.resize(1024, 700);
  frame.show();
  QApplication::processEvents();
  frame.View()->Button(Control::SelectButton)->click();
  QApplication::processEvents();
  ::sync();
  const Took took = Timed(RUSAGE_SELF, [&] {
    frame.View()->Button(Control::RepairButton)->click();
    frame.View()->WaitForWorker();
  });
  QApplication::processEvents();
  return took;
}

// The same repair by zizo-repair. It keeps its work folder, as the window does until it closes,
// so that neither side pays for removing its files.
Took ToolRepair(const std::string& package, const fs::path& scratch, SalvageMode mode) {
  Settle(scratch);
  const fs::path tool_tmp = scratch / "tool";
  fs::create_directories(tool_tmp);
  const std::string command =
      "TMPDIR='" + tool_tmp.string() + "' '" ZIZO_REPAIR_BINARY "' --keep-work " +
      (mode == SalvageMode::Plain ? "--plain " : "--deep ") + "'" + package + "' >/dev/null 2>&1";
  return Timed(RUSAGE_CHILDREN, [&] { (void)std::system(command.c_str()); });
}

// Both modes on `package`, each the best of `rounds` against the tool; the worse wall-clock
// ratio. The disk's pace varies from run to run by more than the window's cost, so the best
// of several runs is compared, and the processor time, which varies less, is printed too.
double CompareOn(const std::string& package, const fs::path& scratch, int rounds) {
  double worst = 0;
  for (SalvageMode mode : {SalvageMode::Deep, SalvageMode::Plain}) {
    Took tool, window;
    for (int round = 0; round < rounds; ++round) {
      tool.KeepBest(ToolRepair(package, scratch, mode));
      window.KeepBest(WindowRepair(package, scratch, mode));
    }
    const double ratio = window.wall / tool.wall;
    worst = std::max(worst, ratio);
    std::printf(
        "  %-6s zizo-repair %6.2f s  window %6.2f s  ratio %5.2fx  (target <= 1.2x)"
        "   processor %5.2f s against %5.2f s: %5.2fx\n",
        mode == SalvageMode::Plain ? "plain" : "deep", tool.wall, window.wall, ratio, window.cpu,
        tool.cpu, window.cpu / tool.cpu);
  }
  Settle(scratch);
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  BenchArgs args = ParseBenchArgs(argc, argv);
  bool megabytes_given = false, rounds_given = false;
  std::string given_package;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    megabytes_given = megabytes_given || arg == "--megabytes";
    rounds_given = rounds_given || arg == "--rounds";
    if (arg == "--package" && i + 1 < argc)
      given_package = argv[i + 1];
  }
  if (!megabytes_given)
    args.megabytes = 316;
  if (!rounds_given)
    args.rounds = 5;
  TempDir scratch;
  double worst = 0;

  if (!given_package.empty()) {
    std::printf("%s, %.1f MB\n", given_package.c_str(),
                static_cast<double>(fs::file_size(given_package)) / 1e6);
    worst = CompareOn(fs::absolute(given_package).string(), scratch.path(), args.rounds);
    std::printf("window repair: %.2fx the command-line tool at worst\n", worst);
    return 0;
  }

  const std::string many = (scratch.path() / "many.zizo").string();
  WriteFile(many, ManyPartPackage(args.parts));
  std::printf("package of %d small parts, %.1f MB\n", args.parts + 2,
              static_cast<double>(fs::file_size(many)) / 1e6);
  worst = std::max(worst, CompareOn(many, scratch.path(), args.rounds));
  fs::remove(many);

  const std::string large = (scratch.path() / "large.zizo").string();
  const Package package = MakePackage(args.megabytes << 20);
  WriteFile(large, package.bytes);
  std::printf("package of %zu large parts, %.1f MB\n", package.entries.size(),
              static_cast<double>(fs::file_size(large)) / 1e6);
  worst = std::max(worst, CompareOn(large, scratch.path(), args.rounds));

  std::printf("window repair: %.2fx the command-line tool at worst\n", worst);
  return 0;
}
