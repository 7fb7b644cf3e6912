// The part store that keeps nothing.
#include "salvage/part_sink.h"

#include "salvage/salvage_findings.h"
#include "xml/xml_recovery.h"

namespace zizo {

namespace {

// An XML part larger than this is not held: damaged XML that large is not made whole.
constexpr size_t kLargestHeldPart = kLargestRecoveredXml;

class DiscardingSink final : public PartSink {
 public:
  explicit DiscardingSink(bool hold) : hold_(hold) {}

  bool Write(const unsigned char* data, size_t size) override {
    written_ += size;
    if (hold_ && written_ <= kLargestHeldPart) {
      held_.append(reinterpret_cast<const char*>(data), size);
    }
    return true;
  }
  std::optional<std::string> Bytes(size_t limit) const override {
    if (!hold_ || written_ > kLargestHeldPart || written_ > limit) {
      return std::nullopt;
    }
    return held_;
  }
  bool Commit(const std::optional<std::string>&) override { return true; }
  void Discard() override { held_.clear(); }
  const std::vector<int>& Errors() const override { return errors_; }

 private:
  bool hold_;
  uint64_t written_ = 0;
  std::string held_;
  std::vector<int> errors_;
};

}  // namespace

std::unique_ptr<PartSink> DiscardingPartStore::Open(const std::string& entryName) {
  return std::make_unique<DiscardingSink>(IsXmlPartName(entryName));
}

}  // namespace zizo
