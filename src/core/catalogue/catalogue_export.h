#pragma once
// Every entry of chosen catalogues as a table for other programs: CSV for spreadsheets
// (UTF-8 with a byte-order mark, RFC 4180 quoting) or the file list that desktop search
// tools import (".efu"). Written like every other file: a temporary beside the target,
// renamed over it once complete.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/catalogue_entries.h"

namespace sorvinex {

enum class ExportFormat { Csv, Efu };

struct ExportReport {
    bool ok = false;
    bool cancelled = false;
    std::string error;  // why it failed
    std::uint64_t rows = 0;
    std::vector<std::string> unreadable;  // catalogues not read to their end (rows kept)
};

// Replaces `target` (a file there is replaced: ask before). `progress` gets the share done
// in thousandths and cancels by returning false; a cancelled or failed export leaves the
// target as it was and no temporary file.
ExportReport exportCatalogues(const std::vector<NamedCatalogue>& catalogues,
                              const std::string& target, ExportFormat format,
                              const std::function<bool(int permille)>& progress = {});

// One CSV field: quoted, with quotes doubled, when it holds a comma, a quote, a line break
// or a blank at either end.
std::string csvField(std::string_view value);
// The time as Windows counts it: 100 ns steps since 1601-01-01 UTC.
std::uint64_t windowsFileTime(std::int64_t unixSeconds);

}  // namespace sorvinex
