// The salvage of one entry: its data read by the shape of its entry (entry_reading.cpp), which
// gathers the evidence and says what the reading came to and which repair its damage asks for;
// the repair tried (entry_repairs.cpp); and the verdict, with what is kept or lost
// (entry_salvage.cpp), which alone commits or discards a part. Internal to deep salvage.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "salvage/entry_salvage.h"
#include "salvage/evidence.h"
#include "salvage/part_kind.h"
#include "salvage/repairs/bit_repair.h"
#include "salvage/repairs/repair.h"
#include "salvage/verdict.h"
#include "zip/descriptors.h"
#include "zip/entry_data.h"

namespace zizo {

// Why a read that did not come out whole stopped, as damage, and where it shows.
struct Shown {
  Damage damage;
  uint64_t at;
};

// The repair the damage of an entry's data asks for, with what it is to give.
struct RepairAsk {
  enum class Kind : uint8_t {
    SetBitsRight,  // a bit or two flipped in `length` bytes of deflated data
    PutBackCrs,    // CR bytes a text-mode transfer took from the data's end
    TakeOutRun,    // bytes of another file inside stored data, which runs on past its size
  };
  Kind kind = Kind::SetBitsRight;
  uint64_t length = 0;
  ExpectedData expected;
  DataRead read;  // the reading of the data as the file holds it
  // For TakeOutRun of a streamed entry, as its descriptor tells: the run's length, where the
  // data ends, and where the scan goes on after the descriptor.
  uint64_t run = 0;
  uint64_t end = 0;
  uint64_t next = 0;
};

// What the reading of an entry's data by its shape came to.
struct ShapeRead {
  enum class Halt : uint8_t {
    None,
    Stopped,    // the run flag ended the reading: nothing of the part is kept
    Unwritten,  // the part could not be written
  };
  Halt halt = Halt::None;
  // What the judge weighs when no repair mends the data; nothing for an entry that holds no
  // part (an empty one, or a folder).
  std::optional<EntryReading> reading;
  std::optional<RepairAsk> repair;

  static ShapeRead Halted(Halt halt) { return {halt, std::nullopt, std::nullopt}; }
};

inline DataSink SinkOf(PartSink& sink) {
  return [&sink](const unsigned char* data, size_t size) { return sink.Write(data, size); };
}

class EntrySalvager {
 public:
  EntrySalvager(SalvageContext& context, const LocalHeader& header, const ReadOptions& options)
      : context_(context),
        options_(options),
        source_(context.source),
        header_(header),
        name_(context.spelling.Canonical(EntryNameFrom(header.name_bytes))),
        data_(header.DataOffset()),
        sizes_(SizesWithZip64(context.source, header)),
        kind_(KindOfPart(name_)),
        is_xml_(kind_.xml),
        copy_(options.left_out || (!options.only_whole && context.kept.count(name_) != 0)),
        output_(Open()) {
    // With bit 3 set and no CRC-32 in the header, the header's CRC-32 says nothing.
    if ((header.flags & zip::kFlagDataDescriptor) == 0 || header.crc32 != 0) {
      claims_.StateCrc(options.witness, header.crc32);
    }
    row_.entryName = name_;
    row_.dataOffset = data_;
    row_.compressedSize = sizes_.compressed;
    row_.uncompressedSize = sizes_.uncompressed;
    row_.method = header.method;
    finding_.name = name_;
    finding_.header = header.offset;
  }

  // Reads the entry, judges, repairs and keeps or loses its part.
  EntryOutcome Run();

 private:
  // No part of a presentation comes near this; it only bounds what a streamed entry may inflate
  // to.
  static constexpr uint64_t kLargestPart = 1ull << 40;
  // An XML part larger than this is not held in memory to be judged or made whole: recovery
  // takes about twice a part's size.
  static constexpr size_t kLargestHeldXml = kLargestRecoveredXml;
  // Where a stored entry's data may end when its size fields fit nothing.
  static constexpr unsigned kRecordsAfterData =
      ScanSource::kLocalHeaders | ScanSource::kDataDescriptors | ScanSource::kCentralHeaders |
      ScanSource::kEndRecords;
  // Spans of stored data measured short of its size that are held: a few, as copies are.
  static constexpr size_t kMostOverruns = 64;
  // Ends of a run of another file's bytes tried in one entry's data: records a sector apart.
  static constexpr int kRunEndsTried = 4;
  using Ending = DataRead::Ending;

  // --- Reading: the four entry shapes, and their evidence (entry_reading.cpp) -----------

  ShapeRead ReadByShape();
  ShapeRead Streamed();
  ShapeRead StreamedDeflated();
  ShapeRead StreamedStored();
  // The stream must end where the header says, or give the bytes its CRC-32 was taken of. When
  // neither holds, the header is not trusted and the scan goes on right after it rather than
  // skipping what it declares.
  ShapeRead Deflated();
  // What a deflated stream that did not give its CRC-32 came to, by how it ended.
  ShapeRead DeflatedDamaged(const DataRead& read, uint64_t limit, bool ends_as_declared);
  // A stored entry's data is as long as its size fields say; one that lies (a flipped bit) is
  // passed over for the other when that one fits. It fits where a ZIP record or the end of
  // the file follows its data, or where its bytes give the CRC-32 of the header. A package
  // stored as an entry is bounded by its own end record when neither fits (damage changed its
  // length).
  ShapeRead Stored();
  bool StartsWithLocalHeader();
  ShapeRead CopyStored(uint64_t size, uint64_t next);
  // An entry with bit 3 may carry its CRC-32 only in the descriptor after its data.
  void LearnCrcFromDescriptor(uint64_t end, uint64_t compressed, uint64_t uncompressed);
  std::optional<StatedDescriptor> FindDescriptorAhead(bool stored);
  // Whether a local header lies after this entry's header and before `end`.
  bool HeaderWithin(uint64_t end);
  // Whether `size` bytes from the data's start lie within the file: the sum of a size a damaged
  // header gives and the data's offset may pass the file's end, or even wrap around.
  bool InFile(uint64_t size) const;
  bool IsEntryEnd(uint64_t offset);
  Shown ShownBy(const DataRead& read) const;
  void Measured(const DataRead& read);
  // The run flag or a failed write ended the reading: nothing more is tried.
  static std::optional<ShapeRead> Interrupted(const DataRead& read);
  // What the judge weighs, and the repair asked for.
  ShapeRead Judged(ReadEnd end, Shown shown, std::optional<Conflict> conflict = std::nullopt,
                   std::optional<RepairAsk> repair = std::nullopt);
  RepairAsk SetBitsRight(uint64_t length, const ExpectedData& expected, const DataRead& read) const;

  // --- Repairs tried on damaged data (entry_repairs.cpp) -----------------------------------

  // The repair asked for, tried: what it mended once the mend gives what was expected, and the
  // part's data in its sink is then the mended one.
  std::optional<Mended> TryRepair(const RepairAsk& ask);
  // Deflated data of `length` bytes that does not give `expected` may have lost a bit or two.
  std::optional<Mended> TryCorrect(uint64_t length, const ExpectedData& expected,
                                   const DataRead& read);
  // A text-mode transfer that made CR LF into LF shortened the data by a byte for each: where
  // the data ends a byte or two before its header says, the CR bytes are put back where the
  // CRC-32 says.
  std::optional<Mended> TryPutBackCrs();
  // Stored data whose size ends at no record may hold a run of another file's bytes: where the
  // next record after its size begins whole sectors later, the run is taken out where the
  // CRC-32 says, and the data ends at that record.
  std::optional<Mended> TryTakeOutRun(const RepairAsk& ask);
  // Stored data with a run of `run` bytes in it, ending at `end`: taken out where the CRC-32 of
  // the rest is the data's.
  std::optional<Mended> TakeRunOutOfStored(uint64_t run, uint64_t end);
  // Deflated data with a run in it breaks (or ends) after the run begins, at `broke_at`: the run
  // is taken out on each sector before, until the data inflates to its CRC-32.
  std::optional<Mended> TakeRunOutOfDeflated(uint64_t size, const ExpectedData& expected,
                                             uint64_t run, uint64_t end, uint64_t broke_at);
  // A streamed entry's data may hold a run of another file's bytes, which its descriptor tells
  // by a compressed size whole sectors short of where it lies: its CRC-32 is then known, and
  // the run is asked to be taken out.
  std::optional<RepairAsk> RunInsideStreamed(const DataRead& read);
  // The run a streamed entry's descriptor tells, stating a compressed size whole sectors short
  // of its distance from the data.
  std::optional<RepairAsk> RunBefore(const StatedDescriptor& descriptor,
                                     const DataRead& read) const;
  // Writes what `data`, set right, inflates to in place of what was read, when it gives
  // `expected`.
  bool SetRight(const std::string& data, const ExpectedData& expected);
  // The first `length` bytes of the entry's data, as the file holds them; nothing when the file
  // cannot give them all.
  std::optional<std::string> DataBytes(uint64_t length) const;
  // What came before the damage, made whole, with what can be read past it put back.
  std::optional<std::string> RecoverText();
  // Shapes and text that follow the damage in a deflated slide, read again past it and put
  // back into what was recovered before it. Only a stream whose extent its entry's end proves
  // is read, within what the file may still spend on reading past damage.
  void ReadPastDamage(std::string& recovered);

  // --- The verdict, and what is kept or lost (entry_salvage.cpp) ---------------------------

  // A copy of a part already kept is read only to learn where it ends.
  std::unique_ptr<PartSink> Open();
  EntryOutcome Finish();
  std::optional<std::string> XmlBytes() const;
  // What the reading found, as the judge weighs it.
  EntryReading Found(ReadEnd end, Shown shown, std::optional<Conflict> conflict = std::nullopt);
  // Judges the part by what its reading found, makes its text whole when the verdict asks for
  // it, and keeps or loses it as the verdict says.
  void Decide(const EntryReading& reading);
  // Keeps the part a repair mended.
  void KeepMended(const Mended& mended);
  bool ParsesWhole() const;
  void Describe(Shown shown, std::optional<Conflict> conflict);
  // Writes the part under its name, unless it is a copy of one already kept.
  void Keep(EntryCheck check, const std::optional<std::string>& replacement = std::nullopt);
  void Lose(Shown shown, std::optional<Conflict> conflict = std::nullopt);
  void LoseUnwritten();
  // The run flag ended the reading: nothing of the part is kept, and nothing more is tried.
  void Abandon();

  SalvageContext& context_;
  const ReadOptions options_;
  ScanSource& source_;
  const LocalHeader& header_;
  const std::string name_;
  const uint64_t data_;
  const EntrySizes sizes_;
  const PartKind kind_;
  const bool is_xml_;
  const bool copy_;
  std::unique_ptr<PartSink> output_;
  EntryClaims claims_;
  bool described_ = false;  // the entry held a part, whatever became of it
  SalvagedEntry row_;
  PartFinding finding_;
  EntryOutcome outcome_;
};

}  // namespace zizo
