// The website's version file and the stored date of the last check on arbitrary bytes:
// only a real date of eight digits is taken as a version, and it survives the round trip
// through the shown form.
#include <cstdlib>
#include <string>

#include "core/app/update_rules.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

namespace {

using fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const int interval = static_cast<int>(in.byte() % 7) - 1;
    const std::string_view lastUpdate = in.field();
    const std::string_view reply = in.rest();

    if (const auto v = versionFromReply(reply)) {
        check(v->size() == 8);
        for (const char c : *v)
            check(c >= '0' && c <= '9');
        check(isValidDate(std::stoi(v->substr(0, 4)), std::stoi(v->substr(4, 2)),
                          std::stoi(v->substr(6, 2))));
        check(versionFromProgramDate(versionDisplay(*v)) == *v);
        check(!isNewerVersion(*v, *v));
    }
    (void)versionFromProgramDate(reply.substr(0, 16));
    (void)versionDisplay(reply.substr(0, 16));

    const platform::LocalTime today{2026, 12, 14, 3, 4, 5};
    const bool due = updateCheckDue(lastUpdate, interval, today);
    if (lastUpdate.size() != 8)
        check(due);
    // The stored day itself is never due for a real date.
    if (const auto v = versionFromReply(lastUpdate); v && *v == lastUpdate) {
        const platform::LocalTime same{std::stoi(v->substr(0, 4)),
                                       std::stoi(v->substr(4, 2)),
                                       std::stoi(v->substr(6, 2)),
                                       12,
                                       0,
                                       0};
        check(!updateCheckDue(lastUpdate, interval, same));
    }
    return 0;
}
