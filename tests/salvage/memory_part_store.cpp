// A part store in memory.
#include "salvage/memory_part_store.h"

namespace zizo::testing {

namespace {

// Gathers a part's bytes in memory and puts them into the store only at Commit. Write never fails,
// and Errors stays empty.
class MemorySink final : public PartSink {
 public:
  MemorySink(MemoryPartStore& store, std::string name) : store_(store), name_(std::move(name)) {}
  bool Write(const unsigned char* data, size_t size) override {
    bytes_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::optional<std::string> Bytes(size_t limit) const override {
    // More gathered than `limit` gives nothing: 10 bytes against a limit of 9 return no bytes.
    if (bytes_.size() > limit)
      return std::nullopt;
    return bytes_;
  }
  bool Commit(const std::optional<std::string>& replacement) override {
    // `replaced` counts a commit under a name the store already holds. The replacement, when
    // given, is kept instead of the gathered bytes.
    store_.replaced += store_.parts.count(name_) != 0 ? 1 : 0;
    store_.parts[name_] = replacement ? *replacement : bytes_;
    return true;
  }
  // Clears only the buffer; what the store already holds is left as it is.
  void Discard() override { bytes_.clear(); }
  const std::vector<int>& Errors() const override { return errors_; }

 private:
  MemoryPartStore& store_;
  std::string name_;
  std::string bytes_;
  std::vector<int> errors_;
};

}  // namespace

std::unique_ptr<PartSink> MemoryPartStore::Open(const std::string& entryName) {
  // Each sink refers to this store, so the store must outlive every sink it opened.
  return std::make_unique<MemorySink>(*this, entryName);
}

}  // namespace zizo::testing
