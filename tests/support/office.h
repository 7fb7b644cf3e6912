// A real office suite for end-to-end checks: headless conversion to PDF and the page count of
// the result.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zizo::testing {

// Runs `command` through the shell; its exit status, or -1 when it did not exit.
int Shell(const std::string& command);
// `s` in single quotes for the shell.
std::string Quote(const std::string& s);
// Appends a space and `argument` in single quotes to the shell command `command` (built by
// appending: GCC 12 at -O3 sees a false overlap in " " + std::string).
void AppendQuoted(std::string& command, const std::string& argument);

// The files that a zizo-repair log says are not repaired (" ... is not repaired....": nothing of
// a presentation survived in them), by the path the log names them with.
std::set<std::string> FilesNotRepaired(const std::string& log);

// Why the office suite cannot be used here, or empty when it can: soffice or pdfinfo missing,
// or ZIZO_SKIP_OFFICE set (the sanitizer run, where the repairs before it still run).
std::string OfficeUnavailableReason();
bool OfficeAvailable();

// Converts every file of `inputs` to PDF in `out` with one headless office process using the
// private profile folder `profile`; a file that got no PDF is tried once more on its own.
void ConvertToPdf(const std::vector<std::filesystem::path>& inputs,
                  const std::filesystem::path& out, const std::filesystem::path& profile);

// The words of a PDF's text as pdftotext gives it; empty when there is no readable PDF.
std::vector<std::string> PdfWords(const std::filesystem::path& pdf,
                                  const std::filesystem::path& scratch);

// The share of `original`'s words (counted with repeats) that `recovered` holds too.
double WordRecall(const std::vector<std::string>& original,
                  const std::vector<std::string>& recovered);

// Pages of a PDF as pdfinfo reports them; -1 when there is no readable PDF.
int PageCount(const std::filesystem::path& pdf, const std::filesystem::path& scratch);

}  // namespace zizo::testing
