/*
 * Checks the file layer against real files: creating, reading, moving handles, replacing, locking,
 * copying and flushing. Small maker functions put a file, folder, link or pipe under the name
 * "x.sorvx", and tables of them drive the parameterised suites for createNew and openForReading.
 * contents() takes a snapshot of the folder, so a test can compare before and after and show that
 * nothing else was touched. Where POSIX and Windows differ, the expectations are split by
 * platform.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sorvinex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every byte value, several MiB, so that reads and copies take more than one round.
std::string patternBytes(std::size_t n) {
    std::string s(n, '\0');
    // The second term shifts the pattern every 251 bytes. With i * 7 alone it would repeat every
    // 256 bytes, and a block written or read 64 KiB off would look right; so the byte at 65536 is
    // 5, not 0.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Reads from the current position to the end in pieces of the given size. A good read of 0 bytes
// means the end, so chunk must not be 0. After an error it marks the test as failed and returns
// what it has so far.
std::string readRest(File& file, std::size_t chunk) {
    std::string out;
    std::vector<char> buf(chunk);
    for (;;) {
        const ReadResult r = file.read(buf.data(), buf.size());
        EXPECT_TRUE(r.ok()) << r.status.systemText;
        if (!r.ok() || r.bytes == 0)
            return out;
        out.append(buf.data(), r.bytes);
    }
}

TEST(FileIo, WrittenBytesAreReadBackFromWhereTheReadingSkippedTo) {
    TempDir dir;
    // 3 MiB + 12345 is 3158073 bytes, no multiple of a usual buffer size, so the last round is a
    // partial one.
    const std::string bytes = patternBytes((std::size_t{3} << 20) + 12345);
    const std::string path = dir.file("Urlaub.sorvx");
    {
        File out;
        ASSERT_TRUE(out.createNew(path).ok());
        // Two writes of unequal size must join without a gap; the second goes on at byte 1000.
        ASSERT_TRUE(out.writeAll(bytes.data(), 1000).ok());
        ASSERT_TRUE(out.writeAll(bytes.data() + 1000, bytes.size() - 1000).ok());
        // Starting the write-back early must not change the content or what the flush and the
        // close report afterwards.
        out.startWriteBack(0, bytes.size());
        EXPECT_TRUE(out.flushToDisk().ok());
        EXPECT_TRUE(out.close().ok());
        EXPECT_FALSE(out.isOpen());
    }
    ASSERT_EQ(dir.read("Urlaub.sorvx"), bytes);

    File in;
    ASSERT_TRUE(in.openForReading(path).ok());
    EXPECT_EQ(in.sizeWhenOpened(), bytes.size());
    // 70000 lies beyond the first 65536 bytes, so the start of the reading falls neither on the
    // beginning of the file nor on a buffer boundary.
    ASSERT_TRUE(in.skip(70000).ok());
    EXPECT_EQ(readRest(in, 65536), bytes.substr(70000));
    char more = 0;
    // A further read at the end is still a success with 0 bytes, not an error. Loops such as
    // readRest rely on this.
    const ReadResult atEnd = in.read(&more, 1);
    EXPECT_TRUE(atEnd.ok());
    EXPECT_EQ(atEnd.bytes, 0u);
}

TEST(FileIo, MovedFileKeepsItsHandle) {
    TempDir dir;
    const std::string path = dir.write("a.sorvx", "abc");
    File first;
    ASSERT_TRUE(first.openForReading(path).ok());
    // Covers construction and assignment by move. The source must count as closed afterwards, or
    // its destructor would close the handle that the new owner uses. The size noted at opening
    // moves along.
    File second(std::move(first));
    EXPECT_FALSE(first.isOpen());
    File third;
    third = std::move(second);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(third.sizeWhenOpened(), 3u);
    // Pieces of 2 bytes read "ab" and then "c", so a short last piece is covered too.
    EXPECT_EQ(readRest(third, 2), "abc");
}

// What may lie under the name a new file is to get. Nothing there is ever opened or
// followed: "x.sorvx" and the link target "target" keep what they were.
struct TakenName {
    const char* name;
    // Puts something under "x.sorvx" in an empty folder. A plain function pointer is enough, as
    // the makers keep no state.
    void (*make)(const TempDir&);
};

// The three bytes of "old" are what OpenForReading expects as size and content.
void makeFile(const TempDir& d) {
    d.write("x.sorvx", "old");
}
void makeFolder(const TempDir& d) {
    fs::create_directory(d.path() / "x.sorvx");
}
#ifndef _WIN32
void makeLinkToFile(const TempDir& d) {
    // The link target is relative, so it resolves beside the link inside the temporary folder.
    d.write("target", "old");
    fs::create_symlink("target", d.path() / "x.sorvx");
}
void makeDanglingLink(const TempDir& d) {
    // "target" is left out on purpose: a creation that followed the link would make it, and the
    // snapshot would show a new name.
    fs::create_symlink("target", d.path() / "x.sorvx");
}
#endif

void PrintTo(const TakenName& c, std::ostream* os) {
    *os << c.name;
}

const TakenName kTakenNames[] = {
    {"File", makeFile},
    {"Folder", makeFolder},
#ifndef _WIN32
    {"LinkToFile", makeLinkToFile},
    {"DanglingLink", makeDanglingLink},
#endif
};

// Snapshot of the folder: name -> content ("<folder>" / "<link>" for those).
std::vector<std::pair<std::string, std::string>> contents(const TempDir& d) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::directory_iterator(d.path())) {
        const std::string name = test::utf8Text(e.path().filename());
        // symlink_status looks at the link itself. With status a link to a file would pass for a
        // file, and a dangling one for something missing.
        const auto type = fs::symlink_status(e.path()).type();
        out.emplace_back(name, type == fs::file_type::symlink     ? "<link>"
                               : type == fs::file_type::directory ? "<folder>"
                                                                  : d.read(name));
    }
    // The iterator gives no fixed order, so two snapshots can be compared only after sorting.
    std::sort(out.begin(), out.end());
    return out;
}

class CreateNew : public ::testing::TestWithParam<TakenName> {};

TEST_P(CreateNew, NeverOpensWhatHasTheName) {
    // The refusal must hold for every set of options here, since access, lock and access hint may
    // each change how the file is opened.
    for (const NewFileOptions& options :
         {NewFileOptions{}, NewFileOptions{.access = NewFileAccess::OwnerOnly},
          NewFileOptions{.locked = true, .sequential = true}}) {
        TempDir dir;
        GetParam().make(dir);
        // Taken after the maker has run, so the comparison shows only what createNew did.
        const auto before = contents(dir);
        File f;
        const IoResult r = f.createNew(dir.file("x.sorvx"), options);
        // The refusal comes from the system and carries its text. The object must stay closed, so
        // that no later call writes into the thing that was there.
        EXPECT_EQ(r.error, IoError::System);
        EXPECT_FALSE(r.systemText.empty());
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(contents(dir), before);
    }
}

INSTANTIATE_TEST_SUITE_P(FileIo, CreateNew, ::testing::ValuesIn(kTakenNames),
                         [](const auto& info) { return std::string(info.param.name); });

// What a reader may meet under a catalogue's name.
struct ReadCase {
    const char* name;
    void (*make)(const TempDir&);  // makes "x.sorvx", or nothing
    // The error openForReading has to report; None means that the file opens and holds "old".
    IoError expected;
};

// Leaves the name free, for the case of a missing file.
void makeNothing(const TempDir&) {}
#ifndef _WIN32
void makePipe(const TempDir& d) {
    // An ASSERT in a helper leaves the helper only. The test would then go on without the pipe and
    // fail at the expected error.
    ASSERT_EQ(::mkfifo(d.file("x.sorvx").c_str(), 0600), 0);
}
#endif

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Links are followed for reading, unlike in createNew: a link to a file opens, and a dangling one
// fails like a missing file.
const ReadCase kReadCases[] = {
    {"File", makeFile, IoError::None},
    {"Missing", makeNothing, IoError::System},
    {"Folder", makeFolder, IoError::IsFolder},
#ifndef _WIN32
    {"LinkToFile", makeLinkToFile, IoError::None},
    {"DanglingLink", makeDanglingLink, IoError::System},
    {"Pipe", makePipe, IoError::NotRegularFile},  // opened without waiting for a writer
#endif
};

class OpenForReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OpenForReading, TakesRegularFilesOnly) {
    TempDir dir;
    GetParam().make(dir);
    File f;
    const IoResult r = f.openForReading(dir.file("x.sorvx"));
    EXPECT_EQ(r.error, GetParam().expected) << r.systemText;
    // System text comes with system errors only. A folder or a pipe is turned down by the file
    // layer's own check, so there is no system message to pass on.
    EXPECT_EQ(r.systemText.empty(), GetParam().expected != IoError::System);
    EXPECT_EQ(f.isOpen(), r.ok());
    if (r.ok()) {
        // Through the link the size is also 3, that of the file; the link's own text "target"
        // would be 6 bytes long.
        EXPECT_EQ(f.sizeWhenOpened(), 3u);
        EXPECT_EQ(readRest(f, 1), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(FileIo, OpenForReading, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
TEST(FileIo, NewFilesAreReadableOrTheOwnersOnly) {
    // The mask takes rights away from new files, so it is fixed to 022 here. Otherwise 0644 would
    // depend on who runs the tests. It belongs to the whole process and is put back at the end.
    const mode_t oldMask = ::umask(022);
    TempDir dir;
    const struct {
        NewFileAccess access;
        mode_t mode;
    } cases[] = {{NewFileAccess::Readable, 0644}, {NewFileAccess::OwnerOnly, 0600}};
    for (const auto& c : cases) {
        // to_string writes the mode in decimal, giving f420 and f384. The names must differ
        // because createNew accepts only a free one.
        const std::string path = dir.file("f" + std::to_string(c.mode));
        File f;
        ASSERT_TRUE(f.createNew(path, {.access = c.access}).ok());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type, which st_mode holds as well.
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
    ::umask(oldMask);
}
#endif

TEST(FileIo, CleanersLeaveALockedNewFileAlone) {
    TempDir dir;
    const std::string path = dir.file("Urlaub.sorvx.0123456789abcdef.tmp");
    File writer;
    ASSERT_TRUE(writer.createNew(path, {.locked = true}).ok());
    ASSERT_TRUE(writer.writeAll("half", 4).ok());
    // Asks while the writer has the file open and half written, the moment at which a cleaner
    // could do harm.
    EXPECT_FALSE(removeUnlessLocked(path));
    EXPECT_TRUE(fs::exists(dir.path() / "Urlaub.sorvx.0123456789abcdef.tmp"));

    ASSERT_TRUE(writer.close().ok());
    // Closing releases the lock, so the same file is now a plain leftover. A second attempt
    // returns false because there is nothing left to remove.
    EXPECT_TRUE(removeUnlessLocked(path));
    EXPECT_FALSE(fs::exists(dir.path() / "Urlaub.sorvx.0123456789abcdef.tmp"));
    EXPECT_FALSE(removeUnlessLocked(path));
}

// The writer's lock outlasts the rename: between the last write and the close no cleaner can
// take the temporary, and the new file carries the old one's rights as replaceFile gives them.
TEST(FileIo, ReplaceWhileOpenKeepsTheFileHeldUntilItIsClosed) {
    TempDir dir;
    const std::string target = dir.write("Urlaub.sorvx", "old");
    const std::string temp = dir.file("Urlaub.sorvx.0123456789abcdef.tmp");
#ifndef _WIN32
    // 0600 differs from the 0644 that a new file would normally get, so the check further down can
    // tell inherited rights from default ones.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
#endif
    File writer;
    ASSERT_TRUE(writer.createNew(temp, {.locked = true}).ok());
    ASSERT_TRUE(writer.writeAll("new", 3).ok());
    EXPECT_FALSE(removeUnlessLocked(temp));
    const IoResult r = writer.replaceWhileOpen(temp, target);
    ASSERT_TRUE(r.ok()) << r.systemText;
    EXPECT_FALSE(fs::exists(dir.path() / "Urlaub.sorvx.0123456789abcdef.tmp"));
    // The hold belongs to the open file and not to its name, so after the rename it protects the
    // target.
    EXPECT_FALSE(removeUnlessLocked(target));
#ifndef _WIN32  // Windows lets nobody else open it meanwhile
    EXPECT_EQ(dir.read("Urlaub.sorvx"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    ASSERT_TRUE(writer.close().ok());
    EXPECT_EQ(dir.read("Urlaub.sorvx"), "new");
    // Shows that the close gave up the hold, and also empties the folder for the snapshot at the
    // end.
    EXPECT_TRUE(removeUnlessLocked(target));

    // The replaced file, kept open, still reads as it was; freed only when it is closed.
    dir.write("Alt.sorvx", "alt");
    File newer, replaced;
    const std::string newerTemp = dir.file("Alt.sorvx.0123456789abcdef.tmp");
    ASSERT_TRUE(newer.createNew(newerTemp, {.locked = true}).ok());
    ASSERT_TRUE(newer.writeAll("neu", 3).ok());
    // The form with a third argument hands the old file to the caller instead of letting it go
    // during the replacement.
    ASSERT_TRUE(newer.replaceWhileOpen(newerTemp, dir.file("Alt.sorvx"), replaced).ok());
    ASSERT_TRUE(newer.close().ok());
    EXPECT_EQ(dir.read("Alt.sorvx"), "neu");
#ifndef _WIN32
    ASSERT_TRUE(replaced.isOpen());
    // Zero-filled and longer than the 3 bytes read, so the text is terminated when the string is
    // built from it.
    char old[8] = {};
    EXPECT_EQ(replaced.read(old, sizeof old).bytes, 3u);
    EXPECT_EQ(std::string(old), "alt");
#else
    EXPECT_FALSE(replaced.isOpen());
#endif
    // Alt.sorvx has to go, or it would appear in the final snapshot beside Musik.sorvx.
    ASSERT_TRUE(fs::remove(dir.path() / "Alt.sorvx"));

    // Into a free name as well; nothing was replaced then.
    File fresh;
    const std::string other = dir.file("Musik.sorvx.0123456789abcdef.tmp");
    ASSERT_TRUE(fresh.createNew(other, {.locked = true}).ok());
    // On POSIX replaced still holds the old Alt.sorvx at this point. The call must close it and
    // leave it empty, so that no caller takes it for a file replaced just now.
    ASSERT_TRUE(fresh.replaceWhileOpen(other, dir.file("Musik.sorvx"), replaced).ok());
    EXPECT_FALSE(replaced.isOpen());
    ASSERT_TRUE(fresh.close().ok());
    // The content is empty because nothing was written. The extra parentheses keep the commas of
    // the list from splitting the macro's arguments.
    EXPECT_EQ(contents(dir), (decltype(contents(dir)){{"Musik.sorvx", ""}}));
}

TEST(FileIo, CleanersNeverRemoveFoldersOrLinks) {
    // The link makers exist on POSIX only, so they are added to the list instead of standing in
    // it.
    std::vector<void (*)(const TempDir&)> makers = {makeFolder};
#ifndef _WIN32
    makers.push_back(makeLinkToFile);
    makers.push_back(makeDanglingLink);
#endif
    for (auto make : makers) {
        TempDir dir;
        make(dir);
        const auto before = contents(dir);
        EXPECT_FALSE(removeUnlessLocked(dir.file("x.sorvx")));
        // For the link to a file the snapshot includes "target", so a removal through the link
        // would be noticed as well.
        EXPECT_EQ(contents(dir), before);
    }
}

TEST(FileIo, ReplaceFilePutsTheNewFileInPlaceOfTheOld) {
    TempDir dir;
    const std::string target = dir.write("Urlaub.sorvx", "old");
    const std::string fresh = dir.write("Urlaub.sorvx.0123456789abcdef.tmp", "new");
    const IoResult r = replaceFile(fresh, target);
    ASSERT_TRUE(r.ok()) << r.systemText;
    // One entry is left: the new file was moved, not copied, and its temporary name is gone.
    EXPECT_EQ(contents(dir), (decltype(contents(dir)){{"Urlaub.sorvx", "new"}}));

    // The first call has used up the source, so the same call now fails. It must do so without
    // first removing the target.
    const IoResult missing = replaceFile(fresh, target);
    EXPECT_EQ(missing.error, IoError::System);
    EXPECT_FALSE(missing.systemText.empty());
    EXPECT_EQ(dir.read("Urlaub.sorvx"), "new");
}

#ifdef _WIN32
// The access list as SDDL text; empty when there is none to read.
std::wstring daclOf(const std::wstring& path) {
    DWORD need = 0;
    // Asked with no buffer, the call reports the size it needs. A size of 0 afterwards means that
    // no list can be read.
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    std::vector<unsigned char> descriptor(need);
    LPWSTR text = nullptr;
    if (need == 0 ||
        !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), need,
                          &need) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    // The text was allocated by the conversion, so it is copied before LocalFree gives it back.
    const std::wstring dacl = text;
    LocalFree(text);
    return dacl;
}

TEST(FileIo, ReplaceFileKeepsTheAttributesAndAccessListOfTheOldFile) {
    TempDir dir;
    const std::wstring target = (dir.path() / "options.ini").wstring();
    dir.write("options.ini", "old");
    const std::string fresh = dir.write("options.ini.0123456789abcdef.tmp", "new");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // The owner alone, as a user would restrict a private file; a file system (or Wine)
    // that keeps no access lists is checked for the attribute only.
    PSECURITY_DESCRIPTOR ownerOnly = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &ownerOnly, nullptr));
    // The result is not checked on purpose, because the file system may keep no lists. Reading the
    // list back decides whether it is compared.
    SetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, ownerOnly);
    LocalFree(ownerOnly);
    const std::wstring dacl = daclOf(target);
    // The list counts as kept only if it reads back as protected, that is, if its text begins with
    // D:P.
    const bool aclKept = dacl.rfind(L"D:P", 0) == 0;

    ASSERT_TRUE(replaceFile(fresh, test::utf8Text(target)).ok());
    EXPECT_EQ(dir.read("options.ini"), "new");
    EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    if (aclKept) {
        EXPECT_EQ(daclOf(target), dacl);
    }
}
#else
TEST(FileIo, ReplaceFileKeepsTheModeOfTheOldFile) {
    TempDir dir;
    // None of these modes equals the 0644 given to the new file. With 0444 the old file is
    // read-only, which does not hinder a rename: that needs rights on the folder.
    for (const mode_t mode : {0600, 0640, 0444}) {
        const std::string target = dir.write("history.ini", "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const std::string fresh = dir.write("history.ini.0123456789abcdef.tmp", "new");
        ASSERT_EQ(::chmod(fresh.c_str(), 0644), 0);
        ASSERT_TRUE(replaceFile(fresh, target).ok());
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
        // Makes the file writable again; otherwise a mode listed after 0444 would meet a read-only
        // history.ini in the next round.
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    }
}
#endif

#ifndef _WIN32
TEST(FileIo, ReplaceFileReplacesALinkInsteadOfFollowingIt) {
    TempDir dir;
    // Links are followed when reading but not when replacing: the link gives way to the new file,
    // and "target" keeps "old".
    makeLinkToFile(dir);
    const std::string fresh = dir.write("fresh", "new");
    ASSERT_TRUE(replaceFile(fresh, dir.file("x.sorvx")).ok());
    EXPECT_EQ(contents(dir), (decltype(contents(dir)){{"target", "old"}, {"x.sorvx", "new"}}));
}
#endif

TEST(FileIo, CopyFromCopiesInsideTheSystemOrSaysItCannot) {
    TempDir dir;
    const std::string bytes = patternBytes((std::size_t{2} << 20) + 777);
    const std::string source = dir.write("source", bytes);
    File in;
    ASSERT_TRUE(in.openForReading(source).ok());
    // The copy has to start at the read position of the source, so the first 10 bytes must be
    // missing from the result.
    ASSERT_TRUE(in.skip(10).ok());
    File out;
    ASSERT_TRUE(out.createNew(dir.file("copy")).ok());

    std::size_t copied = 0;
    // Asks for 10 bytes more than are left. The copy must stop at the end of the source and report
    // what it really moved.
    ReadResult r = out.copyFrom(in, bytes.size());
#ifdef __linux__
    // Within one file system Linux always can; a silent fallback would cost the backup its
    // speed.
    ASSERT_TRUE(r.ok()) << r.status.systemText;
#endif
    if (r.status.error == IoError::Unsupported) {
        // Nothing was copied: the buffer takes over from the same place.
        EXPECT_EQ(r.bytes, 0u);
        // Reading on from byte 10 shows that the refused copy did not move the source's position,
        // so a caller can fall back to a buffer without seeking.
        EXPECT_EQ(readRest(in, 1 << 16), bytes.substr(10));
        EXPECT_TRUE(out.close().ok());
        EXPECT_EQ(dir.read("copy"), "");
        return;
    }
    // One call may copy less than asked, so the caller repeats it until 0 bytes report the end.
    // The first result is counted here as well.
    while (r.ok() && r.bytes > 0) {
        copied += r.bytes;
        r = out.copyFrom(in, bytes.size());
    }
    ASSERT_TRUE(r.ok()) << r.status.systemText;
    // Of 2097929 bytes all but the 10 skipped ones, 2097919, must have been counted.
    EXPECT_EQ(copied, bytes.size() - 10);
    EXPECT_TRUE(out.close().ok());
    EXPECT_EQ(dir.read("copy"), bytes.substr(10));
}

TEST(FileIo, FlushesFilesAndFolders) {
    TempDir dir;
    const std::string file = dir.write("Urlaub.sorvx", "x");
    EXPECT_TRUE(flushFile(file).ok());
    EXPECT_TRUE(flushFolder(dir.str()).ok());
    const IoResult missing = flushFile(dir.file("none"));
    EXPECT_EQ(missing.error, IoError::System);
    EXPECT_FALSE(missing.systemText.empty());
    // A batch of files still being written.
    File first, second;
    ASSERT_TRUE(first.createNew(dir.file("a.tmp"), {.locked = true}).ok());
    ASSERT_TRUE(second.createNew(dir.file("b.tmp"), {.locked = true}).ok());
    ASSERT_TRUE(first.writeAll("a", 1).ok());
    // One of the two files is still empty, and both stay open and locked during the flush.
    EXPECT_TRUE(flushOpenFilesIn(dir.str(), {&first, &second}).ok());
    // An empty batch is a success and not an error.
    EXPECT_TRUE(flushOpenFilesIn(dir.str(), {}).ok());
#ifndef _WIN32
    EXPECT_EQ(flushFolder(dir.file("none")).error, IoError::System);
    // A missing folder makes the whole call fail, even though the file in the list is open and
    // could be flushed.
    EXPECT_EQ(flushOpenFilesIn(dir.file("none"), {&first}).error, IoError::System);
    makeLinkToFile(dir);
    EXPECT_EQ(flushFile(dir.file("x.sorvx")).error, IoError::System);  // not followed
#endif
}

TEST(FileIo, WriteAllowedFollowsTheRightsOrTheReadOnlyAttribute) {
    TempDir dir;
    const std::string path = dir.write("Urlaub.sorvx", "x");
    EXPECT_TRUE(writeAllowed(path));
    // Takes the right to write from owner, group and others alike, so it does not matter which of
    // them applies to the user running the test.
    fs::permissions(dir.path() / "Urlaub.sorvx",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
#ifndef _WIN32
    // Root may write it all the same, and is told so.
    EXPECT_EQ(writeAllowed(path), ::geteuid() == 0);
#else
    EXPECT_FALSE(writeAllowed(path));
#endif
}

}  // namespace
}  // namespace sorvinex::platform
