// The backup container reader and the restore's name rules on arbitrary bytes: every
// length is bounded by what remains, every entry is consumed exactly, and a name the
// restore accepts can only name a plain catalogue file inside the catalogue folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/backup/backup_container.h"
#include "targets/fuzz_input.h"

namespace {

using sorvinex::fuzz::check;

bool plainCatalogueName(std::string_view n) {
    if (n.empty() || n.size() > sorvinex::kMaxRestoredNameBytes || n == "." || n == "..")
        return false;
    for (const char c : n)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    if (n.size() < 6)
        return false;
    std::string ext(n.substr(n.size() - 6));
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".sorvx";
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

        const bool posix = isRestorableName(header.name, false);
        const bool windows = isRestorableName(header.name, true);
        check(!windows || posix);  // the Windows rules only add refusals
        if (posix)
            check(plainCatalogueName(header.name));
        const std::string shown = displayName(header.name);
        for (const char c : shown)
            check(static_cast<unsigned char>(c) >= 0x20);

        check(source.take(static_cast<std::size_t>(header.size)).size() == header.size);
    }
    return 0;
}
