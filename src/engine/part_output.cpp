// One part written into a work folder by deep salvage.
#include "engine/part_output.h"

#include <unistd.h>

#include <cerrno>

#include "engine/workspace.h"
#include "engine/xml_recovery.h"
#include "platform/file_io.h"

namespace zizo {

namespace {

// An XML part larger than this is not held for recovery; it is kept or lost as a whole.
constexpr size_t kLargestHeldXml = 256u << 20;

}  // namespace

PartOutput::PartOutput(const std::string& workFolder, const std::string& entryName)
    : work_folder_(workFolder), entry_name_(entryName), is_xml_(IsXmlPartName(entryName)) {}

// The folders and the temporary file are made at the first byte, so an entry that comes to
// nothing leaves nothing behind.
bool PartOutput::Open() {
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

PartOutput::~PartOutput() {
  Discard();
}

DataSink PartOutput::Sink() {
  return [this](const unsigned char* data, size_t size) { return Write(data, size); };
}

bool PartOutput::Write(const unsigned char* data, size_t size) {
  written_ += size;
  if (work_folder_.empty()) {
    if (is_xml_ && written_ <= kLargestHeldXml) {
      held_.append(reinterpret_cast<const char*>(data), size);
    }
    return true;
  }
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

std::optional<std::string> PartOutput::XmlBytes() const {
  if (!is_xml_ || written_ > kLargestHeldXml) {
    return std::nullopt;
  }
  if (work_folder_.empty()) {
    return held_;
  }
  std::string bytes(static_cast<size_t>(written_), '\0');
  if (written_ > 0 && (!file_ || ReadFullyAt(file_->Fd(), bytes.data(), bytes.size(), 0) !=
                                     static_cast<ssize_t>(bytes.size()))) {
    return std::nullopt;
  }
  return bytes;
}

bool PartOutput::Commit(const std::optional<std::string>& replacement) {
  if (work_folder_.empty()) {
    return true;
  }
  if (!Open()) {
    return false;
  }
  if (replacement) {
    if (::ftruncate(file_->Fd(), 0) != 0 || ::lseek(file_->Fd(), 0, SEEK_SET) != 0 ||
        !WriteFully(file_->Fd(), replacement->data(), replacement->size())) {
      errors_.push_back(errno);
      Discard();
      return false;
    }
  }
  writer_.reset();
  std::error_code error;
  const bool committed = file_->Commit(error);
  if (!committed) {
    errors_.push_back(error.value());
  }
  file_.reset();
  return committed;
}

void PartOutput::Discard() {
  writer_.reset();
  file_.reset();  // bytes that were never named are gone with it
}

}  // namespace zizo
