// Where deep salvage puts the parts it reads: each part's bytes streamed into a sink as they
// are inflated or copied, read back when a damaged XML part must be made whole, and kept under
// the part's name only once the part has been checked. The work folder is one store; the bytes
// held in memory (a scan that writes nothing, a test) are another.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zizo {

class PartSink {
 public:
  virtual ~PartSink() = default;

  // Takes the next chunk of the part's bytes; false when it could not be written (Errors()
  // says why), which ends the reading of the part.
  virtual bool Write(const unsigned char* data, size_t size) = 0;

  // The bytes so far, when they are held or can be read back and are no larger than
  // `limit`; nothing otherwise.
  virtual std::optional<std::string> Bytes(size_t limit) const = 0;

  // Keeps the part under its name: the bytes written, or `replacement` in their place. False
  // when it could not be kept (Errors() says why, or the name leaves no file name).
  [[nodiscard]] virtual bool Commit(const std::optional<std::string>& replacement) = 0;

  // Forgets the bytes.
  virtual void Discard() = 0;

  // errno of each failure while the part was written, in order.
  virtual const std::vector<int>& Errors() const = 0;
};

class PartStore {
 public:
  virtual ~PartStore() = default;

  // A sink for the part `entryName` (backslash-separated, as the entry table holds names).
  virtual std::unique_ptr<PartSink> Open(const std::string& entryName) = 0;

  // Forgets a part kept earlier (it turned out to be another package's). 0, or the errno of
  // what failed.
  [[nodiscard]] virtual int Remove(const std::string& entryName) = 0;
};

// Keeps nothing: every byte is accepted, and only an XML part's bytes are held (so that a
// damaged one can still be judged), up to a limit. Deep salvage without a work folder.
class DiscardingPartStore final : public PartStore {
 public:
  std::unique_ptr<PartSink> Open(const std::string& entryName) override;
  int Remove(const std::string&) override { return 0; }
};

}  // namespace zizo
