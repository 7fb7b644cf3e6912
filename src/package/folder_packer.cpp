// Turns a folder tree into one ZIP package.
#include "package/folder_packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "package/verified_input.h"
#include "package/zip_writer.h"
#include "platform/atomic_file.h"
#include "platform/folder_listing.h"
#include "platform/temp_files.h"

namespace zizo {

namespace {

// Parts in flight per worker, and the memory they may hold all together: a part larger than
// its share is deflated into a scratch file instead.
constexpr size_t kPartsPerWorker = 2;
constexpr uint64_t kMemoryForParts = 64ull << 20;
constexpr uint64_t kLargestHeldPart = 8ull << 20;
constexpr uint64_t kSmallestHeldPart = 1ull << 20;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Where large parts are deflated apart: as asked, or beside the folder packed.
std::string ScratchFolder(const PackOptions& options, const std::string& root) {
  if (!options.scratch_folder.empty()) {
    return options.scratch_folder;
  }
  const std::filesystem::path parent = std::filesystem::path(root).parent_path();
  return parent.empty() ? TempFolder().string() : parent.string();
}

struct Part {
  std::string name;  // the entry name
  std::string path;  // the file
  uint64_t size = 0;
};

// The files below `folder` (whose entry names start with `prefix`), depth first, in name order.
void ListParts(const std::string& folder, const std::string& prefix, std::vector<Part>& parts) {
  for (const FolderItem& item : ListFolder(folder)) {
    const std::string path = folder + "/" + item.name;
    if (item.kind == ItemKind::Folder) {
      ListParts(path, prefix + item.name + "/", parts);
    } else if (item.kind == ItemKind::File) {
      parts.push_back({prefix + item.name, path, FileSize(path)});
    }
    // A work folder holds only files and folders; anything else is not followed.
  }
}

// Records what became of one part. False when the package itself failed (its errno in
// result.error).
bool Record(ZipResult added, const std::string& name, int error, PackResult& result) {
  if (added == ZipErrArgs || added == ZipErrOpen) {
    // Nothing of this entry was written: it is left out and the package goes on.
    result.leftOut.push_back({name, error});
    return true;
  }
  if (added != ZipOk) {
    result.error = error;
    return false;
  }
  return true;
}

// How a part gets into the package.
enum class Route {
  Held,      // deflated into memory by a worker
  Scratch,   // deflated into a scratch file by a worker
  FromFile,  // read (and deflated) from its file by the writing thread
  Copied,    // its verified data copied from the input by the writing thread
};

struct Slot {
  bool ready = false;
  Route route = Route::FromFile;
  PreparedEntry prepared;
  CopyPlan copy;
};

// One package being written from its parts.
class PackRun {
 public:
  PackRun(std::vector<Part> parts, ZipWriter& writer, const VerifiedInput& input,
          std::string scratch_folder, const RunFlag* run_flag, PackResult& result)
      : parts_(std::move(parts)),
        writer_(writer),
        input_(input),
        scratch_folder_(std::move(scratch_folder)),
        run_flag_(run_flag),
        result_(result) {}

  // Writes the parts one after the other on this thread.
  [[nodiscard]] bool WriteInOrder() {
    for (size_t index = 0; index < parts_.size(); ++index) {
      if (StopsHere()) {
        return false;
      }
      Slot slot;
      if (std::optional<CopyPlan> copy = input_.PlanFor(parts_[index].name, parts_[index].path)) {
        slot.route = Route::Copied;
        slot.copy = *copy;
      }
      if (!Write(index, slot)) {
        return false;
      }
    }
    return true;
  }

  // Makes parts ready on `threads` workers, the largest first and the rest a few ahead of the
  // one being written, and writes them in order on this thread.
  [[nodiscard]] bool WriteInParallel(unsigned threads);

 private:
  // The order in which the workers take the parts: those deflated into scratch files, largest
  // first, so that no core is left with a large one at the end; then the others in order.
  std::vector<size_t> WorkOrder(uint64_t held_limit, std::vector<bool>& ahead) const {
    std::vector<size_t> large, order;
    ahead.assign(parts_.size(), false);
    for (size_t index = 0; index < parts_.size(); ++index) {
      const Part& part = parts_[index];
      if (part.size > held_limit && !HasArchiveSuffix(part.name) &&
          !input_.MayCopy(part.name, part.size)) {
        large.push_back(index);
        ahead[index] = true;
      } else {
        order.push_back(index);
      }
    }
    std::stable_sort(large.begin(), large.end(),
                     [&](size_t a, size_t b) { return parts_[a].size > parts_[b].size; });
    large.insert(large.end(), order.begin(), order.end());
    return large;
  }

  // Whether the package is to be abandoned before its next part; said in the result.
  bool StopsHere() {
    if (run_flag_ != nullptr && StopsFileInHand(*run_flag_)) {
      result_.stopped = true;
    }
    return result_.stopped;
  }

  // What a worker makes of part `index`.
  Slot Prepare(size_t index, uint64_t held_limit) const {
    const Part& part = parts_[index];
    Slot slot;
    if (std::optional<CopyPlan> copy = input_.PlanFor(part.name, part.path)) {
      slot.route = Route::Copied;
      slot.copy = *copy;
      return slot;
    }
    if (part.size <= held_limit) {
      slot.route = Route::Held;
      slot.prepared = PrepareEntry(part.name, part.path, writer_.Limits());
      return slot;
    }
    if (HasArchiveSuffix(part.name)) {
      return slot;  // stored: nothing to deflate, the writing thread copies its file
    }
    int error = 0;
    UniqueFd scratch = CreateScratchFile(scratch_folder_, error);
    if (!scratch.Valid()) {
      return slot;
    }
    slot.prepared = PrepareEntryInFile(part.name, part.path, std::move(scratch), writer_.Limits());
    // A scratch file that could not take the data leaves the part to the writing thread.
    slot.route = slot.prepared.result == ZipErrWrite ? Route::FromFile : Route::Scratch;
    return slot;
  }

  // Writes part `index` by its route.
  [[nodiscard]] bool Write(size_t index, Slot& slot) {
    const Part& part = parts_[index];
    ZipResult added = ZipOk;
    switch (slot.route) {
      case Route::Copied:
        added = writer_.AddCopied(part.name, part.path, slot.copy.held, slot.copy.framing);
        if (added == ZipOk) {
          ++result_.copied;
        } else if (added == ZipErrHeld) {
          added = writer_.AddFile(part.name, part.path);  // its file changed after all
        }
        break;
      case Route::Held:
      case Route::Scratch:
        added = writer_.AddPrepared(slot.prepared);
        break;
      case Route::FromFile:
        added = writer_.AddFile(part.name, part.path);
        break;
    }
    if (!Record(added, part.name, writer_.LastError(), result_)) {
      if (StopsHere()) {
        result_.error = 0;  // given up within the part: stopped, not failed
      }
      return false;
    }
    return true;
  }

  std::vector<Part> parts_;
  ZipWriter& writer_;
  const VerifiedInput& input_;
  std::string scratch_folder_;
  const RunFlag* run_flag_;
  PackResult& result_;
};

bool PackRun::WriteInParallel(unsigned threads) {
  const size_t window = threads * kPartsPerWorker;
  const uint64_t held_limit =
      std::clamp<uint64_t>(kMemoryForParts / window, kSmallestHeldPart, kLargestHeldPart);
  std::vector<bool> ahead;  // parts taken out of order, ahead of the window
  const std::vector<size_t> order = WorkOrder(held_limit, ahead);
  std::vector<Slot> slots(parts_.size());
  std::mutex mutex;
  std::condition_variable changed;
  size_t next_task = 0, next_to_write = 0;
  bool stop = false;
  // What a worker threw: the first is carried to the caller once every worker has ended.
  std::exception_ptr failure;

  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] {
        return stop || next_task >= order.size() || ahead[order[next_task]] ||
               order[next_task] < next_to_write + window;
      });
      if (stop || next_task >= order.size())
        return;
      const size_t index = order[next_task++];
      lock.unlock();
      Slot slot;
      try {
        // A stop leaves the parts not begun as they are: nothing is deflated for them.
        if (run_flag_ == nullptr || !StopsFileInHand(*run_flag_)) {
          slot = Prepare(index, held_limit);
        }
      } catch (const std::exception&) {
        // Carried to the caller, whose save of the file says it (what is thrown here is a
        // standard exception: memory, or the file system).
        lock.lock();
        failure = failure ? failure : std::current_exception();
        stop = true;
        changed.notify_all();
        return;
      }
      lock.lock();
      slot.ready = true;
      slots[index] = std::move(slot);
      changed.notify_all();
    }
  };
  std::vector<std::jthread> workers;
  // However the writing ends (a failed part, a stop, an exception), the workers are told to
  // end before they are joined.
  struct StopWorkers {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~StopWorkers() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      changed.notify_all();
    }
  };
  for (unsigned i = 0; i < threads; ++i)
    workers.emplace_back(work);
  bool ok = true;
  {
    const StopWorkers stop_workers{mutex, changed, stop};
    for (size_t index = 0; index < parts_.size() && ok; ++index) {
      if (StopsHere()) {
        ok = false;
        break;
      }
      Slot slot;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slots[index].ready || failure; });
        if (failure) {
          break;
        }
        slot = std::move(slots[index]);
        slots[index] = Slot();
        next_to_write = index + 1;
      }
      changed.notify_all();
      ok = Write(index, slot);
    }
  }
  workers.clear();  // joins them
  if (failure) {
    std::rethrow_exception(failure);
  }
  return ok;
}

}  // namespace

FolderPacker::FolderPacker(unsigned threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

PackResult FolderPacker::PackFolder(const std::string& folder, const std::string& archivePath,
                                    const PackOptions& options) {
  PackResult result;
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') {
    root.pop_back();  // a trailing separator must not cut a character off every name
  }
  if (!IsFolder(root)) {
    return result;
  }
  std::error_code error;
  // The package takes its name only once it is complete, so a failure never destroys an
  // earlier file and a killed process leaves nothing behind.
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(archivePath, error);
  if (!file) {
    result.error = error.value();
    return result;
  }
  ZipLimits limits;
  if (const RunFlag* run_flag = options.run_flag) {
    limits.abandoned = [run_flag] { return StopsFileInHand(*run_flag); };
  }
  std::unique_ptr<ZipWriter> writer = ZipWriter::Attach(UniqueFd(::dup(file->Fd())), limits);
  if (!writer) {
    result.error = errno;
    return result;
  }
  const VerifiedInput input(options.verified);
  result.input = input.Check();
  result.input_error = input.Error();
  std::vector<Part> parts;
  ListParts(root, "", parts);
  const size_t count = parts.size();
  PackRun run(std::move(parts), *writer, input, ScratchFolder(options, root), options.run_flag,
              result);
  const bool written =
      threads_ > 1 && count > 1 ? run.WriteInParallel(threads_) : run.WriteInOrder();
  if (!written) {
    return result;
  }
  if (writer->Close() != ZipOk) {
    result.error = writer->LastError();
    return result;
  }
  result.written = file->Commit(error);
  result.error = error.value();
  return result;
}

}  // namespace zizo
