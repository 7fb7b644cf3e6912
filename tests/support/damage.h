// Damage done to real packages in code, the way files are damaged in the wild, for the
// end-to-end tests of deep salvage. Each takes an intact archive and is deterministic.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/zip_builder.h"

namespace zizo::testing {

// One local header, a third of the way through the entries, claims 256 MiB more compressed
// data than it has (a flipped bit in its size field).
std::string WithLyingSize(const std::string& archive);

// Three 4 KiB sectors zeroed, at a quarter, half and three quarters of the file.
std::string WithZeroedSectors(const std::string& archive);

// One bit flipped in the middle of the data of each of the three largest deflated parts.
std::string WithBitFlips(const std::string& archive);

// The first 8 KiB zeroed.
std::string WithZeroedStart(const std::string& archive);

// Every LF byte made CR LF, as a text-mode transfer leaves a file.
std::string WithTextModeTransfer(const std::string& archive);

// Two bits flipped 100 bytes apart in the data of each of the three largest deflated parts.
std::string WithTwoBitFlips(const std::string& archive);
// Every zero byte made a space, as a text editor that re-saves the file does.
std::string WithZerosAsSpaces(const std::string& archive);
// The package as a download saved with the web server's whole response: status line and headers
// before it, and (with `page`) the server's page after it.
std::string InWebResponse(const std::string& archive, bool page);

// The signature of every third local header zeroed (the central directory kept).
std::string WithHiddenLocalHeaders(const std::string& archive);

// Every CR LF made LF, as a text-mode transfer the other way leaves a file.
std::string WithLineEndsFolded(const std::string& archive);

// 256 bytes zeroed a third of the way into the data of the largest deflated slide, as a lost
// sector leaves a slide that spans it.
std::string WithBlankSpanInSlide(const std::string& archive);

// 64 bytes cut out of the middle of the largest stored picture, sound, movie or embedded
// package, as a transfer that lost them leaves it: its length no longer fits its header.
std::string WithStoredPartCut(const std::string& archive);

// `archive` followed by another whole package.
std::string WithAppended(const std::string& archive, const std::string& other);

// The last 4 KiB cluster of `other` inserted on the cluster nearest the middle of `archive`, as
// a file carved from a disk image with a foreign cluster in it is.
std::string WithForeignCluster(const std::string& archive, const std::string& other);

// The damage above as the end-to-end tests apply it to each deck, by tag: "lying-size",
// "zeroed-sectors", "bit-flips", "zeroed-start", "appended" (`other` is the package appended),
// "text-mode", "two-bit-flips", "hidden-headers", "crlf-folded", "blank-in-slide",
// "stored-cut", "foreign-cluster" (`other` gives the cluster).
struct DeckDamage {
  const char* tag;
  std::function<std::string(const std::string& archive, const std::string& other)> apply;
};
const std::vector<DeckDamage>& DeckDamages();

// The package's parts in their original order, each written with zero sizes in its header and
// a data descriptor (`sizes`) after its data, without a central directory: how streaming
// writers write, and what a lost directory leaves.
std::string StreamedForm(const std::string& archive, Sizes sizes);
// The same as it was built, with where each entry lies.
ZipBuilder StreamedPackage(const std::string& archive, Sizes sizes);

}  // namespace zizo::testing
