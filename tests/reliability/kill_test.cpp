// A child process writes a file over and over and is killed with SIGKILL at a random
// point; the file must then be exactly the old or the new version. A kill point is a number
// of finished writes (0 to 2) and a time into the next one, so the kills reach both
// versions however slow the machine is. The points come from a seed that the run prints;
// SORVINEX_KILL_SEED repeats a run, SORVINEX_KILL_ITERATION runs one iteration of it
// (SORVINEX_KILL_AFTER_WRITES and SORVINEX_KILL_AFTER_US fix its kill point),
// SORVINEX_KILL_ITERATIONS sets how many iterations each writer gets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "core/backup/auto_backup.h"
#include "core/backup/backup_container.h"
#include "core/catalogue/catalogue_list.h"
#include "core/util/atomic_file.h"
#include "reliability/writers.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;
using test::Writer;
using test::WriterFixture;

std::optional<unsigned long long> envNumber(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v)
        return std::nullopt;
    return std::strtoull(v, nullptr, 10);
}

unsigned long long runSeed() {
    static const unsigned long long seed =
        envNumber("SORVINEX_KILL_SEED").value_or(std::random_device{}());
    return seed;
}

// The kill point of one iteration in writes: its whole part counts finished writes, the
// rest is the part of the next write's time.
double killFraction(unsigned long long seed, const std::string& writer, unsigned iteration) {
    std::seed_seq seq{seed, static_cast<unsigned long long>(std::hash<std::string>{}(writer)),
                      static_cast<unsigned long long>(iteration)};
    std::mt19937_64 rng(seq);
    return std::uniform_real_distribution<double>(0.0, 3.0)(rng);
}

bool endsWithNoCase(std::string s, std::string end) {
    auto lower = [](std::string& t) {
        for (auto& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    lower(s);
    lower(end);
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// "<copy>.<16 hex digits>.tmp" for a copy the writer keeps beside its target.
bool isCopysTemporary(const Writer& w, const std::string& name) {
    constexpr std::size_t kTail = 21;
    if (!w.copies || name.size() <= kTail)
        return false;
    const std::string copy = name.substr(0, name.size() - kTail);
    return w.copies(copy) &&
           isTemporaryNameFor(name, fromPath(std::filesystem::path(copy).extension()));
}

class KilledWrite : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        fx.sources = dir.path() / "quellen";
        fx.store = dir.path() / "ablage";
        std::filesystem::create_directories(fx.store);
        test::makeSourceTrees(fx.sources);
    }
    void TearDown() override { resetOptionsToProgramStart(); }

    TempDir dir;
    WriterFixture fx;
};

TEST_P(KilledWrite, LeavesTheOldOrTheNewFileWhole) {
    const Writer& w = GetParam();
    const auto target = fx.store / w.target;

    // Both versions as a write that is not disturbed leaves them; also the time of one
    // write (after a first write, which also makes what the writer reads).
    ASSERT_EQ(w.write(fx, 1), "");
    const std::string newer = test::readBytes(target);
    std::chrono::steady_clock::duration cycle{};
    for (int k = 0; k < 3; ++k) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(w.write(fx, 1), "");
        ASSERT_EQ(w.write(fx, 0), "");
        cycle = std::max(cycle, std::chrono::steady_clock::now() - start);
    }
    const std::string older = test::readBytes(target);
    ASSERT_NE(older, newer);
    const std::string extension = fromPath(std::filesystem::path(w.target).extension());

    const auto writeUs = std::max<long long>(
        100, std::chrono::duration_cast<std::chrono::microseconds>(cycle).count() / 2);
    const unsigned long long seed = runSeed();
    const auto only = envNumber("SORVINEX_KILL_ITERATION");
    const unsigned iterations =
        only ? 1u : static_cast<unsigned>(envNumber("SORVINEX_KILL_ITERATIONS").value_or(60));

    unsigned sawOld = 0, sawNew = 0, leftovers = 0;
    // Kills that left a temporary: they came between its creation and the rename, the
    // moment these tests are about.
    unsigned midWrite = 0;
    unsigned killsAfter[3] = {};  // iterations by finished writes
    for (unsigned n = 0; n < iterations; ++n) {
        const unsigned i = only ? static_cast<unsigned>(*only) : n;
        const double point = killFraction(seed, w.name, i);
        const auto writes =
            static_cast<unsigned>(envNumber("SORVINEX_KILL_AFTER_WRITES").value_or(point));
        const long long killUs = static_cast<long long>(
            envNumber("SORVINEX_KILL_AFTER_US")
                .value_or(static_cast<unsigned long long>((point - static_cast<unsigned>(point)) *
                                                          static_cast<double>(writeUs))));
        const std::string where = std::string(w.name) + ": seed " + std::to_string(seed) +
                                  ", iteration " + std::to_string(i) + ", kill after " +
                                  std::to_string(writes) + " writes and " + std::to_string(killUs) +
                                  " µs";
        ++killsAfter[std::min(writes, 2u)];

        // The child says when it starts writing and when each write has finished.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            (void)!::write(ready[1], "r", 1);
            for (int v = 1;; v ^= 1) {
                w.write(fx, v);
                (void)!::write(ready[1], "w", 1);
            }
        }
        ::close(ready[1]);
        char r = 0;
        for (unsigned k = 0; k <= writes; ++k)
            (void)!::read(ready[0], &r, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(killUs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);  // open until now: the child must not die of a closed pipe

        const std::string now = test::readBytes(target);
        if (now == older) {
            ++sawOld;
        } else if (now == newer) {
            ++sawNew;
        } else {
            FAIL() << "neither the old nor the new file (" << now.size() << " bytes, old "
                   << older.size() << ", new " << newer.size() << ") — " << where;
        }

        // What a killed writer leaves behind is never taken for a catalogue, a backup or
        // the file itself...
        unsigned left = 0;
        for (const auto& e : std::filesystem::directory_iterator(fx.store)) {
            const std::string name = fromPath(e.path().filename());
            if (name == w.target)
                continue;
            if (w.copies && w.copies(name)) {
                const std::string copy = test::readBytes(e.path());
                EXPECT_TRUE(copy == older || copy == newer) << name << " — " << where;
                continue;
            }
            EXPECT_TRUE(isTemporaryNameFor(name, extension) || isCopysTemporary(w, name))
                << name << " — " << where;
            EXPECT_FALSE(endsWithNoCase(name, kCatalogueExtension)) << name << " — " << where;
            EXPECT_FALSE(endsWithNoCase(name, kBackupExtension)) << name << " — " << where;
            EXPECT_FALSE(isAutoBackupName(name)) << name << " — " << where;
            ++left;
        }
        leftovers += left;
        midWrite += left > 0 ? 1 : 0;
        // ...and the next start (its catalogue listing; every other time) or the next write
        // into the folder (back to the old version) removes it.
        if (i % 2 == 0) {
            const auto listed = findCatalogueFiles(fromPath(fx.store));
            EXPECT_EQ(listed.size(), endsWithNoCase(w.target, kCatalogueExtension) ? 1u : 0u)
                << where;
        }
        ASSERT_EQ(w.write(fx, 0), "") << where;
        EXPECT_EQ(test::readBytes(target), older) << where;
        for (const auto& e : std::filesystem::directory_iterator(fx.store)) {
            const std::string name = fromPath(e.path().filename());
            EXPECT_TRUE(name == w.target || (w.copies && w.copies(name)))
                << name << " not cleaned up — " << where;
        }
        if (HasFailure())
            return;
    }
    std::printf(
        "[ kill     ] %s: seed %llu, %u iterations, kill points after 0/1/2 writes %u/%u/%u "
        "plus 0..%lld µs; old file %u, new file %u, killed mid-write %u, temporary files left "
        "and cleaned %u\n",
        w.name, seed, iterations, killsAfter[0], killsAfter[1], killsAfter[2], writeUs, sawOld,
        sawNew, midWrite, leftovers);
    // A run of kills that all fell before or after the writes would prove nothing.
    if (!only && iterations >= 20) {
        EXPECT_GT(midWrite, 0u) << "no kill landed between a temporary's creation and its rename";
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledWrite, ::testing::ValuesIn(test::allWriters()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvinex
