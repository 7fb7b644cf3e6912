// The ZIP writer, byte by byte: headers, flags, sizes, times, attributes, the central
// directory and end record; and its archives read back by independent readers.
#include "package/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <ctime>
#include <filesystem>

#include "support/files.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Reads two bytes at the given offset as a little-endian number, the byte order of every ZIP
// field.
uint16_t U16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               (static_cast<unsigned char>(s[at + 1]) << 8));
}
// Joins two little-endian halves with the lower one first; for example, bytes 50 4B 05 06 give
// 0x06054B50.
uint32_t U32(const std::string& s, size_t at) {
  return U16(s, at) | (static_cast<uint32_t>(U16(s, at + 2)) << 16);
}

// One entry as both of its headers describe it.
struct Headers {
  // Where the entry's local header starts, as the central record gives it; ReadHeaders jumps there
  // to read the local fields.
  uint32_t offset;
  uint16_t local_flags, central_flags, local_method, central_method;
  uint32_t local_dos, central_dos, local_crc, central_crc;
  uint32_t local_csize, central_csize, local_usize, central_usize;
  uint32_t external;
  uint16_t version_made_by;
  std::string name;
  std::string data;  // as stored in the archive
  // The local UT field carries all three times; the central one carries only the write time, kept
  // apart so tests can compare the two copies.
  int32_t unix_write, unix_access, unix_creation, central_unix_write;
};

// Takes the end record as the last 22 bytes, so it assumes the archive ends with no comment. From
// that record it reads the entry count at +10 and the directory offset at +16. Each central record
// is 46 fixed bytes, then the name and a 9-byte UT extra. Each local header is 30 bytes, then the
// name and a 17-byte UT extra, then csize bytes of data.
std::vector<Headers> ReadHeaders(const std::string& a) {
  size_t end = a.size() - 22;
  EXPECT_EQ(U32(a, end), 0x06054B50u);
  uint16_t count = U16(a, end + 10);
  size_t at = U32(a, end + 16);
  std::vector<Headers> all;
  for (int i = 0; i < count; ++i) {
    Headers h{};
    EXPECT_EQ(U32(a, at), 0x02014B50u);
    h.version_made_by = U16(a, at + 4);
    h.central_flags = U16(a, at + 8);
    h.central_method = U16(a, at + 10);
    // The time is at +12 and the date at +14; the 32-bit read at +14 is shifted and masked so only
    // the date's 16 bits land in the high half.
    h.central_dos = U16(a, at + 12) | (U32(a, at + 14) << 16 & 0xFFFF0000u);
    h.central_crc = U32(a, at + 16);
    h.central_csize = U32(a, at + 20);
    h.central_usize = U32(a, at + 24);
    uint16_t n = U16(a, at + 28);
    EXPECT_EQ(U16(a, at + 30), 9);
    h.external = U32(a, at + 38);
    h.offset = U32(a, at + 42);
    h.name = a.substr(at + 46, n);
    // Tag "UT", data size 5 and flags 7: the flags name all three times, but only the 4-byte write
    // time follows in the central copy.
    EXPECT_EQ(a.substr(at + 46 + n, 5), std::string("UT\x05\x00\x07", 5));
    h.central_unix_write = static_cast<int32_t>(U32(a, at + 46 + n + 5));
    at += 46 + n + 9;

    size_t l = h.offset;
    EXPECT_EQ(U32(a, l), 0x04034B50u);
    EXPECT_EQ(U16(a, l + 4), 20);
    h.local_flags = U16(a, l + 6);
    h.local_method = U16(a, l + 8);
    h.local_dos = U16(a, l + 10) | (static_cast<uint32_t>(U16(a, l + 12)) << 16);
    h.local_crc = U32(a, l + 14);
    h.local_csize = U32(a, l + 18);
    h.local_usize = U32(a, l + 22);
    EXPECT_EQ(U16(a, l + 26), n);
    EXPECT_EQ(U16(a, l + 28), 17);
    EXPECT_EQ(a.substr(l + 30, n), h.name);
    // The local copy has 13 data bytes: the flags and then three 4-byte times in the order write,
    // access, creation.
    EXPECT_EQ(a.substr(l + 30 + n, 5), std::string("UT\x0D\x00\x07", 5));
    h.unix_write = static_cast<int32_t>(U32(a, l + 30 + n + 5));
    h.unix_access = static_cast<int32_t>(U32(a, l + 30 + n + 9));
    h.unix_creation = static_cast<int32_t>(U32(a, l + 30 + n + 13));
    h.data = a.substr(l + 30 + n + 17, h.local_csize);
    all.push_back(h);
  }
  return all;
}

class ZipWriterTest : public ::testing::Test {
 protected:
  std::string Source(const std::string& name, const std::string& content) {
    std::string path = dir_ / name;
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, content);
    return path;
  }
  std::string Archive() const { return ReadFile(dir_ / "out.zip"); }
  std::unique_ptr<ZipWriter> Writer() { return ZipWriter::Create(dir_ / "out.zip"); }

  TempDir dir_;
};

// An empty input still gets a deflate stream: bytes 03 00 are one final fixed-Huffman block
// holding only the end-of-block code. So csize is 2, usize is 0 and the CRC of nothing is 0.
TEST_F(ZipWriterTest, EmptySourceDeflatesToTheTwoByteStream) {
  auto writer = Writer();
  ASSERT_EQ(writer->AddFile("empty.xml", Source("empty", "")), ZipOk);
  ASSERT_EQ(writer->Close(), ZipOk);
  auto headers = ReadHeaders(Archive());
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].data, std::string("\x03\x00", 2));
  EXPECT_EQ(headers[0].central_method, 8);
  EXPECT_EQ(headers[0].central_flags, 0x0002);
  EXPECT_EQ(headers[0].central_crc, 0u);
  EXPECT_EQ(headers[0].central_csize, 2u);
  EXPECT_EQ(headers[0].central_usize, 0u);
}

// Names ending in .zip, .gz, .tgz or .z in any case are stored as already compressed, while
// ".zipx" and names whose last component has no dot are deflated. "zip.d/f" shows that a dot in a
// folder name does not count.
TEST_F(ZipWriterTest, MethodFollowsTheNamesSuffix) {
  struct Case {
    std::string name;
    uint16_t method;
  } cases[] = {{"ppt/embeddings/Data.ZIP", 0},
               {"a/b.GZ", 0},
               {"c.tgz", 0},
               {"d.Z", 0},
               {"x.zipx", 8},
               {"no-dot", 8},
               {"e.xml", 8},
               {"zip.d/f", 8}};
  auto writer = Writer();
  for (const Case& c : cases) {
    ASSERT_EQ(writer->AddFile(c.name, Source("src", std::string(1000, 'a'))), ZipOk) << c.name;
  }
  ASSERT_EQ(writer->Close(), ZipOk);
  auto headers = ReadHeaders(Archive());
  ASSERT_EQ(headers.size(), std::size(cases));
  for (size_t i = 0; i < headers.size(); ++i) {
    EXPECT_EQ(headers[i].central_method, cases[i].method) << cases[i].name;
    // Flag bit 1 is set only on deflated entries; stored entries carry no flags, and their two
    // sizes are equal.
    EXPECT_EQ(headers[i].central_flags, cases[i].method == 8 ? 0x0002 : 0x0000) << cases[i].name;
    if (cases[i].method == 0) {
      EXPECT_EQ(headers[i].central_csize, headers[i].central_usize);
    }
  }
}

// Backslashes in a name become slashes. A UTF-8 name is written one byte per code point, so é (C3
// A9) becomes the single byte E9.
TEST_F(ZipWriterTest, HeadersAgreeOffsetsChainAndNoDescriptorAnywhere) {
  auto writer = Writer();
  ASSERT_EQ(writer->AddFile("ppt\\slides\\slide1.xml", Source("s1", std::string(5000, 's'))),
            ZipOk);
  ASSERT_EQ(writer->AddFile("media/a.zip", Source("m", "stored bytes")), ZipOk);
  ASSERT_EQ(writer->AddFile("caf\xC3\xA9.xml", Source("c", "latin-1 name")), ZipOk);
  ASSERT_EQ(writer->Close(), ZipOk);
  const std::string archive = Archive();
  auto headers = ReadHeaders(archive);
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[0].name, "ppt/slides/slide1.xml");
  EXPECT_EQ(headers[2].name, "caf\xE9.xml") << "one byte per code point";
  uint32_t expected_offset = 0;
  for (const Headers& h : headers) {
    EXPECT_EQ(h.offset, expected_offset);
    // Each entry starts where the previous one ends: 30 header bytes, the name, the 17-byte extra
    // and the data, with nothing between entries.
    expected_offset = h.offset + 30 + static_cast<uint32_t>(h.name.size()) + 17 + h.local_csize;
    EXPECT_EQ(h.local_flags, h.central_flags);
    EXPECT_EQ(h.local_method, h.central_method);
    EXPECT_EQ(h.local_dos, h.central_dos);
    EXPECT_EQ(h.local_crc, h.central_crc);
    EXPECT_EQ(h.local_csize, h.central_csize);
    EXPECT_EQ(h.local_usize, h.central_usize);
    // Bit 3 clear means sizes and CRC sit in the local header itself, which is why the search for
    // the descriptor signature must also fail.
    EXPECT_EQ(h.local_flags & 0x0008, 0);
    EXPECT_EQ(h.version_made_by, 0x0B17);
    EXPECT_EQ(h.unix_write, h.central_unix_write);
  }
  // The end record's directory offset sits 6 bytes before the end, so this checks that the
  // directory starts right after the last entry's data.
  EXPECT_EQ(U32(archive, archive.size() - 6), expected_offset) << "directory follows the data";
  EXPECT_EQ(archive.find(std::string("PK\x07\x08", 4)), std::string::npos);
  auto parts = ReadZipParts(archive);
  EXPECT_EQ(parts.at("ppt/slides/slide1.xml").data, std::string(5000, 's'));
  EXPECT_EQ(parts.at("media/a.zip").data, "stored bytes");
}

// Create truncates an existing file. Close is idempotent, and an archive with no entries is just
// the end record: its signature and 18 zero bytes.
TEST_F(ZipWriterTest, CreateThenCloseLeavesOnlyAnEndRecord) {
  WriteFile(dir_ / "out.zip", "earlier content that must go");
  auto writer = Writer();
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->Close(), ZipOk);
  EXPECT_EQ(writer->Close(), ZipOk) << "a second close writes nothing";
  EXPECT_EQ(Archive(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(writer->AddFile("late.xml", Source("late", "x")), ZipErrClosed);
}

// A refused name or source writes nothing, so the later good entry starts at offset 0. A name of
// 259 bytes is accepted and one of 260 is refused. A euro sign has no one-byte form under the
// one-byte-per-code-point rule, so it is refused like bytes that are not UTF-8. A folder given as
// the source fails as an open error, like a missing file.
TEST_F(ZipWriterTest, RefusalsLeaveTheArchiveUsable) {
  auto writer = Writer();
  const std::string good = Source("good", "content");
  EXPECT_EQ(writer->AddFile("", good), ZipErrArgs);
  EXPECT_EQ(writer->AddFile(std::string(260, 'n'), good), ZipErrArgs);
  EXPECT_EQ(writer->AddFile("\xE2\x82\xAC.xml", good), ZipErrArgs) << "euro sign: no byte";
  EXPECT_EQ(writer->AddFile("\xFF\xFE.xml", good), ZipErrArgs) << "not UTF-8";
  EXPECT_EQ(writer->AddFile("missing.xml", dir_ / "missing"), ZipErrOpen);
  EXPECT_EQ(writer->AddFile("folder.xml", dir_.path().string()), ZipErrOpen);
  EXPECT_EQ(writer->AddFile(std::string(259, 'n'), good), ZipOk);
  EXPECT_EQ(writer->Close(), ZipOk);
  auto headers = ReadHeaders(Archive());
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].offset, 0u);
  // Create reports a folder that does not exist by returning no writer rather than a writer that
  // fails later.
  EXPECT_FALSE(ZipWriter::Create((dir_.path() / "no/such/folder/out.zip").string()));
}

TEST_F(ZipWriterTest, AttributesFollowTheSourceFile) {
  const std::string work = Source("work.xml", "fresh work file");
  ::chmod(work.c_str(), 0600);
  const std::string read_only = Source("ro.xml", "read only");
  ::chmod(read_only.c_str(), 0400);
  std::string exe(200, '\0');
  exe[0] = 'M';
  exe[1] = 'Z';
  // Offset 60 holds the position of the PE signature, here 100, so the bytes form an MZ header
  // pointing to a PE header.
  exe[60] = 100;  // header at offset 100
  exe.replace(100, 4, std::string("PE\0\0", 4));
  const std::string program = Source("tool.exe", exe);
  ::chmod(program.c_str(), 0644);
  auto writer = Writer();
  ASSERT_EQ(writer->AddFile("work.xml", work), ZipOk);
  ASSERT_EQ(writer->AddFile("ro.xml", read_only), ZipOk);
  ASSERT_EQ(writer->AddFile("tool.exe", program), ZipOk);
  ASSERT_EQ(writer->Close(), ZipOk);
  auto headers = ReadHeaders(Archive());
  // The high half is the Unix mode and the low byte the DOS attributes: 0x8180 is a regular file
  // with mode 0600, and 0x20 is the archive bit.
  EXPECT_EQ(headers[0].external, 0x81800020u);
  // Mode 0400 gives 0x8100, and DOS bit 0x01 marks it read-only.
  EXPECT_EQ(headers[1].external, 0x81000001u);
  // The program gets mode 0700 (0x81C0) although the file was set to 0644, so its executable
  // header, not its permission bits, decides the mode.
  EXPECT_EQ(headers[2].external, 0x81C00020u);
}

// Runs `body` with TZ set to UTC so that calendar fields are predictable.
class UtcZone {
 public:
  // Keeps any earlier TZ so the destructor can restore it or unset it again; tzset makes the C
  // library reread the variable each time.
  UtcZone() {
    const char* tz = std::getenv("TZ");
    previous_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~UtcZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// timegm reads the fields as UTC whatever TZ holds. Years count from 1900 and months from 0, so
// June 2040 becomes 140 and 5.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm f{};
  f.tm_year = year - 1900;
  f.tm_mon = month - 1;
  f.tm_mday = day;
  f.tm_hour = hour;
  f.tm_min = minute;
  f.tm_sec = second;
  return timegm(&f);
}

TEST_F(ZipWriterTest, TimesBeyondTheirRangesAreClamped) {
  UtcZone utc;
  const std::string future = Source("future.xml", "from 2040");
  struct timespec times[2] = {{Utc(2040, 6, 15, 13, 45, 30), 0}, {Utc(2040, 6, 15, 13, 45, 30), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, future.c_str(), times, 0), 0);
  const std::string past = Source("past.xml", "from 1975");
  struct timespec old[2] = {{Utc(1975, 3, 1, 8, 0, 0), 0}, {Utc(1975, 3, 1, 8, 0, 0), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, past.c_str(), old, 0), 0);
  auto writer = Writer();
  ASSERT_EQ(writer->AddFile("future.xml", future), ZipOk);
  ASSERT_EQ(writer->AddFile("past.xml", past), ZipOk);
  ASSERT_EQ(writer->Close(), ZipOk);
  auto headers = ReadHeaders(Archive());

  // A time past the 32-bit Unix range is clamped to 31 December 2037, keeping the time of day
  // 13:45:30, in both UT fields.
  const int32_t end_of_2037 = static_cast<int32_t>(Utc(2037, 12, 31, 13, 45, 30));
  EXPECT_EQ(headers[0].unix_write, end_of_2037);
  EXPECT_EQ(headers[0].unix_access, end_of_2037);
  EXPECT_EQ(headers[0].central_unix_write, end_of_2037);
  uint32_t dos = headers[0].central_dos;
  // DOS packs the date as year-1980 in bits 25-31, month in 21-24 and day in 16-20. The time is
  // hour<<11 | minute<<5 | seconds/2, so 30 seconds is stored as 15.
  EXPECT_EQ(dos >> 25, 2040u - 1980u) << "the DOS date keeps the real year";
  EXPECT_EQ((dos >> 21) & 0xF, 6u);
  EXPECT_EQ((dos >> 16) & 0x1F, 15u);
  EXPECT_EQ(dos & 0xFFFF, (13u << 11) | (45u << 5) | 15u);

  EXPECT_EQ(headers[1].unix_write, static_cast<int32_t>(Utc(1975, 3, 1, 8, 0, 0)));
  // A 1975 time keeps its Unix field, but its DOS date is raised to the earliest DOS value, 1
  // January 1980 00:00:00: year 0, month 1, day 1, time 0.
  EXPECT_EQ(headers[1].central_dos, DosDateTime(Utc(1979, 12, 31, 0, 0, 0)))
      << "before 1980: the first DOS date";
  EXPECT_EQ(headers[1].central_dos, (1u << 5 | 1u) << 16);
  // A time before 1970 moves to 1 January 1970 but keeps its time of day, 20:17.
  EXPECT_EQ(FileTimeToUnixTime(Utc(1969, 7, 20, 20, 17, 0)),
            static_cast<int32_t>(Utc(1970, 1, 1, 20, 17, 0)));
}

// Runs the command through the shell with its output discarded, and returns its exit status, or -1
// when the shell did not exit normally.
int Shell(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ZipWriterTest, IndependentReadersAcceptTheArchive) {
  if (Shell("command -v unzip") != 0 || Shell("command -v bsdtar") != 0) {
    GTEST_SKIP() << "unzip or bsdtar is not installed (scripts/setup installs them)";
  }
  auto writer = Writer();
  ASSERT_EQ(writer->AddFile("[Content_Types].xml", Source("ct", std::string(4000, 'c'))), ZipOk);
  ASSERT_EQ(writer->AddFile("ppt/slides/slide1.xml", Source("s", "<p:sld/>")), ZipOk);
  ASSERT_EQ(writer->AddFile("ppt/embeddings/x.zip", Source("z", "PK not really")), ZipOk);
  ASSERT_EQ(writer->AddFile("docProps/empty.xml", Source("e", "")), ZipOk);
  ASSERT_EQ(writer->Close(), ZipOk);
  const std::string archive = (dir_ / "out.zip");
  // unzip -t checks every entry's CRC, and bsdtar must unpack them all, including a stored fake
  // archive and an empty deflated file.
  EXPECT_EQ(Shell("unzip -t '" + archive + "'"), 0);
  EXPECT_EQ(Shell("bsdtar -xf '" + archive + "' -C '" + dir_.path().string() + "'"), 0);
  EXPECT_EQ(ReadFile(dir_ / "ppt/slides/slide1.xml"), "<p:sld/>");
}

// The ZIP64 end record an archive's locator points at: its entry count, or -1 when the archive
// ends in the classic end record alone.
int64_t Zip64EntryCount(const std::string& a) {
  // The ZIP64 locator is the 20 bytes just before the 22-byte end record. The size test requires
  // room for the locator, the end record and a 56-byte ZIP64 record before any field is read.
  const size_t locator = a.size() - 22 - 20;
  if (a.size() < 22 + 20 + 56 || U32(a, locator) != 0x07064B50u) {
    return -1;
  }
  // Only the low four bytes of the 8-byte record offset are read.
  const size_t record = U32(a, locator + 8);  // the offsets here stay under 4 GiB
  EXPECT_EQ(U32(a, record), 0x06064B50u);
  // Record fields: 44 is 56 minus the 12 bytes of signature and size, 45 is the version needed,
  // +24 and +32 hold this disk's and the total entry counts, +40 holds the directory size and +48
  // its offset.
  EXPECT_EQ(U32(a, record + 4), 44u) << "size of the rest of the record";
  EXPECT_EQ(U16(a, record + 14), 45) << "version needed";
  EXPECT_EQ(U32(a, record + 24), U32(a, record + 32)) << "entries here and in all";
  EXPECT_EQ(U32(a, record + 48) + U32(a, record + 40), record) << "directory ends at the record";
  return U32(a, record + 32);
}

bool ReadersAreInstalled() {
  return Shell("command -v unzip") == 0 && Shell("command -v bsdtar") == 0;
}

// "e<number>", built by appending (GCC 12 at -O3 sees a false overlap in "e" + std::string).
std::string NumberedName(int i) {
  std::string name(1, 'e');
  name += std::to_string(i);
  return name;
}

TEST_F(ZipWriterTest, EntriesPastTheClassicCountGetZip64EndRecords) {
  const std::string small = Source("small", "s");
  auto writer = Writer();
  for (int i = 0; i < 65535; ++i) {
    ASSERT_EQ(writer->AddFile(NumberedName(i), small), ZipOk) << i;
  }
  ASSERT_EQ(writer->Close(), ZipOk);
  const std::string classic = Archive();
  // 65535 is the largest count the 16-bit field holds, and it still gets no ZIP64 record.
  EXPECT_EQ(Zip64EntryCount(classic), -1) << "65535 entries still fit the classic layout";
  EXPECT_EQ(U16(classic, classic.size() - 12), 65535);
  EXPECT_EQ(ReadHeaders(classic).size(), 65535u);

  writer = Writer();
  for (int i = 0; i < 65537; ++i) {
    ASSERT_EQ(writer->AddFile(NumberedName(i), small), ZipOk) << i;
  }
  ASSERT_EQ(writer->Close(), ZipOk);
  const std::string many = Archive();
  EXPECT_EQ(Zip64EntryCount(many), 65537);
  // With 65537 entries both classic counts, total at -12 and this disk at -14, hold 0xFFFF, and
  // the real count is in the ZIP64 record.
  EXPECT_EQ(U16(many, many.size() - 12), 0xFFFF);
  EXPECT_EQ(U16(many, many.size() - 14), 0xFFFF);
  if (!ReadersAreInstalled()) {
    GTEST_SKIP() << "unzip or bsdtar is not installed (scripts/setup installs them)";
  }
  const std::string archive = dir_ / "out.zip";
  EXPECT_EQ(Shell("unzip -tq '" + archive + "'"), 0);
  // bsdtar lists one line per entry, so the count must be exactly 65537.
  EXPECT_EQ(Shell("test \"$(bsdtar -tf '" + archive + "' | wc -l)\" = 65537"), 0);
}

// Sizes and offsets past the classic fields, with the limit lowered so that small data reaches
// it: each value that does not fit goes to a ZIP64 field, and the rest keep the classic layout.
TEST_F(ZipWriterTest, ValuesPastTheClassicFieldsGoToZip64Fields) {
  // Lowering the classic limit to 2000 lets a few kilobytes trigger ZIP64 fields that would
  // otherwise need 4 GiB.
  ZipLimits limits;
  limits.largest_classic = 2000;
  auto writer = ZipWriter::Create(dir_ / "out.zip", limits);
  ASSERT_EQ(writer->AddFile("first.xml", Source("first", "<first/>")), ZipOk);
  // Stored as it is (a name of compressed data), so that what follows starts past the limit.
  ASSERT_EQ(writer->AddFile("big.zip", Source("big", std::string(3000, 'b'))), ZipOk);
  ASSERT_EQ(writer->AddFile("late.xml", Source("late", "<late/>")), ZipOk);
  ASSERT_EQ(writer->Close(), ZipOk);
  const std::string a = Archive();

  EXPECT_EQ(U16(a, 4), 20) << "the first entry fits: classic";
  EXPECT_EQ(U16(a, 28), 17);
  // find meets the local copy of the name first, 30 bytes after its header starts; rfind later
  // meets the central copy.
  const size_t big = a.find("big.zip") - 30;  // the local header comes first
  ASSERT_EQ(U32(a, big), 0x04034B50u);
  // The stored 3000 bytes pass 2000, so version 45 is needed and both 32-bit sizes become
  // 0xFFFFFFFF. The extra grows by 20: a 4-byte field header and two 8-byte sizes.
  EXPECT_EQ(U16(a, big + 4), 45);
  EXPECT_EQ(U32(a, big + 18), 0xFFFFFFFFu);
  EXPECT_EQ(U32(a, big + 22), 0xFFFFFFFFu);
  EXPECT_EQ(U16(a, big + 28), 17 + 20);
  // "big.zip" is 7 bytes long, so the 0x0001 tag follows the name and the 17-byte UT field.
  EXPECT_EQ(U16(a, big + 30 + 7 + 17), 0x0001) << "the ZIP64 field follows the times";
  EXPECT_EQ(U32(a, big + 30 + 7 + 17 + 4), 3000u) << "uncompressed size first";
  const size_t central_late = a.rfind("late.xml") - 46;
  ASSERT_EQ(U32(a, central_late), 0x02014B50u);
  EXPECT_EQ(U16(a, central_late + 6), 45);
  // late.xml's local header starts past 2000, so its central record gets 12 more extra bytes: a
  // field header and one 8-byte offset.
  EXPECT_EQ(U32(a, central_late + 42), 0xFFFFFFFFu) << "its offset is in a ZIP64 field";
  EXPECT_EQ(U16(a, central_late + 30), 9 + 12);
  EXPECT_EQ(Zip64EntryCount(a), 3) << "the directory starts past the limit";
  EXPECT_EQ(U32(a, a.size() - 6), 0xFFFFFFFFu) << "its offset is in the ZIP64 end record";

  if (!ReadersAreInstalled()) {
    GTEST_SKIP() << "unzip or bsdtar is not installed (scripts/setup installs them)";
  }
  const std::string archive = dir_ / "out.zip";
  EXPECT_EQ(Shell("unzip -t '" + archive + "'"), 0);
  const fs::path out = dir_ / "x";
  fs::create_directories(out);
  EXPECT_EQ(Shell("bsdtar -xf '" + archive + "' -C '" + out.string() + "'"), 0);
  EXPECT_EQ(ReadFile(out / "big.zip"), std::string(3000, 'b'));
  EXPECT_EQ(ReadFile(out / "late.xml"), "<late/>");
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// Held data given to AddCopied: the compressed bytes in a file of their own, after a few others.
class CopiedEntryTest : public ZipWriterTest {
 protected:
  // The held bytes sit between "lead" and "trail", so they start at offset 4 and any read past
  // their length would pick up the trailing text. The descriptor is kept in held_ so it stays open
  // after the call. The CRC and size describe the part as inflated, not the held bytes.
  HeldData Held(const std::string& data, uint16_t method, const std::string& part) {
    held_ = UniqueFd(::open(Source("input", "lead" + data + "trail").c_str(), O_RDONLY));
    return {held_.Get(), 4, data.size(), method, Crc32(part), part.size()};
  }
  UniqueFd held_;
};

// A copied entry has every header field AddFile gives the same file, but its data is the
// held data as it is, and it reads back as the part.
TEST_F(CopiedEntryTest, HeadersAreAddFilesAndTheDataIsTheHeldData) {
  const std::string part(20000, 'x');
  // Level 1 deflate gives bytes that differ from what AddFile produces for the same part, which
  // proves that the held bytes are copied as given.
  const std::string fast = DeflateRaw(part, 1);
  const std::string source = Source("slide1.xml", part);
  auto writer = Writer();
  ASSERT_EQ(writer->AddFile("a/slide1.xml", source), ZipOk);
  ASSERT_EQ(writer->AddCopied("b/slide1.xml", source, Held(fast, 8, part), Framing::AsHeld), ZipOk);
  ASSERT_EQ(writer->Close(), ZipOk);
  const std::vector<Headers> headers = ReadHeaders(Archive());
  ASSERT_EQ(headers.size(), 2u);
  const Headers& added = headers[0];
  const Headers& copied = headers[1];
  EXPECT_EQ(copied.data, fast);
  EXPECT_NE(added.data, fast);
  EXPECT_EQ(copied.local_csize, fast.size());
  EXPECT_EQ(copied.central_csize, fast.size());
  for (const Headers* h : {&added, &copied}) {
    EXPECT_EQ(h->local_flags, 0x0002);
    EXPECT_EQ(h->local_method, 8);
    EXPECT_EQ(h->local_crc, Crc32(part));
    EXPECT_EQ(h->local_usize, part.size());
  }
  EXPECT_EQ(copied.local_dos, added.local_dos);
  EXPECT_EQ(copied.external, added.external);
  EXPECT_EQ(copied.unix_write, added.unix_write);
  EXPECT_EQ(copied.unix_creation, added.unix_creation);
  EXPECT_EQ(ReadZipParts(Archive()).at("b/slide1.xml").data, part);
}

// Stored data of a part the writer deflates is framed as stored deflate blocks: five bytes
// before each 65535 and the last block marked, which every inflater reads back as the part.
TEST_F(CopiedEntryTest, StoredDataFramedAsStoredBlocksInflatesToThePart) {
  // The sizes cover a single byte, exactly one full block, one byte into a second block and
  // several blocks.
  for (const size_t size : {size_t{1}, size_t{65535}, size_t{65536}, size_t{200000}}) {
    SCOPED_TRACE(size);
    std::string part(size, '\0');
    for (size_t i = 0; i < size; ++i)
      part[i] = static_cast<char>(i * 7919 % 251);
    auto writer = Writer();
    ASSERT_EQ(writer->AddCopied("ppt/media/image1.png", Source("image1.png", part),
                                Held(part, 0, part), Framing::StoredBlocks),
              ZipOk);
    ASSERT_EQ(writer->Close(), ZipOk);
    const Headers h = ReadHeaders(Archive()).at(0);
    EXPECT_EQ(h.local_method, 8);
    EXPECT_EQ(h.local_csize, StoredBlocksLength(size));
    // Every block of up to 65535 bytes costs 5 header bytes. So 65536 bytes need two blocks and
    // 65546 bytes in all, and 200000 bytes need four blocks and 200020.
    EXPECT_EQ(h.local_csize, size + 5 * ((size + 65534) / 65535));
    EXPECT_EQ(ReadZipParts(Archive()).at("ppt/media/image1.png").data, part);
  }
}

// Held data that does not fit the entry writes nothing: a file of another length, data of
// another method than the name asks, stored data framed for a name the writer stores.
TEST_F(CopiedEntryTest, HeldDataThatDoesNotFitWritesNothing) {
  const std::string part(5000, 'p');
  struct Case {
    const char* name;
    std::string file;
    uint16_t method;
    Framing framing;
  };
  // Each case differs from the part in one way only, and each must give ZipErrHeld with no bytes
  // before the 22-byte end record.
  const std::vector<Case> cases = {
      {"slide.xml", part + "x", 8, Framing::AsHeld},  // the file changed
      {"slide.xml", part, 0, Framing::AsHeld},        // stored data for a deflated name
      {"old.zip", part, 8, Framing::AsHeld},          // deflated data for a stored name
      {"old.zip", part, 0, Framing::StoredBlocks},    // framed for a stored name
      {"slide.xml", part, 8, Framing::StoredBlocks},  // deflated data framed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(c.method));
    auto writer = Writer();
    const std::string held = c.method == 8 ? DeflateRaw(part, 1) : part;
    EXPECT_EQ(
        writer->AddCopied(c.name, Source(c.name, c.file), Held(held, c.method, part), c.framing),
        ZipErrHeld);
    ASSERT_EQ(writer->Close(), ZipOk);
    EXPECT_EQ(Archive().size(), 22u) << "only the end record";
  }
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// An owner that gives the package up on its third question.
class AbandonedEntryTest : public CopiedEntryTest {
 protected:
  // Fills 3 MiB with the high bytes of a linear congruential sequence. From its third call on, the
  // abandon question answers yes, and it counts every call in asked_.
  void SetUp() override {
    part_.resize(3u << 20);
    uint32_t x = 1;
    for (char& c : part_) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);  // no pattern deflate would shrink
    }
    limits_.abandoned = [this] { return ++asked_ >= 3; };
  }
  // Hides the base fixture's Writer so each route runs with the counting limits.
  std::unique_ptr<ZipWriter> Writer(const ZipLimits& limits) {
    return ZipWriter::Create(dir_ / "out.zip", limits);
  }

  std::string part_;
  ZipLimits limits_;
  int asked_ = 0;
};

// Every way an entry's data is written asks between its blocks: a part of any size is given
// up where the question finds it, with ECANCELED, and nothing more of it is written.
TEST_F(AbandonedEntryTest, EveryRouteGivesThePartUpWithinItsData) {
  const std::string slide = Source("slide.xml", part_);
  const std::string archive = Source("old.zip", part_);
  struct Route {
    const char* name;
    std::function<ZipResult(ZipWriter&)> add;
  };
  const std::vector<Route> routes = {
      {"deflated from its file", [&](ZipWriter& w) { return w.AddFile("a.xml", slide); }},
      {"stored from its file", [&](ZipWriter& w) { return w.AddFile("a.zip", archive); }},
      {"prepared in memory",
       [&](ZipWriter& w) {
         // Preparing with the limits gives up inside the preparation itself. AddPrepared must then
         // pass on that ECANCELED, since the test expects exactly three questions over both steps.
         PreparedEntry prepared = PrepareEntry("a.xml", slide, limits_);
         EXPECT_EQ(prepared.error, ECANCELED);
         return w.AddPrepared(prepared);
       }},
      {"prepared in a scratch file",
       [&](ZipWriter& w) {
         UniqueFd scratch(::open((dir_ / "scratch").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
         PreparedEntry prepared = PrepareEntryInFile("a.xml", slide, std::move(scratch), limits_);
         EXPECT_EQ(prepared.error, ECANCELED);
         return w.AddPrepared(prepared);
       }},
      {"copied from a scratch file",
       [&](ZipWriter& w) {
         UniqueFd scratch(::open((dir_ / "scratch").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
         // Prepared without limits, so every question comes from the writer while it copies the
         // scratch file.
         PreparedEntry prepared = PrepareEntryInFile("a.xml", slide, std::move(scratch));
         EXPECT_EQ(prepared.result, ZipOk);
         return w.AddPrepared(prepared);
       }},
      {"copied as held",
       [&](ZipWriter& w) {
         return w.AddCopied("a.zip", archive, Held(part_, 0, part_), Framing::AsHeld);
       }},
      {"copied in stored blocks",
       [&](ZipWriter& w) {
         return w.AddCopied("a.png", slide, Held(part_, 0, part_), Framing::StoredBlocks);
       }},
  };
  // asked_ is reset for each route. Every route must end with ZipErrWrite and ECANCELED after
  // exactly three questions, and the archive must stay smaller than the part, so the part was not
  // written out in full.
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    asked_ = 0;
    auto writer = Writer(limits_);
    EXPECT_EQ(route.add(*writer), ZipErrWrite);
    EXPECT_EQ(writer->LastError(), ECANCELED);
    EXPECT_EQ(asked_, 3) << "no question after the answer that gave the part up";
    EXPECT_LT(fs::file_size(dir_ / "out.zip"), part_.size());
  }
}

}  // namespace
}  // namespace zizo::testing
