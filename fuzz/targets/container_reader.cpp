// The backup container reader and the restore's name rules on arbitrary bytes: every
// length is bounded by what remains, every entry is consumed exactly, and a name the
// restore accepts can only name a plain file inside the catalogue folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/backup/backup_container.h"
#include "core/catalogue/catalogue_names.h"
#include "core/util/text.h"
#include "targets/fuzz_input.h"

namespace {

using sorvinex::fuzz::check;

// One catalogue directly in the catalogue folder: no way up or out of it, no control
// character, a name that ends in ".sorvx" with something before it. On Windows also no
// backslash and no drive or stream colon.
bool plainCatalogueName(std::string_view n, bool windows) {
    if (n.size() <= 6 || !sorvinex::endsWithIgnoreAsciiCase(n, ".sorvx"))
        return false;
    if (!windows && n.size() > sorvinex::kMaxFileNameUnits)
        return false;
    for (const char c : n) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
        if (windows && c == ':')
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvinex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MemorySource source(bytes);
    ContainerReader reader(source);
    EntryHeader header;
    std::string problem;
    std::size_t entries = 0;
    for (;;) {
        const std::uint64_t before = source.remaining();
        const ReadStatus status = reader.next(header, problem);
        if (status == ReadStatus::End) {
            check(before == 0);
            break;
        }
        check(status != ReadStatus::IoError);  // memory cannot fail to read
        if (status == ReadStatus::Damaged) {
            check(!problem.empty());
            break;
        }
        ++entries;
        check(header.number == entries);
        check(before - source.remaining() == 10 + header.name.size());
        check(header.size <= source.remaining());

        const bool posix = restorableNameProblem(header.name, false) == NameProblem::None;
        const bool windows = restorableNameProblem(header.name, true) == NameProblem::None;
        if (posix)
            check(plainCatalogueName(header.name, false));
        if (windows)
            check(plainCatalogueName(header.name, true));
        const std::string shown = displayName(header.name);
        for (const char c : shown)
            check(static_cast<unsigned char>(c) >= 0x20);

        check(source.take(static_cast<std::size_t>(header.size)).size() == header.size);
    }
    return 0;
}
