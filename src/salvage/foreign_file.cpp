// Telling files that are no deck by their first bytes.
#include "salvage/foreign_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/utf8.h"
#include "salvage/compound_file.h"
#include "zip/entry_data.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

constexpr size_t kHeadSize = 4096;
// A version-control pointer is three short lines; a lock file is under 200 bytes.
constexpr uint64_t kLargestPointer = 1024;
constexpr uint64_t kLargestLockFile = 512;

// The streams that tell what a compound file holds.
ForeignFile CompoundKind(const CompoundDirectory& directory) {
  if (directory.Names("EncryptionInfo") && directory.Names("EncryptedPackage")) {
    return {ForeignKind::Encrypted, 0, {}};
  }
  if (directory.Names("PowerPoint Document")) {
    return {ForeignKind::OldPresentation, 0, {}};
  }
  if (directory.Names("WordDocument")) {
    return {ForeignKind::OtherCompound, 0, "a word-processing document"};
  }
  if (directory.Names("Workbook") || directory.Names("Book")) {
    return {ForeignKind::OtherCompound, 0, "a workbook"};
  }
  if (directory.Names("VisioDocument")) {
    return {ForeignKind::OtherCompound, 0, "a drawing"};
  }
  if (!directory.read) {
    return {ForeignKind::UnreadCompound, 0, {}};
  }
  return {ForeignKind::OtherCompound, 0, {}};
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// The size the pointer's "size N" line gives, or 0 when it has none.
uint64_t PointerSize(std::string_view text) {
  const size_t line = text.find("\nsize ");
  if (line == std::string_view::npos) {
    return 0;
  }
  uint64_t size = 0;
  for (size_t at = line + 6; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
       ++at) {
    if (size > (UINT64_MAX - 9) / 10) {
      return 0;
    }
    size = size * 10 + static_cast<uint64_t>(text[at] - '0');
  }
  return size;
}

// A version-control pointer: a "version" line naming the pointer format's address, then the
// "oid sha256:" line of the file it stands for.
bool IsPointer(std::string_view text) {
  return StartsWith(text, "version https://") &&
         text.find("\noid sha256:") != std::string_view::npos;
}

bool Printable(unsigned char c) {
  return c >= 0x20 && c != 0x7F;
}

// The user name a lock file holds: its first byte counts the name's bytes that follow, and
// after those (at byte 54) a 16-bit count precedes the same name in UTF-16, which keeps letters
// of any script.
std::string LockFileUser(std::string_view bytes) {
  std::string name;
  if (bytes.size() >= 56) {
    const size_t length = zip::ReadLe16(reinterpret_cast<const unsigned char*>(&bytes[54]));
    if (length > 0 && length <= 54 && 56 + 2 * length <= bytes.size()) {
      for (size_t i = 0; i < length; ++i) {
        const auto* unit = reinterpret_cast<const unsigned char*>(&bytes[56 + 2 * i]);
        const uint32_t code = zip::ReadLe16(unit);
        // Control characters (C0, DEL, C1) and lone surrogates are no name's: a terminal would
        // take some of them for commands.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code < 0xE000)) {
          name.clear();
          break;
        }
        AppendUtf8(name, code);
      }
      if (!name.empty()) {
        return name;
      }
    }
  }
  const size_t length = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  if (length == 0 || length > 53 || length + 1 > bytes.size()) {
    return {};
  }
  const std::string_view ansi = bytes.substr(1, length);
  if (!std::all_of(ansi.begin(), ansi.end(), [](char c) {
        return Printable(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80;
      })) {
    return {};
  }
  return std::string(ansi);
}

// Text as a person or a web server writes it: no control byte but tab, line ends and form feed.
bool LooksLikeText(std::string_view head) {
  return !head.empty() && std::all_of(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return Printable(byte) || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
  });
}

bool AllZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// Whether a web page begins `text` (after a byte-order mark, blank space, and the status line
// and headers of the server's response saved with it).
bool IsWebPage(std::string_view text) {
  if (StartsWith(text, "\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  if (StartsWith(text, "HTTP/")) {
    return true;  // a server's response with no package in it: its error page
  }
  const size_t first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string_view::npos) {
    return false;
  }
  text.remove_prefix(first);
  return StartsWithNoCase(text, "<!doctype html") || StartsWithNoCase(text, "<html") ||
         (StartsWith(text, "<") && text.substr(0, 1024).find("<html") != std::string_view::npos);
}

// What a whole read of the file finds: any byte but zero, and any ZIP record's signature.
struct WholeRead {
  bool complete = false;  // the read reached the end (no signature, no read failure, no stop)
  bool nonZero = false;
};

WholeRead ReadForSignatures(ScanSource& source, RunCheck run_flag) {
  WholeRead found;
  std::array<unsigned char, 3> before{};  // the last bytes of the chunk before
  bool signature = false;
  const DataRead read = CopyData(
      source, 0, source.Length(),
      [&](const unsigned char* data, size_t size) {
        found.nonZero = found.nonZero || !AllZero({reinterpret_cast<const char*>(data), size});
        std::string window(before.begin(), before.end());
        window.append(reinterpret_cast<const char*>(data), std::min<size_t>(size, 3));
        for (const std::string_view bytes :
             {std::string_view(window),
              std::string_view(reinterpret_cast<const char*>(data), size)}) {
          for (size_t at = bytes.find("PK"); at != std::string_view::npos && at + 4 <= bytes.size();
               at = bytes.find("PK", at + 1)) {
            const uint32_t value =
                zip::ReadLe32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
            if (value == zip::kLocalHeaderSignature || value == zip::kCentralHeaderSignature ||
                value == zip::kEndRecordSignature || value == zip::kDataDescriptorSignature) {
              signature = true;
              return false;
            }
          }
        }
        if (size >= 3) {
          std::copy(data + size - 3, data + size, before.begin());
        } else {
          std::copy(before.begin() + size, before.end(), before.begin());
          std::copy(data, data + size, before.end() - size);
        }
        return true;
      },
      run_flag);
  found.complete = !signature && read.ending == DataRead::Ending::Complete;
  return found;
}

}  // namespace

std::optional<ForeignFile> RecogniseForeignFile(ScanSource& source, std::string_view file_name,
                                                RunCheck run_flag) {
  const uint64_t size = source.Length();
  if (size == 0) {
    return ForeignFile{ForeignKind::NoData, 0, {}};
  }
  std::string head(static_cast<size_t>(std::min<uint64_t>(size, kHeadSize)), '\0');
  if (source.ReadAt(0, head.data(), head.size()) != static_cast<ssize_t>(head.size())) {
    return std::nullopt;  // the scan says the read failure
  }
  if (BeginsCompoundFile(source)) {
    return CompoundKind(ReadCompoundDirectory(source));
  }
  if (size <= kLargestPointer && IsPointer(head)) {
    return ForeignFile{ForeignKind::Pointer, PointerSize(head), {}};
  }
  const bool zero = AllZero(head);
  const bool text = LooksLikeText(head);
  const bool lock_file = StartsWith(file_name, "~$") && size <= kLargestLockFile;
  if (!zero && !text && !lock_file) {
    return std::nullopt;
  }
  const WholeRead whole = ReadForSignatures(source, run_flag);
  if (!whole.complete) {
    return std::nullopt;
  }
  if (lock_file) {
    return ForeignFile{ForeignKind::LockFile, size, LockFileUser(head)};
  }
  if (!whole.nonZero) {
    return ForeignFile{ForeignKind::NoData, size, {}};
  }
  if (text) {
    return ForeignFile{IsWebPage(head) ? ForeignKind::WebPage : ForeignKind::Text, size, {}};
  }
  return std::nullopt;
}

namespace {

// Entry names are backslash-separated.
bool InFolder(const std::string& name, std::string_view folder) {
  return name.size() > folder.size() && StartsWithNoCase(name, folder) &&
         name[folder.size()] == '\\';
}

bool Named(const std::string& name, std::string_view wanted) {
  return name.size() == wanted.size() && StartsWithNoCase(name, wanted);
}

}  // namespace

std::optional<ForeignFile> RecogniseOtherPackage(const EntryTable& entries) {
  bool package_parts = false;  // what every package of the office suite has
  std::optional<std::string> kind;
  for (int i = 0; i < entries.Count(); ++i) {
    const std::string& name = entries.NameAt(i);
    if (InFolder(name, "ppt")) {
      return std::nullopt;
    }
    if (InFolder(name, "word")) {
      kind = "a word-processing document";
    } else if (InFolder(name, "xl")) {
      kind = "a workbook";
    } else if (InFolder(name, "visio")) {
      kind = "a drawing";
    } else if (Named(name, "mimetype") || Named(name, "META-INF\\manifest.xml")) {
      kind = "an OpenDocument file";
    }
    package_parts = package_parts || Named(name, "[Content_Types].xml") ||
                    InFolder(name, "_rels") || InFolder(name, "docProps") ||
                    InFolder(name, "customXml");
  }
  if (kind) {
    return ForeignFile{ForeignKind::OtherPackage, 0, *kind};
  }
  if (entries.Count() > 0 && !package_parts) {
    return ForeignFile{ForeignKind::OtherPackage, 0, "an archive"};
  }
  return std::nullopt;
}

}  // namespace zizo
