// A restore from a backup file of arbitrary bytes into an empty catalogue folder: only
// entries the report names as restored appear there, each with exactly its stored bytes,
// and nothing else is left behind, whatever the outcome.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/backup/backup_container.h"
#include "core/catalogue/catalogue_names.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

namespace {

using fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string backup = fuzz::writeScratch("sicherung.svbak", bytes);
    const fs::path folder = fuzz::scratchFolder() / "kataloge";
    fs::remove_all(folder);
    fs::create_directories(folder);

    // What the reader hands out, entry by entry (the last one of a name wins).
    std::map<std::string, std::string> stored;
    MemorySource source(bytes);
    ContainerReader reader(source);
    EntryHeader header;
    std::string problem;
    bool damaged = false;
    for (;;) {
        const ReadStatus s = reader.next(header, problem);
        if (s != ReadStatus::Entry) {
            damaged = s == ReadStatus::Damaged;
            break;
        }
        const std::string_view content = source.take(static_cast<std::size_t>(header.size));
        if (restorableNameProblem(header.name) == NameProblem::None)
            stored[header.name] = std::string(content);
    }

    const RestoreReport report = restoreCombinedBackup(backup, fromPath(folder));
    check((report.outcome == RestoreReport::Outcome::Damaged) == damaged);
    check(report.outcome != RestoreReport::Outcome::Failed);  // a scratch folder cannot fail
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = fromPath(e.path().filename());
        const auto it = stored.find(name);
        check(it != stored.end());  // no temporary and no name the reader did not approve
        std::string content;
        check(readWholeFile(fromPath(e.path()), content, it->second.size() + 1));
        check(content == it->second);
        ++files;
    }
    if (!damaged)
        check(files == stored.size());
    return 0;
}
