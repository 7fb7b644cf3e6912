// The input of a save and how verified parts are copied from it.
#include "package/verified_input.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <vector>

#include "platform/file_io.h"
#include "zip/entry_data.h"
#include "zip/scan_source.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// Stored data smaller than this is deflated as the writer always does: it costs little.
constexpr uint64_t kSmallestFramed = 64 * 1024;
// Stored data is framed as it is, not deflated, when samples of it this long, at its start,
// middle and end, take more than this many bits per byte: what deflate would make of it saves
// next to nothing, at a cost of a second a few tens of megabytes.
constexpr size_t kSample = 4 * 1024;
constexpr double kIncompressible = 7.9;

// The CRC-32 of the `size` bytes of the file at `path`; nothing when it cannot give them all.
std::optional<uint32_t> FileCrc32(const std::string& path, uint64_t size) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.Valid()) {
    return std::nullopt;
  }
  const RunFlag running{1};  // a save's check reads on to the end
  ScanSource source(fd.Get(), size);
  return DataCrc32(source, 0, size, running);
}

// Bits per byte of the bytes counted in `counts`, by how often each value occurs: near 8 for
// data compressed already, far less for text or an uncompressed picture.
double BitsPerByte(const std::array<uint64_t, 256>& counts, uint64_t total) {
  double bits = 0;
  for (const uint64_t count : counts) {
    if (count != 0) {
      const double share = static_cast<double>(count) / static_cast<double>(total);
      bits -= share * std::log2(share);
    }
  }
  return bits;
}

}  // namespace

VerifiedInput::VerifiedInput(const VerifiedStreams* verified) : verified_(verified) {
  if (!verified_ || verified_->parts.empty()) {
    verified_ = nullptr;
    return;
  }
  fd_ = UniqueFd(::open(verified_->input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd_.Valid()) {
    check_ = InputCheck::Unreadable;
    error_ = errno;
    return;
  }
  const std::optional<FileStamp> stamp = StampOf(fd_.Get());
  if (!stamp) {
    check_ = InputCheck::Unreadable;
    error_ = errno;
    fd_.Reset();
    return;
  }
  check_ = *stamp == verified_->input_stamp ? InputCheck::Same : InputCheck::Changed;
  if (check_ != InputCheck::Same) {
    fd_.Reset();
  }
}

const VerifiedStream* VerifiedInput::Find(const std::string& name) const {
  if (check_ != InputCheck::Same) {
    return nullptr;
  }
  auto found = verified_->parts.find(name);
  return found == verified_->parts.end() ? nullptr : &found->second;
}

bool VerifiedInput::MayCopy(const std::string& name, uint64_t size) const {
  const VerifiedStream* stream = Find(name);
  return stream && stream->size == size;
}

bool VerifiedInput::StillHolds(const std::string& path, const VerifiedStream& stream) {
  const std::optional<FileStamp> stamp = StampOf(path);
  if (!stamp || stamp->size != stream.size) {
    return false;
  }
  if (*stamp == stream.file) {
    return true;
  }
  // Written again, or touched: it holds the part still when its bytes give the same CRC-32.
  const std::optional<uint32_t> crc = FileCrc32(path, stream.size);
  return crc && *crc == stream.crc32;
}

bool VerifiedInput::Incompressible(const VerifiedStream& stream) const {
  std::array<uint64_t, 256> counts{};
  std::vector<unsigned char> sample(
      static_cast<size_t>(std::min<uint64_t>(kSample, stream.length)));
  uint64_t total = 0;
  const uint64_t last = stream.length - sample.size();
  for (const uint64_t at : {uint64_t{0}, last / 2, last}) {
    if (ReadFullyAt(fd_.Get(), sample.data(), sample.size(), stream.offset + at) !=
        static_cast<ssize_t>(sample.size())) {
      return false;
    }
    for (const unsigned char byte : sample) {
      ++counts[byte];
    }
    total += sample.size();
  }
  return BitsPerByte(counts, total) > kIncompressible;
}

std::optional<CopyPlan> VerifiedInput::PlanFor(const std::string& name,
                                               const std::string& path) const {
  const VerifiedStream* stream = Find(name);
  if (!stream || !StillHolds(path, *stream)) {
    return std::nullopt;
  }
  CopyPlan plan{HeldData(fd_.Get(), *stream), Framing::AsHeld};
  const bool writer_stores = HasArchiveSuffix(name);
  if (stream->method == zip::kMethodDeflated) {
    return writer_stores ? std::nullopt : std::optional<CopyPlan>(plan);
  }
  if (stream->method != zip::kMethodStored || stream->length != stream->size) {
    return std::nullopt;
  }
  if (writer_stores) {
    return plan;
  }
  // Data stored in the input because it does not compress (a picture, say) is framed as
  // deflate's stored blocks: what deflating it again would give, less the time it takes.
  if (stream->size < kSmallestFramed || !Incompressible(*stream)) {
    return std::nullopt;
  }
  plan.framing = Framing::StoredBlocks;
  return plan;
}

}  // namespace zizo
