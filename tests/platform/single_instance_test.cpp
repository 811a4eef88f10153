#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "platform/single_instance.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace sorvinex::platform {
namespace {

// Names differ per test so runs side by side (and on Windows, system-wide) never meet.
std::string uniqueName(const std::string& base) {
    std::random_device rd;
    return "Sorvinex_test_" + base + "_" + std::to_string(rd()) + std::to_string(rd());
}

// Each test gets its own lock folder, the user's alone as a runtime folder is, and its own
// per-user folder for the fallback.
class SingleInstanceTest : public testing::Test {
protected:
    SingleInstanceTest() {
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    test::TempDir runtime_;
    test::EnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.str()};
    test::TempDir appData_;
    test::EnvVar appDataEnv_{"APPDATA", appData_.str()};
};

TEST_F(SingleInstanceTest, SecondHolderOfANameIsRefusedUntilRelease) {
    const std::string name = uniqueName("pair");
    SingleInstance first(name);
    ASSERT_TRUE(first.acquired());
    {
        SingleInstance second(name);
        EXPECT_FALSE(second.acquired());
    }
    first.release();
    EXPECT_FALSE(first.acquired());
    first.release();  // a second release is harmless

    SingleInstance third(name);
    EXPECT_TRUE(third.acquired());
}

TEST_F(SingleInstanceTest, DestructionFreesTheName) {
    const std::string name = uniqueName("scope");
    {
        SingleInstance held(name);
        ASSERT_TRUE(held.acquired());
    }
    SingleInstance again(name);
    EXPECT_TRUE(again.acquired());
}

TEST_F(SingleInstanceTest, DifferentNamesAreIndependent) {
    SingleInstance a(uniqueName("a"));
    SingleInstance b(uniqueName("b"));
    EXPECT_TRUE(a.acquired());
    EXPECT_TRUE(b.acquired());
}

// The copy an elevated restart starts finds the ending holder still there: it waits for the
// name to come free, but not forever.
TEST_F(SingleInstanceTest, PatienceWaitsForTheHolderToLetGo) {
    using namespace std::chrono_literals;
    const std::string name = uniqueName("patience");
    auto ending = std::make_unique<SingleInstance>(name);
    ASSERT_TRUE(ending->acquired());
    std::thread lettingGo([&] {
        std::this_thread::sleep_for(300ms);
        ending->release();
    });
    SingleInstance copy(name, 60s);
    lettingGo.join();
    EXPECT_TRUE(copy.acquired());

    SingleInstance late(name, 200ms);
    EXPECT_FALSE(late.acquired());
}

#ifndef _WIN32

// Never the shared temp folder: another user could take the name there first. A planted
// file of the old name in /tmp (here a link, which the lock refuses to open, as it refuses
// another user's file) must not stop the program.
TEST_F(SingleInstanceTest, LockFileGoesToTheRuntimeFolderElseTheProgramsOwnFolder) {
    test::TempDir temp, config;
    test::EnvVar tempEnv("TEMP", temp.str());
    test::EnvVar appDataEnv("APPDATA", config.file("neu"));
    const std::string name = uniqueName("where");
    std::filesystem::create_symlink(
        "/nowhere",
        std::filesystem::path(temp.str()) / (name + "-" + std::to_string(getuid()) + ".lock"));
    const std::string notAFolder = runtime_.write("plain file", "");
    const std::string own = config.file("neu/Sorvinex/lock");
    const struct {
        std::optional<std::string> runtime;
        std::string folder;
    } cases[] = {
        {runtime_.str(), runtime_.str()}, {std::nullopt, own}, {"", own}, {notAFolder, own},
        {runtime_.file("missing"), own},
    };
    for (const auto& c : cases) {
        test::EnvVar runtimeEnv("XDG_RUNTIME_DIR", c.runtime);
        SingleInstance held(name);
        EXPECT_TRUE(held.acquired()) << c.runtime.value_or("(unset)");
        EXPECT_FALSE(held.unavailable()) << c.runtime.value_or("(unset)");
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(c.folder) / (name + ".lock")))
            << c.runtime.value_or("(unset)");
    }
    EXPECT_EQ(std::filesystem::status(own).permissions(), std::filesystem::perms::owner_all);
}

// Runtime folders that are not the user's alone, or where no file can be made: the lock goes
// to the program's own folder, the start goes ahead, and a second holder there is still
// refused.
struct RuntimeCase {
    const char* name;
    bool needsRoot;
    // Makes the runtime folder `dir` what the case says; returns a descriptor that holds a
    // lock of another user, or -1.
    std::function<int(const std::filesystem::path& dir, const std::string& lockName)> arrange;
};

class UnusableRuntimeFolder : public SingleInstanceTest,
                              public ::testing::WithParamInterface<RuntimeCase> {
protected:
    void TearDown() override {
        if (mounted_ && ::umount2(shared_.path().c_str(), 0) != 0)
            ::umount2(shared_.path().c_str(), MNT_DETACH);
        if (heldByOther_ >= 0)
            ::close(heldByOther_);
    }
    test::TempDir shared_;
    bool mounted_ = false;
    int heldByOther_ = -1;
};

constexpr uid_t kOtherUser = 65534;

TEST_P(UnusableRuntimeFolder, LockGoesToTheOwnFolderAndStillGuards) {
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "another user's files and a read-only mount need root";
    const std::string name = uniqueName("shared");
    heldByOther_ = GetParam().arrange(shared_.path(), name + ".lock");
    if (heldByOther_ == -2)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    mounted_ = std::string(GetParam().name) == "ReadOnly";
    test::EnvVar runtimeEnv("XDG_RUNTIME_DIR", shared_.str());

    SingleInstance first(name);
    EXPECT_TRUE(first.acquired());
    EXPECT_FALSE(first.unavailable());
    EXPECT_TRUE(std::filesystem::exists(appData_.path() / "Sorvinex/lock" / (name + ".lock")));
    SingleInstance second(name);
    EXPECT_FALSE(second.acquired());
    EXPECT_FALSE(second.unavailable());
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableRuntimeFolder,
                         ::testing::Values(
                             // All users share it (mode 1777), and another user's instance holds a
                             // file of the lock's name there.
                             RuntimeCase{
                                 "SharedWithAnotherUsersLock", true,
                                 [](const std::filesystem::path& dir, const std::string& lock) {
                                     ::chmod(dir.c_str(), 01777);
                                     const std::string file = (dir / lock).string();
                                     const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
                                     EXPECT_EQ(::fchown(fd, kOtherUser, kOtherUser), 0);
                                     EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
                                     return fd;
                                 }},
                             RuntimeCase{"OpenToOthers", false,
                                         [](const std::filesystem::path& dir, const std::string&) {
                                             ::chmod(dir.c_str(), 0755);
                                             return -1;
                                         }},
                             RuntimeCase{"AnotherUsersFolder", true,
                                         [](const std::filesystem::path& dir, const std::string&) {
                                             ::chmod(dir.c_str(), 0700);
                                             EXPECT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser),
                                                       0);
                                             return -1;
                                         }},
                             RuntimeCase{"ReadOnly", true,
                                         [](const std::filesystem::path& dir, const std::string&) {
                                             if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY,
                                                         "size=64k,mode=0700") != 0)
                                                 return -2;
                                             return -1;
                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

// No folder of the user's own at all: the guard says so instead of claiming that another
// instance runs.
TEST_F(SingleInstanceTest, NoLockAtAllIsUnavailableNotTaken) {
    const std::string notAFolder = runtime_.write("plain file", "");
    const struct {
        const char* what;
        std::optional<std::string> runtime;
    } cases[] = {{"unset", std::nullopt}, {"a file", notAFolder}};
    for (const auto& c : cases) {
        test::EnvVar runtimeEnv("XDG_RUNTIME_DIR", c.runtime);
        test::EnvVar appDataEnv("APPDATA", notAFolder + "/below");
        SingleInstance held(uniqueName("nofolder"), std::chrono::milliseconds(2000));
        EXPECT_FALSE(held.acquired()) << c.what;
        EXPECT_TRUE(held.unavailable()) << c.what;
    }
}

// A forked child that is killed and reaped if a failed check leaves it running.
class Child {
public:
    Child() : pid_(fork()) {}
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool failed() const { return pid_ < 0; }
    bool isChild() const { return pid_ == 0; }
    void kill(int signal) const { ::kill(pid_, signal); }
    // The wait status, or -1.
    int wait() {
        int status = 0;
        const bool ok = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ok ? status : -1;
    }
    int exitCode() {
        const int status = wait();
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_;
};

// A child started while the parent holds the name sees it taken, whatever it inherited.
TEST_F(SingleInstanceTest, AnotherProcessSeesTheNameTaken) {
    const std::string name = uniqueName("child");
    for (const bool parentHolds : {true, false}) {
        SingleInstance parent(name);
        ASSERT_TRUE(parent.acquired());
        if (!parentHolds)
            parent.release();
        Child child;
        ASSERT_FALSE(child.failed());
        if (child.isChild()) {
            SingleInstance second(name);
            _exit(second.acquired() ? 1 : 0);
        }
        EXPECT_EQ(child.exitCode(), parentHolds ? 0 : 1) << "parent holds: " << parentHolds;
    }
}

enum class Death { Exit, Abort, Kill };

class SingleInstanceAfterDeath : public SingleInstanceTest,
                                 public testing::WithParamInterface<Death> {};

// A holder that ends without release (or crashes) must not block later starts.
TEST_P(SingleInstanceAfterDeath, NameIsFreeOnceTheHolderIsGone) {
    const Death death = GetParam();
    const std::string name = uniqueName("death");
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    Child child;
    ASSERT_FALSE(child.failed());
    if (child.isChild()) {
        close(ready[0]);
        close(go[1]);
        SingleInstance held(name);
        const char c = held.acquired() ? '1' : '0';
        if (write(ready[1], &c, 1) != 1)
            _exit(2);
        char ignored;
        if (read(go[0], &ignored, 1) < 0)
            _exit(2);  // the parent says when to die
        if (death == Death::Abort) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            signal(SIGABRT, SIG_DFL);
            abort();
        }
        if (death == Death::Kill)
            pause();
        _exit(0);
    }
    close(ready[1]);
    close(go[0]);

    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    {
        SingleInstance whileHeld(name);
        EXPECT_FALSE(whileHeld.acquired());
    }

    if (death == Death::Kill)
        child.kill(SIGKILL);
    else
        close(go[1]);
    const int status = child.wait();
    ASSERT_NE(status, -1);
    switch (death) {
        case Death::Exit:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        case Death::Abort:
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
            break;
        case Death::Kill:
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            break;
    }
    if (death == Death::Kill)
        close(go[1]);
    close(ready[0]);

    SingleInstance after(name);
    EXPECT_TRUE(after.acquired());
}

INSTANTIATE_TEST_SUITE_P(Deaths, SingleInstanceAfterDeath,
                         testing::Values(Death::Exit, Death::Abort, Death::Kill),
                         [](const testing::TestParamInfo<Death>& info) {
                             switch (info.param) {
                                 case Death::Exit:
                                     return "Exit";
                                 case Death::Abort:
                                     return "Abort";
                                 case Death::Kill:
                                     return "Kill";
                             }
                             return "Unknown";
                         });

// A program started from the holder (an opened document, a helper) must not inherit the lock.
TEST_F(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheName) {
    const std::string name = uniqueName("exec");
    SingleInstance held(name);
    ASSERT_TRUE(held.acquired());

    int execDone[2];  // closed by a successful exec
    int input[2];     // keeps the started program waiting until we close it
    ASSERT_EQ(pipe2(execDone, O_CLOEXEC), 0);
    ASSERT_EQ(pipe(input), 0);
    Child child;
    ASSERT_FALSE(child.failed());
    if (child.isChild()) {
        close(execDone[0]);
        close(input[1]);
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        execlp("cat", "cat", static_cast<char*>(nullptr));
        const char failed = 'x';
        (void)!write(execDone[1], &failed, 1);
        _exit(127);
    }
    close(execDone[1]);
    close(input[0]);
    char c;
    const ssize_t n = read(execDone[0], &c, 1);
    close(execDone[0]);
    ASSERT_EQ(n, 0) << "could not start cat";

    held.release();
    SingleInstance next(name);
    EXPECT_TRUE(next.acquired());

    close(input[1]);
    EXPECT_EQ(child.exitCode(), 0);
}

#endif

}  // namespace
}  // namespace sorvinex::platform
