// Deep salvage of one entry.
#include "zip/entry_salvage.h"

#include "xml/xml_document.h"
#include "xml/xml_recovery.h"
#include "zip/bit_repair.h"
#include "zip/entry_data.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// No part of a presentation comes near this; it only bounds what a streamed entry may inflate to.
constexpr uint64_t kLargestPart = 1ull << 40;
// Deflated data larger than this is not searched for a flipped bit.
constexpr uint64_t kLargestRepairable = 4u << 20;

// An XML part larger than this is not held in memory to be made whole.
constexpr size_t kLargestHeldXml = 256u << 20;

using Ending = DataRead::Ending;

DataSink Sink(PartSink& sink) {
  return [&sink](const unsigned char* data, size_t size) { return sink.Write(data, size); };
}

// How good a kept part is, for choosing between two entries of one name.
int Rank(EntryCheck check) {
  switch (check) {
    case EntryCheck::Good:
      return 4;
    case EntryCheck::NotChecked:
      return 3;
    case EntryCheck::Corrected:
      return 4;
    case EntryCheck::CrcMismatch:
      return 2;
    case EntryCheck::Partial:
      return 1;
    case EntryCheck::Lost:
      break;
  }
  return 0;
}

class EntrySalvager {
  std::optional<std::string> XmlBytes(const PartSink& sink) const {
    return is_xml_ ? sink.Bytes(kLargestHeldXml) : std::nullopt;
  }

 public:
  EntrySalvager(SalvageContext& context, const LocalHeader& header)
      : context_(context),
        source_(context.source),
        header_(header),
        name_(context.spelling.Canonical(EntryNameFrom(header.name_bytes))),
        data_(header.DataOffset()),
        sizes_(SizesWithZip64(context.source, header)),
        is_xml_(IsXmlPartName(name_)),
        output_(context.store.Open(name_)) {
    // With bit 3 set and no CRC-32 in the header, the header's CRC-32 says nothing.
    crc_known_ = (header.flags & zip::kFlagDataDescriptor) == 0 || header.crc32 != 0;
    row_.entryName = name_;
    row_.dataOffset = data_;
    row_.compressedSize = sizes_.compressed;
    row_.uncompressedSize = sizes_.uncompressed;
    row_.crc32 = header.crc32;
    row_.crcKnown = crc_known_;
    row_.method = header.method;
  }

  EntryOutcome Run() {
    outcome_.next = data_;
    if (sizes_.compressed == 0 && sizes_.uncompressed == 0) {
      Streamed();
    } else if (header_.method == zip::kMethodDeflated) {
      Deflated();
    } else {
      Stored();
    }
    for (int error : output_->Errors()) {
      outcome_.errors.push_back(error);
    }
    return outcome_;
  }

 private:
  // An entry with zero sizes in its header: measured from its own data.
  void Streamed() {
    if (header_.method == zip::kMethodDeflated) {
      StreamedDeflated();
    } else if ((header_.flags & zip::kFlagDataDescriptor) != 0) {
      StreamedStored();
    }
    // A stored entry with zero sizes and no descriptor is an empty part or a folder: nothing.
  }

  void StreamedDeflated() {
    if (!context_.budget.Allows()) {
      return Damaged();  // a file of crafted headers has used up what may be tried
    }
    const DataRead read =
        InflateData(source_, data_, kLargestPart, Sink(*output_), context_.run_flag);
    Measured(read);
    if (read.ending != Ending::StreamEnd) {
      // Where it ends is not known: the scan goes on right after the header.
      context_.budget.Spend(read.consumed);
      return Damaged();
    }
    auto descriptor = DescriptorAt(source_, data_ + read.consumed, read.consumed, read.produced);
    row_.crcKnown = descriptor.has_value();
    row_.crc32 = descriptor ? descriptor->crc32 : 0;
    outcome_.next = data_ + read.consumed + (descriptor ? descriptor->length : 0);
    Complete(read);
  }

  void StreamedStored() {
    auto measured = context_.stored.Measure(source_, data_, context_.run_flag);
    if (!measured) {
      return;  // nothing tells where it ends: not taken
    }
    outcome_.next = data_ + measured->length;
    if (measured->compressed == 0) {
      return;  // an empty part: nothing to salvage
    }
    row_.crc32 = measured->crc32;
    row_.crcKnown = true;
    const DataRead read =
        CopyData(source_, data_, measured->compressed, Sink(*output_), context_.run_flag);
    Measured(read);
    if (read.ending != Ending::Complete) {
      return Damaged();
    }
    Complete(read);
  }

  // Sizes in the header: the stream must end where the header says, or give the bytes its
  // CRC-32 was taken of. When neither holds, the header is not trusted and the scan goes on
  // right after it rather than skipping what it declares.
  void Deflated() {
    const bool honest_extent = IsEntryEnd(data_ + sizes_.compressed);
    if (!honest_extent && !context_.budget.Allows()) {
      return Damaged();
    }
    const DataRead read =
        InflateData(source_, data_, sizes_.uncompressed, Sink(*output_), context_.run_flag);
    Measured(read);
    if (read.ending == Ending::StreamEnd) {
      LearnCrcFromDescriptor(data_ + read.consumed, read.consumed, read.produced);
    }
    const bool crc_matches = read.ending == Ending::StreamEnd && ReadMatchesCrc(read);
    const bool ends_as_declared =
        read.ending == Ending::StreamEnd && read.consumed == sizes_.compressed;
    if (crc_matches || ends_as_declared) {
      outcome_.next = data_ + read.consumed;
    } else if (honest_extent) {
      outcome_.next = data_ + sizes_.compressed;
    } else {
      context_.budget.Spend(read.consumed);
    }
    if (honest_extent && !crc_matches && read.ending != Ending::Stopped &&
        read.ending != Ending::OutOfInput && CorrectFlippedBit(read)) {
      return;
    }
    if (read.ending == Ending::StreamEnd &&
        (crc_matches || ends_as_declared || read.produced == sizes_.uncompressed)) {
      return Complete(read);
    }
    Damaged();
  }

  // Data whose extent the header gives rightly but which does not give its CRC-32 may have
  // lost one bit: found, it is set right and the part is kept whole.
  bool CorrectFlippedBit(const DataRead& read) {
    if (!crc_known_ || sizes_.compressed > kLargestRepairable || context_.repair_budget == 0) {
      return false;
    }
    std::string data(static_cast<size_t>(sizes_.compressed), '\0');
    if (source_.ReadAt(data_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
      return false;
    }
    std::optional<uint64_t> shows = read.ending == Ending::Broken
                                        ? std::optional<uint64_t>(read.consumed)
                                        : WhereDamageShows(data, is_xml_);
    if (!shows) {
      shows = data.size() - 1;  // nothing tells where: the search starts at the end
    }
    const std::optional<uint64_t> bit =
        FindFlippedBit(data, {sizes_.uncompressed, header_.crc32}, *shows, context_.repair_budget);
    if (!bit) {
      return false;
    }
    data[*bit / 8] = static_cast<char>(data[*bit / 8] ^ (1 << (*bit % 8)));
    output_->Discard();
    std::unique_ptr<PartSink> corrected = context_.store.Open(name_);
    const DataRead whole = InflateBytes(data, sizes_.uncompressed, Sink(*corrected));
    if (whole.ending != Ending::StreamEnd || whole.crc32 != header_.crc32) {
      return false;
    }
    Measured(whole);
    outcome_.next = data_ + sizes_.compressed;
    row_.check = Keep(*corrected, EntryCheck::Corrected, std::nullopt);
    for (int error : corrected->Errors()) {
      outcome_.errors.push_back(error);
    }
    outcome_.row = row_;
    return true;
  }

  // A stored entry's data is as long as its size fields say; one that lies (a flipped bit) is
  // passed over for the other when that one fits. It fits where a ZIP record or the end of
  // the file follows its data, or where its bytes give the CRC-32 of the header.
  void Stored() {
    std::vector<uint64_t> sizes = {sizes_.uncompressed};
    if (sizes_.compressed != sizes_.uncompressed) {
      sizes.push_back(sizes_.compressed);
    }
    for (uint64_t size : sizes) {
      if (IsEntryEnd(data_ + size)) {
        return CopyStored(size);
      }
    }
    for (uint64_t size : sizes) {
      if (!context_.budget.Allows() ||
          size > source_.Length() - std::min(data_, source_.Length())) {
        continue;
      }
      context_.budget.Spend(size);
      auto crc = DataCrc32(source_, data_, size, context_.run_flag);
      if (crc && crc_known_ && *crc == header_.crc32) {
        return CopyStored(size);
      }
    }
    // Nothing fits. A file cut inside the data leaves its start, which an XML part can use.
    if (data_ + sizes_.uncompressed > source_.Length() && is_xml_ && context_.budget.Allows()) {
      const DataRead read =
          CopyData(source_, data_, sizes_.uncompressed, Sink(*output_), context_.run_flag);
      context_.budget.Spend(read.consumed);
      Measured(read);
    }
    Damaged();
  }

  void CopyStored(uint64_t size) {
    const DataRead read = CopyData(source_, data_, size, Sink(*output_), context_.run_flag);
    Measured(read);
    outcome_.next = data_ + size;
    LearnCrcFromDescriptor(data_ + size, size, size);
    if (read.ending != Ending::Complete) {
      return Damaged();
    }
    Complete(read);
  }

  // An entry with bit 3 may carry its CRC-32 only in the descriptor after its data.
  void LearnCrcFromDescriptor(uint64_t end, uint64_t compressed, uint64_t uncompressed) {
    if (crc_known_) {
      return;
    }
    if (auto descriptor = DescriptorAt(source_, end, compressed, uncompressed)) {
      crc_known_ = true;
      row_.crc32 = descriptor->crc32;
      row_.crcKnown = true;
    }
  }

  bool IsEntryEnd(uint64_t offset) {
    return IsRecordBoundary(source_, offset) ||
           DescriptorAt(source_, offset, sizes_.compressed, sizes_.uncompressed).has_value();
  }

  bool ReadMatchesCrc(const DataRead& read) const { return crc_known_ && read.crc32 == row_.crc32; }

  void Measured(const DataRead& read) {
    row_.compressedSize = read.consumed;
    row_.uncompressedSize = read.produced;
  }

  // The data came out whole: kept, checked against its CRC-32 when one is known. An XML part
  // that does not match and is not even well-formed is made whole like a damaged one.
  void Complete(const DataRead& read) {
    EntryCheck check = EntryCheck::NotChecked;
    if (row_.crcKnown) {
      check = read.crc32 == row_.crc32 ? EntryCheck::Good : EntryCheck::CrcMismatch;
    }
    std::optional<std::string> recovered;
    if (check == EntryCheck::CrcMismatch && is_xml_) {
      // Not even well-formed: what came before the damage, made whole. When nothing can be
      // made of it, the bytes are kept as found: nothing better is left of the part.
      if (std::optional<std::string> bytes = XmlBytes(*output_); bytes && !ReadXmlText(*bytes))
        recovered = RecoverXml(*bytes);
    }
    row_.check = recovered ? Keep(*output_, EntryCheck::Partial, recovered)
                           : Keep(*output_, check, std::nullopt);
    outcome_.row = row_;
  }

  // The data broke off or does not fit: an XML part keeps what came before the damage, made
  // whole; anything else is left out.
  void Damaged() {
    std::optional<std::string> recovered;
    if (std::optional<std::string> bytes = XmlBytes(*output_); bytes && !bytes->empty()) {
      recovered = RecoverXml(*bytes);
    }
    if (recovered) {
      row_.check = Keep(*output_, EntryCheck::Partial, recovered);
    } else {
      output_->Discard();
      row_.check = EntryCheck::Lost;
    }
    outcome_.row = row_;
  }

  // Writes the part unless a better one of the same name is already kept.
  EntryCheck Keep(PartSink& output, EntryCheck check,
                  const std::optional<std::string>& replacement) {
    auto kept = context_.kept.find(name_);
    if (kept != context_.kept.end() && Rank(kept->second) > Rank(check)) {
      output.Discard();
      return EntryCheck::Lost;
    }
    if (!output.Commit(replacement)) {
      return EntryCheck::Lost;
    }
    context_.kept[name_] = check;
    return check;
  }

  SalvageContext& context_;
  ScanSource& source_;
  const LocalHeader& header_;
  const std::string name_;
  const uint64_t data_;
  const EntrySizes sizes_;
  bool crc_known_ = false;
  const bool is_xml_;
  std::unique_ptr<PartSink> output_;
  SalvagedEntry row_;
  EntryOutcome outcome_;
};

}  // namespace

bool IsPlausibleHeader(const LocalHeader& header) {
  if (header.method != zip::kMethodStored && header.method != zip::kMethodDeflated) {
    return false;
  }
  if (header.name_bytes.empty() || header.name_bytes.size() < header.name_length) {
    return false;
  }
  for (unsigned char c : header.name_bytes) {
    if (c < 0x20 || c == 0x7F) {
      return false;
    }
  }
  return true;
}

EntryOutcome SalvageEntry(SalvageContext& context, const LocalHeader& header) {
  return EntrySalvager(context, header).Run();
}

}  // namespace zizo
