#include "core/catalogue/folder_walk.h"

#include <algorithm>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "core/util/utf8.h"
#include "platform/dir_listing.h"
#include "platform/drives.h"

namespace sorvinex {

int CompareFileEntries(const TFileEntry& a, const TFileEntry& b) noexcept {
    return compareEntryNames(a.Name, b.Name);
}

std::string KuerzePfad(std::string_view pfad, std::size_t maxLen) {
    if (pfad.size() <= maxLen)
        return std::string(pfad);
    constexpr std::string_view kDots = "...";
    if (maxLen <= kDots.size())
        return std::string(kDots.substr(0, maxLen));
    std::string r;
    r.reserve(maxLen);
    r += kDots;
    // The cut falls on a character, so the result may be a few bytes shorter than maxLen.
    r += utf8TailBytes(pfad, maxLen - kDots.size());
    return r;
}

walk::Volume walk::volumeOf(const std::string& directory) {
    return Volume{driveLetterOf(directory), platform::volumeLabel(directory)};
}

namespace {

// The window finds the root line again by the folder text it gave, so a folder that
// already ends in a separator is written as given.
std::string rootText(const std::string& directory) {
    if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\'))
        return directory;
    return rootLineText(directory);
}

// The folders listed so far, by identity: open addressing, no allocation per folder.
class IdentitySet {
public:
    // False when `id` was in the set already.
    bool insert(const platform::FolderIdentity& id) {
        if (id == kFree) {  // no file system gives it; kept aside all the same
            const bool first = !hasFreeValue_;
            hasFreeValue_ = true;
            return first;
        }
        if ((size_ + 1) * 10 > slots_.size() * 7)
            grow();
        for (std::size_t i = slotOf(id);; i = (i + 1) & (slots_.size() - 1)) {
            platform::FolderIdentity& s = slots_[i];
            if (s == kFree) {
                s = id;
                ++size_;
                return true;
            }
            if (s == id)
                return false;
        }
    }

private:
    static constexpr platform::FolderIdentity kFree{~std::uint64_t{0}, ~std::uint64_t{0}};

    std::size_t slotOf(const platform::FolderIdentity& id) const {
        std::uint64_t h = id.index * 0x9e3779b97f4a7c15ull ^ id.volume * 0xc2b2ae3d27d4eb4full;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & (slots_.size() - 1);
    }

    void grow() {
        std::vector<platform::FolderIdentity> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, kFree);
        size_ = 0;
        for (const platform::FolderIdentity& s : old) {
            if (!(s == kFree))
                insert(s);
        }
    }

    std::vector<platform::FolderIdentity> slots_;
    std::size_t size_ = 0;
    bool hasFreeValue_ = false;
};

// One open folder of the walk. Levels are kept when the walk goes back up, so the next
// folder at the same depth reuses the vector and the names' storage.
struct Level {
    platform::OpenFolder folder;
    std::vector<TFileEntry> entries;  // the first `count` belong to the current folder
    std::size_t count = 0;
    std::size_t next = 0;
    std::size_t pathBase = 0;  // bytes of the relative path before this folder's names
    std::optional<platform::FolderIdentity> identity;
    std::optional<platform::FileSystemType> fileSystem;

    void reset(std::size_t base) {
        folder.close();
        count = next = 0;
        pathBase = base;
        identity.reset();
        fileSystem.reset();
    }
};

class Walk final : platform::ListingSink {
public:
    Walk(CatalogueWriter& writer, WalkObserver& observer, WalkOutcome& outcome,
         const FileSystemTypeOf* typeOf, const LevelSort& sortLevel)
        : writer_(writer),
          observer_(observer),
          outcome_(outcome),
          typeOf_(typeOf),
          sortLevel_(sortLevel) {}

    // Depth-first, without recursion: a deep tree needs no deep stack. False when the
    // folder itself cannot be opened.
    bool run(const std::string& directory) {
        levels_.resize(1);
        levels_[0].reset(0);
        path_.clear();
        if (!levels_[0].folder.open(directory))
            return false;
        {
            Level& root = levels_[0];
            root.identity = root.folder.identity();
            if (root.identity)
                seen_.insert(*root.identity);
            root.fileSystem = typeOf_ ? (*typeOf_)({}) : root.folder.fileSystemType();
            rootIsPseudo_ = root.fileSystem && platform::isPseudoFileSystem(*root.fileSystem);
            listInto(0);
        }
        std::size_t depth = 0;
        for (;;) {
            if (!writer_.ok())
                return true;
            Level& level = levels_[depth];
            if (level.next == level.count) {
                level.folder.close();
                if (depth == 0)
                    return true;
                --depth;
                continue;
            }
            const TFileEntry& entry = level.entries[level.next++];
            if (observer_.stopRequested()) {
                stopped_ = true;
                if (entry.IsDirectory)
                    observer_.stoppedBeforeFolder();
                level.next = level.count;
                continue;
            }
            path_.resize(level.pathBase);
            appendName(entry.Name);
            if (!entry.IsDirectory) {
                writer_.fileLine(path_);
                ++outcome_.files;
                continue;
            }
            writer_.folderLine(path_);
            ++outcome_.folders;
            observer_.enteringFolder(path_);
            if (enter(depth))
                ++depth;
        }
    }

    bool stopped() const { return stopped_; }

private:
    void entry(std::string_view name, bool isDirectory, bool isLink) override {
        Level& level = *filling_;
        if (level.count == level.entries.size())
            level.entries.emplace_back();
        TFileEntry& e = level.entries[level.count++];
        e.Name.assign(name.data(), name.size());
        e.IsDirectory = isDirectory;
        e.IsLink = isLink;
    }

    void appendName(const std::string& name) {
        if (name.find('\\') == std::string::npos) {
            path_ += name;
        } else {
            path_ += childRelativePath({}, name);
        }
    }

    // Opens and lists the folder of the entry just written at `depth` as level depth + 1;
    // false when it gives no entries (cannot be opened, was listed before, or lies on a
    // pseudo file system).
    bool enter(std::size_t depth) {
        if (levels_.size() == depth + 1)
            levels_.emplace_back();
        const std::size_t c = depth + 1;
        Level& child = levels_[c];
        child.reset(path_.size() + 1);
        const Level& parent = levels_[depth];
        const TFileEntry& folder = parent.entries[parent.next - 1];
        if (!openChild(depth, folder.Name, child.folder))
            return false;
        // The descriptor just opened says which folder this is: the one system call that
        // keeps links, link chains and second mounts from listing a folder twice.
        child.identity = child.folder.identity();
        if (child.identity ? !seen_.insert(*child.identity) : folder.IsLink) {
            ++outcome_.foldersSeenBefore;
            child.folder.close();
            return false;
        }
        const bool otherDevice = !child.identity || !parent.identity ||
                                 child.identity->volume != parent.identity->volume;
        if (typeOf_) {
            child.fileSystem = (*typeOf_)(path_);
        } else if (otherDevice) {
            child.fileSystem = child.folder.fileSystemType();
        } else {
            child.fileSystem = parent.fileSystem;
        }
        const bool otherFileSystem = otherDevice || child.fileSystem != parent.fileSystem;
        // Below a pseudo root, links lead to the whole machine (a process's root and
        // working folder): the walk stays in the file system the user chose.
        if (otherFileSystem &&
            ((child.fileSystem && platform::isPseudoFileSystem(*child.fileSystem)) ||
             (rootIsPseudo_ && folder.IsLink))) {
            ++outcome_.pseudoFolders;
            child.folder.close();
            return false;
        }
        path_ += '\\';
        listInto(c);
        if (c >= platform::kHeldFolderLimit)
            child.folder.close();
        return true;
    }

    // Opens `name` inside level `p`. Deep levels do not hold their folder open; their path
    // is opened again from the deepest held level, one name at a time.
    bool openChild(std::size_t p, std::string_view name, platform::OpenFolder& out) {
        if (levels_[p].folder.isOpen())
            return out.openChild(levels_[p].folder, name);
        std::size_t held = p;
        while (held > 0 && !levels_[held].folder.isOpen())
            --held;
        if (!levels_[held].folder.isOpen())
            return false;
        platform::OpenFolder hop;
        const platform::OpenFolder* from = &levels_[held].folder;
        for (std::size_t j = held + 1; j <= p; ++j) {
            const Level& up = levels_[j - 1];
            platform::OpenFolder step;
            if (!step.openChild(*from, up.entries[up.next - 1].Name))
                return false;
            hop = std::move(step);
            from = &hop;
        }
        return out.openChild(*from, name);
    }

    void listInto(std::size_t depth) {
        Level& level = levels_[depth];
        filling_ = &level;
        lister_.list(level.folder, *this);  // a folder that cannot be read keeps what it gave
        filling_ = nullptr;
        if (sortLevel_) {
            sortLevel_(std::span<TFileEntry>(level.entries.data(), level.count));
            return;
        }
        std::sort(
            level.entries.begin(), level.entries.begin() + level.count,
            [](const TFileEntry& a, const TFileEntry& b) { return CompareFileEntries(a, b) < 0; });
    }

    CatalogueWriter& writer_;
    WalkObserver& observer_;
    WalkOutcome& outcome_;
    const FileSystemTypeOf* typeOf_;
    const LevelSort& sortLevel_;
    platform::FolderLister lister_;
    std::vector<Level> levels_;
    IdentitySet seen_;
    Level* filling_ = nullptr;
    std::string path_;  // relative path of the current entry, joined with "\"
    bool stopped_ = false;
    bool rootIsPseudo_ = false;
};

WalkOutcome walkInto(const WalkRequest& request, WalkObserver& observer,
                     const FileSystemTypeOf* typeOf) {
    WalkOutcome outcome;
    CatalogueWriter writer;
    std::string why;
    if (!writer.openFile(request.target, &why)) {
        outcome.error = "\"" + request.target + "\": " + why;
        return outcome;
    }
    if (const auto& h = request.header) {
        writer.driveLine(h->driveLetter, h->driveLabel);
        writer.rootLine(h->root);
        if (h->comment)
            writer.commentLine(*h->comment);
        if (h->emptyLine)
            writer.emptyLine();
    } else {
        const walk::Volume drive = walk::volumeOf(request.directory);
        writer.driveLine(drive.letter, drive.label);
        writer.rootLine(rootText(request.directory));
        if (request.comment)
            writer.commentLine(*request.comment);
        writer.emptyLine();
    }

    Walk walk(writer, observer, outcome, typeOf, request.sortLevel);
    if (!walk.run(request.directory)) {
        writer.abandon();
        outcome.error = "Das Verzeichnis \"" + request.directory + "\" kann nicht gelesen werden.";
        return outcome;
    }

    if (writer.ok() && (walk.stopped() || observer.stopRequested())) {
        writer.abandon();
        outcome.result = WalkResult::Stopped;
        return outcome;
    }
    if (!writer.commit(&why)) {
        writer.abandon();
        outcome.error = "Schreibfehler in \"" + request.target + "\": " + why;
        return outcome;
    }
    outcome.result = WalkResult::Complete;
    return outcome;
}

}  // namespace

WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer) {
    return walkInto(request, observer, nullptr);
}

WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer,
                           const FileSystemTypeOf& typeOf) {
    return walkInto(request, observer, typeOf ? &typeOf : nullptr);
}

}  // namespace sorvinex
