// Damage done to real packages in code.
#include "support/damage.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "support/zip_reader.h"

namespace zizo::testing {

namespace {

// One disk sector; WithZeroedStart zeroes two of them, 8 KiB.
constexpr size_t kSector = 4096;

// Clamped to the string: a start at or past the end zeroes nothing, and for 5000 bytes from 4096
// with count 4096 only 904 are zeroed.
void ZeroRange(std::string& bytes, size_t from, size_t count) {
  if (from < bytes.size())
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                std::min(count, bytes.size() - from), '\0');
}

}  // namespace

std::string WithLyingSize(const std::string& archive) {
  std::string bytes = archive;
  std::vector<EntryExtent> entries = LocalEntryExtents(archive);
  // Sorted by header offset so "a third of the way through" counts entries in file order; e.g.
  // seven entries pick index 2.
  std::sort(entries.begin(), entries.end(), [](const EntryExtent& a, const EntryExtent& b) {
    return a.header_offset < b.header_offset;
  });
  if (entries.size() < 2)
    return bytes;
  const EntryExtent& liar = entries[entries.size() / 3];
  // Offset 18 of a local header is its 4-byte little-endian compressed size; +3 is the top byte,
  // where 0x10 is bit 28, 256 MiB.
  bytes[liar.header_offset + 18 + 3] ^= 0x10;  // bit 28 of the compressed size
  return bytes;
}

std::string WithZeroedSectors(const std::string& archive) {
  std::string bytes = archive;
  for (int quarter = 1; quarter <= 3; ++quarter) {
    // Each quarter point is rounded down to a 4096 boundary: 100000 bytes give 24576, 49152 and
    // 73728. Files under 16 KiB can hit one sector twice.
    const size_t at = bytes.size() * quarter / 4 / kSector * kSector;
    ZeroRange(bytes, at, kSector);
  }
  return bytes;
}

namespace {

// The three largest deflated entries whose data holds at least `smallest` bytes.
std::vector<EntryExtent> LargestDeflated(const std::string& archive, uint64_t smallest) {
  std::vector<EntryExtent> deflated;
  for (const EntryExtent& e : LocalEntryExtents(archive)) {
    // Method 8 is deflate; entries with less data than `smallest` are skipped before the three are
    // chosen.
    if (e.method == 8 && e.data_end - e.data_offset >= smallest)
      deflated.push_back(e);
  }
  std::sort(deflated.begin(), deflated.end(), [](const EntryExtent& a, const EntryExtent& b) {
    return a.data_end - a.data_offset > b.data_end - b.data_offset;
  });
  // Fewer than three candidates leave all of them.
  deflated.resize(std::min<size_t>(3, deflated.size()));
  return deflated;
}

}  // namespace

std::string WithBitFlips(const std::string& archive) {
  std::string bytes = archive;
  for (const EntryExtent& e : LargestDeflated(archive, 64))
    bytes[e.data_offset + (e.data_end - e.data_offset) / 2] ^= 0x04;
  return bytes;
}

std::string WithTwoBitFlips(const std::string& archive) {
  std::string bytes = archive;
  for (const EntryExtent& e : LargestDeflated(archive, 256)) {
    // The length is at least 256, so a third of it plus 100 still falls inside the data.
    const size_t first = e.data_offset + (e.data_end - e.data_offset) / 3;
    bytes[first] ^= 0x08;
    bytes[first + 100] ^= 0x40;
  }
  return bytes;
}

std::string WithBlankSpanInSlide(const std::string& archive) {
  std::string bytes = archive;
  std::optional<EntryExtent> largest;
  for (const EntryExtent& e : LocalEntryExtents(archive)) {
    // The prefix test guarantees at least 16 characters before the suffix compare, so the size
    // minus 4 cannot wrap.
    const bool slide = e.name.rfind("ppt/slides/slide", 0) == 0 &&
                       e.name.compare(e.name.size() - 4, 4, ".xml") == 0;
    if (slide && e.method == 8 &&
        (!largest || e.data_end - e.data_offset > largest->data_end - largest->data_offset))
      largest = e;
  }
  // At least 512 bytes, so the 256 zeroed from a third in (170 to 426 for 512) stay inside the
  // data.
  if (largest && largest->data_end - largest->data_offset >= 512)
    ZeroRange(bytes, largest->data_offset + (largest->data_end - largest->data_offset) / 3, 256);
  return bytes;
}

std::string WithHiddenLocalHeaders(const std::string& archive) {
  std::string bytes = archive;
  std::vector<EntryExtent> entries = LocalEntryExtents(archive);
  std::sort(entries.begin(), entries.end(), [](const EntryExtent& a, const EntryExtent& b) {
    return a.header_offset < b.header_offset;
  });
  // Indices 0, 3, 6: the first entry's four signature bytes are zeroed whenever there is one.
  for (size_t i = 0; i < entries.size(); i += 3)
    ZeroRange(bytes, entries[i].header_offset, 4);
  return bytes;
}

std::string WithLineEndsFolded(const std::string& archive) {
  std::string bytes;
  bytes.reserve(archive.size());
  for (size_t i = 0; i < archive.size(); ++i) {
    // Only a CR followed by LF is dropped; a lone CR stays, and "\r\r\n" becomes "\r\n".
    if (!(archive[i] == '\r' && i + 1 < archive.size() && archive[i + 1] == '\n'))
      bytes += archive[i];
  }
  return bytes;
}

std::string WithZeroedStart(const std::string& archive) {
  std::string bytes = archive;
  ZeroRange(bytes, 0, 2 * kSector);
  return bytes;
}

std::string WithStoredPartCut(const std::string& archive) {
  static const char* kKept[] = {".png", ".jpeg", ".jpg", ".gif", ".mp3", ".mp4", ".xlsx", ".docx"};
  const auto kept_as_found = [](const std::string& name) {
    // Endings match case-sensitively, and a name must be longer than its ending.
    return std::any_of(std::begin(kKept), std::end(kKept), [&](const char* ending) {
      const std::string_view end(ending);
      return name.size() > end.size() &&
             name.compare(name.size() - end.size(), end.size(), end) == 0;
    });
  };
  std::optional<EntryExtent> largest;
  for (const EntryExtent& e : LocalEntryExtents(archive)) {
    if (e.method == 0 && kept_as_found(e.name) && e.data_end - e.data_offset >= 1024 &&
        (!largest || e.data_end - e.data_offset > largest->data_end - largest->data_offset))
      largest = e;
  }
  // With no stored kept-as-found part of at least 1024 bytes the archive comes back unchanged.
  if (!largest)
    return archive;
  std::string bytes = archive;
  // The 64 bytes are removed, not zeroed, so every later header now lies 64 bytes before the
  // offset the central directory records.
  bytes.erase(largest->data_offset + (largest->data_end - largest->data_offset) / 2, 64);
  return bytes;
}

std::string WithAppended(const std::string& archive, const std::string& other) {
  return archive + other;
}

std::string WithForeignCluster(const std::string& archive, const std::string& other) {
  constexpr size_t kCluster = 4096;
  if (other.size() < kCluster)
    return archive;
  // The middle rounded down to a 4096 boundary; 30000 bytes give 12288. The cluster is inserted,
  // so the result is 4096 bytes longer.
  const size_t at = archive.size() / 2 / kCluster * kCluster;
  return archive.substr(0, at) + other.substr(other.size() - kCluster) + archive.substr(at);
}

std::string WithTextModeTransfer(const std::string& archive) {
  std::string out;
  // Only a capacity guess; files with more LF bytes simply grow past it.
  out.reserve(archive.size() + archive.size() / 128);
  for (char c : archive) {
    // An LF already after CR also gets a CR, so CR LF becomes CR CR LF.
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

const std::vector<DeckDamage>& DeckDamages() {
  // Built once on first call; only "appended" and "foreign-cluster" use the second argument.
  static const std::vector<DeckDamage> kDamages = {
      {"lying-size", [](const std::string& a, const std::string&) { return WithLyingSize(a); }},
      {"zeroed-sectors",
       [](const std::string& a, const std::string&) { return WithZeroedSectors(a); }},
      {"bit-flips", [](const std::string& a, const std::string&) { return WithBitFlips(a); }},
      {"zeroed-start", [](const std::string& a, const std::string&) { return WithZeroedStart(a); }},
      {"appended", [](const std::string& a, const std::string& o) { return WithAppended(a, o); }},
      {"text-mode",
       [](const std::string& a, const std::string&) { return WithTextModeTransfer(a); }},
      {"two-bit-flips",
       [](const std::string& a, const std::string&) { return WithTwoBitFlips(a); }},
      {"hidden-headers",
       [](const std::string& a, const std::string&) { return WithHiddenLocalHeaders(a); }},
      {"crlf-folded",
       [](const std::string& a, const std::string&) { return WithLineEndsFolded(a); }},
      {"blank-in-slide",
       [](const std::string& a, const std::string&) { return WithBlankSpanInSlide(a); }},
      {"stored-cut", [](const std::string& a, const std::string&) { return WithStoredPartCut(a); }},
      {"foreign-cluster",
       [](const std::string& a, const std::string& o) { return WithForeignCluster(a, o); }},
  };
  return kDamages;
}

std::string WithZerosAsSpaces(const std::string& archive) {
  std::string bytes = archive;
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  return bytes;
}

std::string InWebResponse(const std::string& archive, bool page) {
  // Content-Length counts the archive alone; the page appended with `page` is outside it.
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(archive.size()) + "\r\n\r\n" + archive +
         (page ? "<html><body><p>Download complete.</p></body></html>\r\n" : "");
}

ZipBuilder StreamedPackage(const std::string& archive, Sizes sizes) {
  ZipBuilder zip;
  for (const NamedZipPart& p : ReadZipPartsInFileOrder(archive)) {
    // Method 0 stays stored; any other method is written as deflated by the builder, so the
    // compressed bytes need not match the original's.
    zip.Add(p.name, p.part.data, p.part.method == 0 ? Method::Stored : Method::Deflated, sizes);
  }
  return zip;
}

std::string StreamedForm(const std::string& archive, Sizes sizes) {
  return StreamedPackage(archive, sizes).LocalPart();
}

}  // namespace zizo::testing
