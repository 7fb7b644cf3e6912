// Window benchmark: the repair of a package of many small parts in the desktop program's window
// (real widgets on the offscreen platform, the job on its worker thread, every view operation
// carried to the window), against the same repair by zizo-repair measured in the same run. The
// window's cost over the tool is what it spends on showing the job.
// Usage: window_bench [--parts N] [--rounds N]      (defaults 20000 and 3)
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// One repair in a fresh window: from the Repair click to the end of the worker.
double WindowRepair(const std::string& package, const fs::path& scratch, SalvageMode mode) {
  fs::remove_all(scratch / "ptmTmp");
  CMainFrame frame(Answering(QString::fromStdString(package)), (scratch / "ptmTmp").string(),
                   Quiet());
  frame.View()->SetSalvageMode(mode);
  frame.resize(1024, 700);
  frame.show();
  QApplication::processEvents();
  frame.View()->Button(Control::SelectButton)->click();
  QApplication::processEvents();
  const double seconds = BestSeconds(
      [&] {
        frame.View()->Button(Control::RepairButton)->click();
        frame.View()->WaitForWorker();
      },
      1);
  QApplication::processEvents();
  return seconds;
}

// The same repair by zizo-repair. It keeps its work folder, as the window does until it closes,
// so that neither side pays for removing 20,000 files; the folder goes after the timing.
double ToolRepair(const std::string& package, const fs::path& scratch, SalvageMode mode) {
  const fs::path tool_tmp = scratch / "tool";
  fs::create_directories(tool_tmp);
  const std::string command =
      "TMPDIR='" + tool_tmp.string() + "' '" ZIZO_REPAIR_BINARY "' --keep-work " +
      (mode == SalvageMode::Plain ? "--plain " : "--deep ") + "'" + package + "' >/dev/null 2>&1";
  const double seconds = BestSeconds([&] { (void)std::system(command.c_str()); }, 1);
  fs::remove_all(tool_tmp);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const BenchArgs args = ParseBenchArgs(argc, argv);
  TempDir scratch;
  const std::string package = (scratch.path() / "many.zizo").string();
  WriteFile(package, ManyPartPackage(args.parts));
  std::printf("package of %d parts, %.1f MB\n", args.parts + 2,
              static_cast<double>(fs::file_size(package)) / 1e6);
  double worst = 0;
  for (SalvageMode mode : {SalvageMode::Deep, SalvageMode::Plain}) {
    double tool = 1e9, window = 1e9;
    for (int round = 0; round < args.rounds; ++round) {
      tool = std::min(tool, ToolRepair(package, scratch.path(), mode));
      window = std::min(window, WindowRepair(package, scratch.path(), mode));
    }
    const double ratio = window / tool;
    worst = std::max(worst, ratio);
    std::printf("%-6s zizo-repair %6.2f s  window %6.2f s  ratio %5.2fx  (target <= 1.2x)\n",
                mode == SalvageMode::Plain ? "plain" : "deep", tool, window, ratio);
  }
  std::printf("window repair: %.2fx the command-line tool\n", worst);
  return 0;
}
