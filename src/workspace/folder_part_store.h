// The work folder as the store of deep salvage: each part's folders made and its bytes streamed
// into an unnamed file there, the name taken only when the part is kept, so that a part that
// comes to nothing leaves nothing behind.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/space_reserve.h"
#include "salvage/part_sink.h"

namespace zizo {

class FolderPartStore final : public PartStore {
 public:
  explicit FolderPartStore(std::string workFolder) : work_folder_(std::move(workFolder)) {}
  std::unique_ptr<PartSink> Open(const std::string& entryName) override;
  int Remove(const std::string& entryName) override;

 private:
  std::string work_folder_;
};

// One part below a work folder.
class FolderPartSink final : public PartSink {
 public:
  FolderPartSink(std::string workFolder, std::string entryName);
  ~FolderPartSink() override;
  FolderPartSink(const FolderPartSink&) = delete;
  FolderPartSink& operator=(const FolderPartSink&) = delete;

  bool Write(const unsigned char* data, size_t size) override;
  std::optional<std::string> Bytes(size_t limit) const override;
  bool Commit(const std::optional<std::string>& replacement) override;
  void Discard() override;
  // errno of each folder of the name that could not be made, then of the part itself.
  const std::vector<int>& Errors() const override { return errors_; }

 private:
  bool Open();

  std::string work_folder_;
  std::string entry_name_;
  std::string path_;
  bool opened_ = false;
  uint64_t written_ = 0;
  std::unique_ptr<AtomicFile> file_;
  std::optional<SpaceMeteredWriter> writer_;  // writes to file_
  std::vector<int> errors_;
};

}  // namespace zizo
