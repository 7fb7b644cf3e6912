// Putting back zero bytes a text editor turned into spaces.
#include "salvage/nul_space_undo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/space_reserve.h"
#include "platform/temp_files.h"
#include "zip/crc32.h"
#include "zip/entry_data.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

constexpr unsigned char kSpace = 0x20;
constexpr uint64_t kSmallestTellingFile = 1024;
// A file with more records than this is no deck a text editor opened.
constexpr size_t kMostRecords = 200000;
// Compressed data whose spaces may each have been a zero byte is tried with each choice of them
// up to this many spaces; more, and the choices are too many to try (and for the CRC-32 to tell).
constexpr int kMostSpacesTried = 8;
// What trying the choices may inflate in all, for one file.
constexpr uint64_t kInflateBudget = 256u << 20;
constexpr uint64_t kLargestTriedPart = 16u << 20;

// Every value a little-endian field of `size` bytes can have held when each of its spaces may
// have been a zero byte.
std::vector<uint64_t> FieldValues(const unsigned char* field, size_t size) {
  std::vector<uint64_t> values = {0};
  for (size_t i = size; i-- > 0;) {
    std::vector<uint64_t> next;
    for (const uint64_t value : values) {
      next.push_back((value << 8) | field[i]);
      if (field[i] == kSpace) {
        next.push_back(value << 8);
      }
    }
    values = std::move(next);
  }
  return values;
}

bool Holds(const std::vector<uint64_t>& values, uint64_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The bytes to write over the file as it is, by offset.
class Patches {
 public:
  void Set(uint64_t offset, unsigned char byte) { bytes_[offset] = byte; }
  // `size` is 8 at most.
  void SetLe(uint64_t offset, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      Set(offset + i, static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
    }
  }
  // Zero where a field's byte can only have held zero.
  void ZeroIfSpace(uint64_t offset, const unsigned char* fixed, size_t at) {
    if (fixed[at] == kSpace) {
      Set(offset + at, 0);
    }
  }
  // Applies the patches that fall inside `size` bytes at `offset` of `chunk`.
  void Apply(uint64_t offset, unsigned char* chunk, size_t size) const {
    for (auto it = bytes_.lower_bound(offset); it != bytes_.end() && it->first < offset + size;
         ++it) {
      chunk[it->first - offset] = it->second;
    }
  }

 private:
  std::map<uint64_t, unsigned char> bytes_;
};

// A local header as it was, once set right.
struct HeaderAsItWas {
  std::string name;  // raw bytes
  bool proven = false;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
};

class NulSpaceUndoer {
 public:
  NulSpaceUndoer(ScanSource& source, RunCheck run_flag) : source_(source), run_flag_(run_flag) {}

  bool FindRecords() {
    const unsigned every = ScanSource::kLocalHeaders | ScanSource::kCentralHeaders |
                           ScanSource::kEndRecords | ScanSource::kDataDescriptors;
    for (uint64_t at = 0; records_.size() < kMostRecords;) {
      std::optional<ScanSource::Hit> hit = source_.FindRecord(at, every, run_flag_);
      if (!hit) {
        break;
      }
      records_.push_back(*hit);
      at = hit->offset + 1;
    }
    return !run_flag_.Stopped();
  }

  // Sets right every local header of the package, in file order; the records inside a part's
  // data (a package embedded whole) are that part's bytes, and are not read.
  void SetRightLocalHeaders(NulSpaceUndo& undo) {
    uint64_t inside_until = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
      const ScanSource::Hit& hit = records_[i];
      if (hit.offset < inside_until) {
        continue;
      }
      top_level_.push_back(i);
      if (hit.signature != zip::kLocalHeaderSignature) {
        continue;
      }
      const LocalOutcome outcome = SetRightLocalHeader(hit.offset);
      ++(outcome.proven ? undo.partsSetRight : undo.partsNotSetRight);
      inside_until = outcome.dataEnd.value_or(0);
      if (run_flag_.Stopped()) {
        return;
      }
    }
  }

  void SetRightDirectory() {
    uint64_t first_central = 0;
    uint64_t count = 0;  // central records since the last end record
    for (const size_t i : top_level_) {
      if (records_[i].signature == zip::kCentralHeaderSignature) {
        first_central = count == 0 ? records_[i].offset : first_central;
        ++count;
        SetRightCentralRecord(i);
      } else if (records_[i].signature == zip::kEndRecordSignature && count > 0) {
        SetRightEndRecord(records_[i].offset, first_central, count);
        count = 0;
      }
    }
  }

  const Patches& patches() const { return patches_; }

 private:
  // The first record after `offset`, or the end of the file.
  uint64_t NextRecord(uint64_t offset, uint32_t* signature = nullptr) const {
    auto next = std::upper_bound(
        records_.begin(), records_.end(), offset,
        [](uint64_t value, const ScanSource::Hit& hit) { return value < hit.offset; });
    if (next == records_.end()) {
      return source_.Length();
    }
    if (signature != nullptr) {
      *signature = next->signature;
    }
    return next->offset;
  }

  bool Read(uint64_t offset, void* out, size_t size) {
    return source_.ReadAt(offset, out, size) == static_cast<ssize_t>(size);
  }

  // The fields of a local header that hold zero in every deck: the high bytes of the version,
  // the flags, the method, the name and extra lengths.
  void ZeroLocalFixedFields(uint64_t offset, unsigned char* fixed) {
    for (const size_t at :
         {size_t{5}, size_t{6}, size_t{7}, size_t{8}, size_t{9}, size_t{27}, size_t{29}}) {
      patches_.ZeroIfSpace(offset, fixed, at);
      if (fixed[at] == kSpace) {
        fixed[at] = 0;
      }
    }
  }

  // Whether `data` (the part's bytes as stored) gives a part of one of `crcs` and `sizes`, as
  // stored or inflated; the CRC-32 and size it gives in `header`.
  bool Proves(const std::string& data, uint16_t method, const std::vector<uint64_t>& crcs,
              const std::vector<uint64_t>& sizes, HeaderAsItWas& header) {
    uint32_t crc = 0;
    uint64_t size = 0;
    if (method == zip::kMethodStored) {
      crc = Crc32Of(data);
      size = data.size();
    } else {
      const uint64_t largest = *std::max_element(sizes.begin(), sizes.end());
      inflated_ += data.size();
      const DataRead read =
          InflateBytes(data, largest, [](const unsigned char*, size_t) { return true; });
      if (read.ending != DataRead::Ending::StreamEnd || read.consumed != data.size()) {
        return false;
      }
      inflated_ += read.produced;
      crc = read.crc32;
      size = read.produced;
    }
    if (!Holds(crcs, crc) || !Holds(sizes, size)) {
      return false;
    }
    header.crc = crc;
    header.uncompressed = size;
    return true;
  }

  static uint32_t Crc32Of(const std::string& data) { return Crc32(0, data.data(), data.size()); }

  // Tries `data` as it is, then with each choice of its spaces made zero bytes, while there are
  // few enough; the positions made zero in `zeroed`.
  bool ProveData(std::string& data, uint16_t method, const std::vector<uint64_t>& crcs,
                 const std::vector<uint64_t>& sizes, HeaderAsItWas& header,
                 std::vector<size_t>& zeroed) {
    if (Proves(data, method, crcs, sizes, header)) {
      return true;
    }
    std::vector<size_t> spaces;
    for (size_t i = 0; i < data.size() && spaces.size() <= kMostSpacesTried; ++i) {
      if (static_cast<unsigned char>(data[i]) == kSpace) {
        spaces.push_back(i);
      }
    }
    if (spaces.empty() || spaces.size() > kMostSpacesTried) {
      return false;
    }
    for (uint32_t choice = 1; choice < (1u << spaces.size()); ++choice) {
      if (inflated_ > kInflateBudget || run_flag_.Stopped()) {
        return false;
      }
      for (size_t bit = 0; bit < spaces.size(); ++bit) {
        data[spaces[bit]] = (choice >> bit) & 1 ? '\0' : static_cast<char>(kSpace);
      }
      if (Proves(data, method, crcs, sizes, header)) {
        for (size_t bit = 0; bit < spaces.size(); ++bit) {
          if ((choice >> bit) & 1) {
            zeroed.push_back(spaces[bit]);
          }
        }
        return true;
      }
    }
    return false;
  }

  bool IsRecordStart(uint64_t offset) const {
    auto at = std::lower_bound(
        records_.begin(), records_.end(), offset,
        [](const ScanSource::Hit& hit, uint64_t value) { return hit.offset < value; });
    return (at != records_.end() && at->offset == offset) || offset == source_.Length();
  }

  // The lengths the data at `data_offset` can have: those of `compressed` after which a record
  // begins (or the file ends). A stored part can hold a whole package of its own, so the next
  // record after its header need not be the one after its data.
  std::vector<uint64_t> LengthsEndingOnRecords(uint64_t data_offset,
                                               std::vector<uint64_t> compressed) const {
    std::sort(compressed.begin(), compressed.end());
    std::vector<uint64_t> lengths;
    for (const uint64_t length : compressed) {
      if (length <= source_.Length() - std::min(source_.Length(), data_offset) &&
          IsRecordStart(data_offset + length)) {
        lengths.push_back(length);
      }
    }
    return lengths;
  }

  struct LocalOutcome {
    bool proven = false;
    std::optional<uint64_t> dataEnd;  // where its data ends, when that is known
  };

  // Sets right the local header at `offset` and, where its CRC-32 proves them, the fields it
  // could not tell and the zero bytes of its data.
  LocalOutcome SetRightLocalHeader(uint64_t offset) {
    unsigned char fixed[zip::local::kFixedSize];
    if (!Read(offset, fixed, sizeof fixed)) {
      return {};
    }
    ZeroLocalFixedFields(offset, fixed);
    HeaderAsItWas header;
    const uint16_t name_length = zip::ReadLe16(fixed + zip::local::kNameLength);
    header.name.resize(name_length);
    if (!Read(offset + sizeof fixed, header.name.data(), header.name.size())) {
      return {};
    }
    const uint16_t method = zip::ReadLe16(fixed + zip::local::kMethod);
    const bool streamed = (zip::ReadLe16(fixed + zip::local::kFlags) & zip::kFlagDataDescriptor);
    const uint64_t after_name = offset + sizeof fixed + name_length;
    uint32_t next_signature = 0;
    const uint64_t next_record = NextRecord(after_name, &next_signature);
    const bool descriptor = streamed && next_signature == zip::kDataDescriptorSignature;
    // A streamed part's CRC-32 and sizes are in its descriptor, with 32-bit sizes here.
    unsigned char stated[12];
    if (!descriptor) {
      std::memcpy(stated, fixed + zip::local::kCrc32, sizeof stated);
    } else if (!Read(next_record + 4, stated, sizeof stated)) {
      locals_[offset] = header;
      return {};
    }
    const std::vector<uint64_t> crcs = FieldValues(stated, 4);
    const std::vector<uint64_t> compressed = FieldValues(stated + 4, 4);
    const std::vector<uint64_t> sizes = FieldValues(stated + 8, 4);
    std::vector<uint16_t> extras = {zip::ReadLe16(fixed + zip::local::kExtraLength)};
    if (fixed[zip::local::kExtraLength] == kSpace) {
      extras.insert(extras.begin(), static_cast<uint16_t>(extras[0] & 0xFF00));  // none first
    }
    const auto lengths_of = [&](uint64_t data_offset) {
      if (!descriptor) {
        return LengthsEndingOnRecords(data_offset, compressed);
      }
      return data_offset <= next_record && Holds(compressed, next_record - data_offset)
                 ? std::vector<uint64_t>{next_record - data_offset}
                 : std::vector<uint64_t>{};
    };
    const bool known_method = method == zip::kMethodStored || method == zip::kMethodDeflated;
    for (const uint16_t extra : extras) {
      const uint64_t data_offset = after_name + extra;
      for (const uint64_t length :
           known_method ? lengths_of(data_offset) : std::vector<uint64_t>{}) {
        if (length > kLargestTriedPart) {
          continue;
        }
        std::string data(static_cast<size_t>(length), '\0');
        std::vector<size_t> zeroed;
        if (!Read(data_offset, data.data(), data.size()) ||
            !ProveData(data, method, crcs, sizes, header, zeroed)) {
          continue;
        }
        header.proven = true;
        header.compressed = length;
        patches_.SetLe(offset + zip::local::kExtraLength, extra, 2);
        const uint64_t fields = descriptor ? next_record + 4 : offset + zip::local::kCrc32;
        patches_.SetLe(fields, header.crc, 4);
        patches_.SetLe(fields + 4, header.compressed, 4);
        patches_.SetLe(fields + 8, header.uncompressed, 4);
        if (descriptor) {
          // A streamed header's CRC-32 and sizes are zero.
          for (const size_t field :
               {zip::local::kCrc32, zip::local::kCompressedSize, zip::local::kUncompressedSize}) {
            patches_.SetLe(offset + field, 0, 4);
          }
        }
        for (const size_t at : zeroed) {
          patches_.Set(data_offset + at, 0);
        }
        locals_[offset] = header;
        return {true, data_offset + length};
      }
    }
    // Not proven: where one length alone fits, the sizes are still set from it, so that the
    // salvage reads the part from where it lies and says what is wrong with it.
    locals_[offset] = header;
    const uint64_t data_offset = after_name + extras.front();
    const std::vector<uint64_t> lengths = lengths_of(data_offset);
    if (descriptor || lengths.size() != 1) {
      return {};
    }
    header.compressed = lengths.front();
    locals_[offset] = header;
    patches_.SetLe(offset + zip::local::kExtraLength, extras.front(), 2);
    patches_.SetLe(offset + zip::local::kCompressedSize, header.compressed, 4);
    if (method == zip::kMethodStored && Holds(sizes, header.compressed)) {
      patches_.SetLe(offset + zip::local::kUncompressedSize, header.compressed, 4);
    }
    return {false, data_offset + header.compressed};
  }

  // A central record takes what its local header proved; the fields that hold zero in every
  // deck get their zeros back.
  void SetRightCentralRecord(size_t index) {
    const uint64_t offset = records_[index].offset;
    unsigned char fixed[zip::kCentralHeaderSize];
    if (!Read(offset, fixed, sizeof fixed)) {
      return;
    }
    for (const size_t at :
         {size_t{5}, size_t{7}, size_t{8}, size_t{9}, size_t{10}, size_t{11}, size_t{29},
          size_t{31}, size_t{32}, size_t{33}, size_t{34}, size_t{35}, size_t{36}, size_t{37}}) {
      patches_.ZeroIfSpace(offset, fixed, at);
      if (fixed[at] == kSpace) {
        fixed[at] = 0;
      }
    }
    const uint16_t name_length = zip::ReadLe16(fixed + zip::central::kNameLength);
    std::string name(name_length, '\0');
    if (!Read(offset + sizeof fixed, name.data(), name.size())) {
      return;
    }
    // The extra field's length is the one that ends the record where the next one begins.
    const uint64_t next = NextRecord(offset);
    const uint64_t after_name = offset + sizeof fixed + name_length;
    const uint16_t extra = zip::ReadLe16(fixed + zip::central::kExtraLength);
    if (fixed[zip::central::kExtraLength] == kSpace && after_name + extra != next) {
      patches_.Set(offset + zip::central::kExtraLength, 0);
    }
    for (const uint64_t local : FieldValues(fixed + zip::central::kLocalHeaderOffset, 4)) {
      auto header = locals_.find(local);
      if (header == locals_.end() || header->second.name != name) {
        continue;
      }
      patches_.SetLe(offset + zip::central::kLocalHeaderOffset, local, 4);
      if (header->second.proven) {
        patches_.SetLe(offset + zip::central::kCrc32, header->second.crc, 4);
        patches_.SetLe(offset + zip::central::kCompressedSize, header->second.compressed, 4);
        patches_.SetLe(offset + zip::central::kUncompressedSize, header->second.uncompressed, 4);
      }
      return;
    }
  }

  // The end record counts the records found before it and places them.
  void SetRightEndRecord(uint64_t offset, uint64_t first_central, uint64_t count) {
    unsigned char fixed[zip::end_record::kFixedSize];
    if (!Read(offset, fixed, sizeof fixed)) {
      return;
    }
    for (const size_t at : {size_t{4}, size_t{5}, size_t{6}, size_t{7}}) {
      patches_.ZeroIfSpace(offset, fixed, at);
    }
    const std::vector<uint64_t> entries = FieldValues(fixed + zip::end_record::kEntries, 2);
    if (Holds(entries, count)) {
      patches_.SetLe(offset + zip::end_record::kEntriesOnDisk, count, 2);
      patches_.SetLe(offset + zip::end_record::kEntries, count, 2);
    }
    if (Holds(FieldValues(fixed + zip::end_record::kDirectoryOffset, 4), first_central)) {
      patches_.SetLe(offset + zip::end_record::kDirectoryOffset, first_central, 4);
    }
    if (Holds(FieldValues(fixed + zip::end_record::kDirectorySize, 4), offset - first_central)) {
      patches_.SetLe(offset + zip::end_record::kDirectorySize, offset - first_central, 4);
    }
    if (offset + sizeof fixed == source_.Length()) {
      patches_.SetLe(offset + zip::end_record::kCommentLength, 0, 2);
    }
  }

  ScanSource& source_;
  RunCheck run_flag_;
  std::vector<ScanSource::Hit> records_;
  std::vector<size_t> top_level_;             // the records not inside a part's data, by index
  std::map<uint64_t, HeaderAsItWas> locals_;  // by offset
  Patches patches_;
  uint64_t inflated_ = 0;
};

// Whether no byte of the file is zero although its first local header's version shows a space
// where the zero of its high byte belongs.
bool ShowsNulsAsSpaces(ScanSource& source, RunCheck run_flag, bool& stopped) {
  if (source.Length() < kSmallestTellingFile) {
    return false;
  }
  std::optional<ScanSource::Hit> header = source.FindRecord(0, ScanSource::kLocalHeaders, run_flag);
  unsigned char version[2];
  if (!header || source.ReadAt(header->offset + zip::local::kVersion, version, 2) != 2 ||
      version[1] != kSpace) {
    stopped = run_flag.Stopped();
    return false;
  }
  bool zero = false;
  const DataRead read = CopyData(
      source, 0, source.Length(),
      [&zero](const unsigned char* data, size_t size) {
        zero = std::memchr(data, 0, size) != nullptr;
        return !zero;
      },
      run_flag);
  stopped = read.ending == DataRead::Ending::Stopped;
  return !zero && read.ending == DataRead::Ending::Complete;
}

// Writes the file with `patches` over it to `fd`; 0, or why not.
int WritePatched(ScanSource& source, const Patches& patches, RunCheck run_flag, int fd,
                 bool& stopped) {
  SpaceMeteredWriter writer(fd);
  int error = 0;
  uint64_t offset = 0;
  std::string chunk;
  const DataRead read = CopyData(
      source, 0, source.Length(),
      [&](const unsigned char* data, size_t size) {
        chunk.assign(reinterpret_cast<const char*>(data), size);
        patches.Apply(offset, reinterpret_cast<unsigned char*>(chunk.data()), size);
        offset += size;
        return writer.Write(chunk.data(), chunk.size(), error);
      },
      run_flag);
  stopped = read.ending == DataRead::Ending::Stopped;
  if (read.ending != DataRead::Ending::Complete && error == 0 && !stopped) {
    error = EIO;
  }
  return error;
}

}  // namespace

NulSpaceUndo UndoNulsTurnedSpaces(ScanSource& source, RunCheck run_flag) {
  NulSpaceUndo result;
  if (!ShowsNulsAsSpaces(source, run_flag, result.stopped)) {
    return result;
  }
  result.damaged = true;
  NulSpaceUndoer undoer(source, run_flag);
  if (!undoer.FindRecords()) {
    result.stopped = true;
    return result;
  }
  undoer.SetRightLocalHeaders(result);
  undoer.SetRightDirectory();
  if (run_flag.Stopped()) {
    result.stopped = true;
    return result;
  }
  // Unnamed: nothing is left behind, whatever ends the process.
  UniqueFd temp = CreateScratchFile(TempFolder(), result.error);
  if (!temp.Valid()) {
    return result;
  }
  result.error = WritePatched(source, undoer.patches(), run_flag, temp.Get(), result.stopped);
  if (result.error == 0 && !result.stopped) {
    result.undone = UndoneTransfer{std::move(temp), source.Length()};
  }
  return result;
}

}  // namespace zizo
