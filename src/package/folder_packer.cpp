// Turns a folder tree into one ZIP package.
#include "package/folder_packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "package/zip_writer.h"
#include "platform/atomic_file.h"
#include "platform/folder_listing.h"

namespace zizo {

namespace {

// Parts in flight per worker, and the memory they may hold all together: a part larger than
// its share is not held but written from its file by the writing thread.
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

}  // namespace

FolderPacker::FolderPacker(unsigned threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

void FolderPacker::ListParts(const std::string& folder, const std::string& prefix,
                             std::vector<Part>& parts) {
  for (const FolderItem& item : ListFolder(folder)) {
    const std::string path = folder + "/" + item.name;
    if (item.kind == ItemKind::Folder) {
      ListParts(path, prefix + item.name + "/", parts);
    } else if (item.kind == ItemKind::File) {
      parts.push_back({prefix + item.name, path});
    }
    // A work folder holds only files and folders; anything else is not followed.
  }
}

bool FolderPacker::WriteInOrder(const std::vector<Part>& parts, ZipWriter& writer,
                                PackResult& result) {
  for (const Part& part : parts) {
    const ZipResult added = writer.AddFile(part.name, part.path);
    if (!Record(added, part.name, writer.LastError(), result)) {
      return false;
    }
  }
  return true;
}

bool FolderPacker::WriteInParallel(const std::vector<Part>& parts, ZipWriter& writer,
                                   PackResult& result) {
  const size_t window = threads_ * kPartsPerWorker;
  const uint64_t held_limit =
      std::clamp<uint64_t>(kMemoryForParts / window, kSmallestHeldPart, kLargestHeldPart);
  struct Slot {
    bool ready = false;
    bool from_file = false;  // too large to hold: the writing thread writes it from its file
    PreparedEntry prepared;
  };
  std::vector<Slot> slots(parts.size());
  std::mutex mutex;
  std::condition_variable changed;
  size_t next_to_prepare = 0, next_to_write = 0;
  bool stop = false;

  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] {
        return stop || next_to_prepare >= parts.size() || next_to_prepare < next_to_write + window;
      });
      if (stop || next_to_prepare >= parts.size())
        return;
      const size_t index = next_to_prepare++;
      lock.unlock();
      Slot slot;
      if (FileSize(parts[index].path) > held_limit) {
        slot.from_file = true;
      } else {
        slot.prepared = PrepareEntry(parts[index].name, parts[index].path, writer.Limits());
      }
      lock.lock();
      slot.ready = true;
      slots[index] = std::move(slot);
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads_; ++i)
    workers.emplace_back(work);

  bool ok = true;
  for (size_t index = 0; index < parts.size() && ok; ++index) {
    Slot slot;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slots[index].ready; });
      slot = std::move(slots[index]);
      slots[index] = Slot();
      next_to_write = index + 1;
    }
    changed.notify_all();
    const ZipResult added = slot.from_file ? writer.AddFile(parts[index].name, parts[index].path)
                                           : writer.AddPrepared(slot.prepared);
    ok = Record(added, parts[index].name, writer.LastError(), result);
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  for (std::thread& worker : workers)
    worker.join();
  return ok;
}

PackResult FolderPacker::PackFolder(const std::string& folder, const std::string& archivePath) {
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
  std::unique_ptr<ZipWriter> writer = ZipWriter::Attach(UniqueFd(::dup(file->Fd())));
  if (!writer) {
    result.error = errno;
    return result;
  }
  std::vector<Part> parts;
  ListParts(root, "", parts);
  const bool written = threads_ > 1 && parts.size() > 1 ? WriteInParallel(parts, *writer, result)
                                                        : WriteInOrder(parts, *writer, result);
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
