// The work folder as the store of deep salvage.
#include "workspace/folder_part_store.h"

#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace zizo {

// Nothing is made on disk here; the sink makes the entry's folders and its temporary file at its
// first write or commit.
std::unique_ptr<PartSink> FolderPartStore::Open(const std::string& entryName) {
  return std::make_unique<FolderPartSink>(work_folder_, entryName);
}

int FolderPartStore::Remove(const std::string& entryName) {
  // Finding the path goes through PrepareEntryPath, which also makes any missing folders of the
  // name. A name that leaves no file name, or a file that is already gone, counts as removed and
  // gives 0.
  const EntryPath entry = PrepareEntryPath(work_folder_, entryName);
  if (entry.path.empty() || ::unlink(entry.path.c_str()) == 0 || errno == ENOENT) {
    return 0;
  }
  return errno;
}

FolderPartSink::FolderPartSink(std::string workFolder, std::string entryName)
    : work_folder_(std::move(workFolder)), entry_name_(std::move(entryName)) {}

FolderPartSink::~FolderPartSink() {
  Discard();
}

// The folders and the temporary file are made at the first byte, so an entry that comes to
// nothing leaves nothing behind.
bool FolderPartSink::Open() {
  // The setup runs once. Later calls only report whether it worked, so a failed open is not
  // retried and its errors are not noted twice.
  if (opened_) {
    return file_ != nullptr;
  }
  opened_ = true;
  EntryPath entry = PrepareEntryPath(work_folder_, entry_name_);
  errors_ = entry.folder_errors;
  path_ = entry.path;
  if (path_.empty()) {
    return false;
  }
  std::error_code error;
  file_ = AtomicFile::Create(path_, error);
  if (!file_) {
    errors_.push_back(error.value());
    return false;
  }
  writer_.emplace(file_->Fd());
  return true;
}

bool FolderPartSink::Write(const unsigned char* data, size_t size) {
  // Every byte offered is counted, even when the write then fails. Bytes relies on this: a file
  // that holds fewer bytes than were counted reads back short, and Bytes gives nothing.
  written_ += size;
  if (!Open()) {
    return false;
  }
  int error = 0;
  if (!writer_->Write(data, size, error)) {
    errors_.push_back(error);
    return false;
  }
  return true;
}

std::optional<std::string> FolderPartSink::Bytes(size_t limit) const {
  // With a limit of 4096, 5000 counted bytes give nothing. Zero counted bytes give an empty string
  // without reading any file.
  if (written_ > limit) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(written_), '\0');
  if (written_ > 0 && (!file_ || ReadFullyAt(file_->Fd(), bytes.data(), bytes.size(), 0) !=
                                     static_cast<ssize_t>(bytes.size()))) {
    return std::nullopt;
  }
  return bytes;
}

bool FolderPartSink::Commit(const std::optional<std::string>& replacement) {
  if (!Open()) {
    return false;
  }
  if (replacement) {
    // The replacement takes the place of everything streamed. Truncating and seeking to 0 first
    // means no tail of the old bytes remains. A failure discards the unnamed file.
    if (::ftruncate(file_->Fd(), 0) != 0 || ::lseek(file_->Fd(), 0, SEEK_SET) != 0 ||
        !WriteFully(file_->Fd(), replacement->data(), replacement->size())) {
      errors_.push_back(errno);
      Discard();
      return false;
    }
  }
  // The writer writes to file_, so it is released before file_ commits.
  writer_.reset();
  std::error_code error;
  const bool committed = file_->Commit(error);
  if (!committed) {
    errors_.push_back(error.value());
  }
  // file_ is released whether or not the commit worked. Because opened_ stays true, any later Open
  // or Commit returns false.
  file_.reset();
  return committed;
}

void FolderPartSink::Discard() {
  writer_.reset();
  file_.reset();  // bytes that were never named are gone with it
}

}  // namespace zizo
