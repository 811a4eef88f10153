/*
 * Walks a folder tree and writes it as a catalogue, then commits the result or abandons it.
 * walkInto opens the folder and the target, writes the head lines and lets Walk run over the tree,
 * with a stack of Level objects in place of recursion. For each subfolder, Walk::enter opens it,
 * decides by identity, resolved path and file system whether it may be walked, and lists it into
 * the next level. Counts and refusals collect in the shared WalkOutcome, from which
 * notEnteredSentence makes a summary. The current relative path is one string, cut back and
 * extended as the walk moves, so its state matters to nearly every step.
 */
#include "core/catalogue/folder_walk.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "core/util/fs_path.h"
#include "core/util/utf8.h"
#include "platform/dir_listing.h"
#include "platform/drives.h"

namespace sorvinex {

// Only the names count, so folders and files are mixed in one order. The sign of the result is
// what the sort in listInto uses.
int CompareFileEntries(const TFileEntry& a, const TFileEntry& b) noexcept {
    return compareEntryNames(a.Name, b.Name);
}

// Keeps the end of the path, where the name is. The limit is in bytes: with maxLen 10 a longer
// ASCII path becomes "..." and its last 7 bytes, and with maxLen 2 only ".." is left.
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

std::string notEnteredSentence(const WalkOutcome& outcome) {
    struct Part {
        std::uint64_t count;
        const char* one;
        const char* many;
    };
    const Part parts[] = {
        {outcome.linksNotEntered, "Verknüpfung auf einen Ordner", "Verknüpfungen auf Ordner"},
        {outcome.pseudoFolders, "Ordner eines virtuellen Dateisystems",
         "Ordner virtueller Dateisysteme"},
        {outcome.unreadableFolders, "nicht lesbarer Ordner", "nicht lesbare Ordner"},
        {outcome.ownAncestors, "in sich selbst eingehängter Ordner",
         "in sich selbst eingehängte Ordner"},
    };
    std::string sentence;
    // One link and three unreadable folders give "Nicht durchsucht wurden: 1 Verknüpfung auf einen
    // Ordner, 3 nicht lesbare Ordner." The lead-in is added with the first count above zero, so
    // the result stays empty when there is none.
    for (const Part& p : parts) {
        if (p.count == 0)
            continue;
        sentence += sentence.empty() ? "Nicht durchsucht wurden: " : ", ";
        sentence += std::to_string(p.count) + " " + (p.count == 1 ? p.one : p.many);
    }
    return sentence.empty() ? sentence : sentence + ".";
}

std::string notEnteredLogText(const std::string& relativePath, NotEntered why) {
    const char* reason = "";
    switch (why) {
        case NotEntered::LinkIntoTree:
            reason = "Verknüpfung auf einen Ordner im Archiv";
            break;
        case NotEntered::LinkAboveTree:
            reason = "Verknüpfung auf einen Ordner, der das Archiv enthält";
            break;
        case NotEntered::LinkEnteredBefore:
            reason = "Verknüpfung auf einen schon durchsuchten Ordner";
            break;
        case NotEntered::LinkUnknownTarget:
            reason = "Verknüpfung mit unbekanntem Ziel";
            break;
        case NotEntered::OwnAncestor:
            reason = "in sich selbst eingehängter Ordner";
            break;
        case NotEntered::PseudoFileSystem:
            reason = "virtuelles Dateisystem";
            break;
        case NotEntered::Unreadable:
            reason = "nicht lesbar";
            break;
    }
    return "Aktiv: ListDirectory - nicht durchsucht (" + std::string(reason) + "): " + relativePath;
}

std::string folderUnreadableText(const std::string& folder) {
    return "Das Verzeichnis \r\n" + folder + "\r\nkann nicht gelesen werden. Vorgang abgebrochen.";
}

walk::Volume walk::volumeOf(const std::string& directory) {
    return Volume{driveLetterOf(directory), platform::volumeLabel(directory)};
}

namespace {

// A folder that already ends in a separator keeps it as given; a Windows root line holds
// backslashes only, whatever a dialog gave ("C:/x/y/").
std::string rootText(const std::string& directory) {
    // Without a separator at the end, the text is left to rootLineText; the code below handles
    // only paths that end in one.
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\'))
        return rootLineText(directory);
    std::string r = directory;
    if (catalogueSeparator(r) == '\\')
        std::replace(r.begin(), r.end(), '/', '\\');
    return r;
}

// Identities of folders: open addressing, no allocation per folder.
class IdentitySet {
public:
    // False when `id` was in the set already.
    bool insert(const platform::FolderIdentity& id) {
        if (id == kFree) {  // no file system gives it; kept aside all the same
            const bool first = !hasFreeValue_;
            hasFreeValue_ = true;
            return first;
        }
        // Grows before the table is more than 70 % full: with 64 slots the 45th identity triggers
        // it, as 450 > 448. An empty table grows at once. The free slots that remain are what ends
        // the probing loops here and in contains.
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

    bool contains(const platform::FolderIdentity& id) const {
        if (id == kFree)
            return hasFreeValue_;
        // Without slots the mask in slotOf would be all ones and the index would lie outside the
        // vector.
        if (slots_.empty())
            return false;
        for (std::size_t i = slotOf(id);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == id)
                return true;
            // Identities are never removed, so the first free slot on the probe path proves that
            // `id` is absent.
            if (slots_[i] == kFree)
                return false;
        }
    }

private:
    // Marks a free slot. A real identity with this value could not be told from one, hence the
    // separate flag hasFreeValue_.
    static constexpr platform::FolderIdentity kFree{~std::uint64_t{0}, ~std::uint64_t{0}};

    std::size_t slotOf(const platform::FolderIdentity& id) const {
        std::uint64_t h = id.index * 0x9e3779b97f4a7c15ull ^ id.volume * 0xc2b2ae3d27d4eb4full;
        // Folds high bits into the low ones, since the mask keeps only those. The mask needs a
        // power of two as table size, which grow maintains by starting at 64 and doubling.
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & (slots_.size() - 1);
    }

    void grow() {
        std::vector<platform::FolderIdentity> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, kFree);
        // insert counts every identity again, so the count starts from zero. The doubled table is
        // far below its limit, so these inserts do not grow it again.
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

bool known(const std::optional<platform::FolderIdentity>& id) {
    return id && id->known();
}

#ifdef _WIN32
constexpr char kNativeSeparator = '\\';
#else
constexpr char kNativeSeparator = '/';
#endif

// `inner` is `outer` or lies below it (resolved absolute paths).
bool pathWithin(const std::string& inner, const std::string& outer) {
    // The character after the common part decides: "/a/bc" begins with "/a/b" but does not lie in
    // it, while "/a/b/c" does. An `outer` that ends in a separator, such as "/", needs no further
    // check. An empty path means unknown and matches nothing.
    if (inner.empty() || outer.empty() || inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || outer.back() == kNativeSeparator ||
           inner[outer.size()] == kNativeSeparator;
}

// One open folder of the walk. Levels are kept when the walk goes back up, so the next
// folder at the same depth reuses the vector and the names' storage.
struct Level {
    platform::OpenFolder folder;
    std::vector<TFileEntry> entries;  // the first `count` belong to the current folder
    std::size_t count = 0;
    // Index of the entry to handle next. While a subfolder is being walked, entries[next - 1] is
    // the entry that led into it; enter and openChild depend on that.
    std::size_t next = 0;
    std::size_t pathBase = 0;  // bytes of the relative path before this folder's names
    std::optional<platform::FolderIdentity> identity;
    std::optional<platform::FileSystemType> fileSystem;

    void reset(std::size_t base) {
        folder.close();
        // The entries are not cleared, only no longer counted, which is what keeps their storage
        // for reuse.
        count = next = 0;
        pathBase = base;
        identity.reset();
        fileSystem.reset();
    }
};

// open must succeed before run, and storeDetails and leaveOut belong before run too. The lister
// hands its entries back through the ListingSink methods, which fill the level that listInto has
// selected. The observer, outcome, probe and sort function are held by reference and must outlive
// the walk.
class Walk final : platform::ListingSink {
public:
    Walk(WalkObserver& observer, WalkOutcome& outcome, const WalkProbe& probe,
         const LevelSort& sortLevel)
        : observer_(observer), outcome_(outcome), probe_(probe), sortLevel_(sortLevel) {}

    // False when the folder itself cannot be opened.
    bool open(const std::string& directory) {
        levels_.resize(1);
        levels_[0].reset(0);
        path_.clear();
        return levels_[0].folder.open(directory);
    }

    // Depth-first, without recursion: a deep tree needs no deep stack.
    void run(CatalogueWriter& writer) {
        {
            // This reference ends with the block, because enter may add levels and so move the
            // vector's elements.
            Level& root = levels_[0];
            root.identity = identityOf(root.folder);
            root.fileSystem =
                probe_.fileSystemOf ? probe_.fileSystemOf({}) : root.folder.fileSystemType();
            rootIsPseudo_ = root.fileSystem && platform::isPseudoFileSystem(*root.fileSystem);
            // An unreadable root is counted and reported with an empty path; the entries it gave
            // before failing are still walked.
            if (!listInto(0))
                notEntered(NotEntered::Unreadable);
        }
        std::size_t depth = 0;
        for (;;) {
            // After a write error there is no point in going on; walkInto learns of it from
            // commit.
            if (!writer.ok())
                return;
            Level& level = levels_[depth];
            // This folder is finished. Its parent's next already points past it, so going up
            // simply resumes there.
            if (level.next == level.count) {
                level.folder.close();
                if (depth == 0)
                    return;
                --depth;
                continue;
            }
            const TFileEntry& entry = level.entries[level.next++];
            // Skipping the rest of this level sends the loop up to the parent, where the request
            // is asked for again. The walk thus unwinds level by level and closes each folder on
            // its way.
            if (observer_.stopRequested()) {
                stopped_ = true;
                if (entry.IsDirectory)
                    observer_.stoppedBeforeFolder();
                level.next = level.count;
                continue;
            }
            // Cuts the path back to this folder's prefix. After "a\b\c.txt" with pathBase 4,
            // "a\b\" is left for the next name.
            path_.resize(level.pathBase);
            appendName(entry.Name);
            if (!entry.IsDirectory) {
                writer.fileLine(path_);
                ++outcome_.files;
                if (details_) {
                    writer.infoLine({entry.Details.size, entry.Details.modified});
                    outcome_.bytes += entry.Details.size.value_or(0);
                }
                continue;
            }
            writer.folderLine(path_);
            ++outcome_.folders;
            // Copied because enter may add a level and move the vector; `level` and `entry` are
            // not used after that call.
            const platform::EntryStat stat = details_ ? entry.Details : platform::EntryStat{};
            observer_.enteringFolder(path_);
            enteredLink_ = false;
            const bool listed = enter(depth);
            // Written only after enter, since only then is it known whether a link was entered and
            // the target's time applies. It still precedes the folder's contents, which later
            // rounds of the loop write.
            if (details_)
                writer.infoLine({std::nullopt, enteredLink_ ? stat.targetModified : stat.modified});
            if (listed)
                ++depth;
        }
    }

    void storeDetails(bool on) { details_ = on; }

    bool stopped() const { return stopped_; }
    // A catalogue folder inside the tree holds the writer's own temporary file.
    void leaveOut(std::string fileName) { ownTemporary_ = std::move(fileName); }

private:
    void entry(std::string_view name, bool isDirectory, bool isLink) override {
        if (!isDirectory && name == ownTemporary_)
            return;
        Level& level = *filling_;
        if (level.count == level.entries.size())
            level.entries.emplace_back();
        TFileEntry& e = level.entries[level.count++];
        e.Name.assign(name.data(), name.size());
        e.IsDirectory = isDirectory;
        e.IsLink = isLink;
    }

    void detailedEntry(std::string_view name, bool isDirectory, bool isLink,
                       const platform::EntryStat& stat) override {
        entry(name, isDirectory, isLink);
        filling_->entries[filling_->count - 1].Details = stat;
    }

    void appendName(const std::string& name) {
        // A backslash joins the parts of a catalogue path, so a name that contains one cannot be
        // appended as it is and goes through childRelativePath.
        if (name.find('\\') == std::string::npos) {
            path_ += name;
        } else {
            path_ += childRelativePath({}, name);
        }
    }

    std::optional<platform::FolderIdentity> identityOf(const platform::OpenFolder& folder) const {
        // The probe, if set, sees the real identity and may replace it. It is given path_, which
        // must name the folder in question without a separator at its end.
        std::optional<platform::FolderIdentity> id = folder.identity();
        return probe_.identityOf ? probe_.identityOf(path_, id) : id;
    }

    void notEntered(NotEntered why) {
        // The four link reasons share one counter; the exact reason reaches only the observer.
        switch (why) {
            case NotEntered::LinkIntoTree:
            case NotEntered::LinkAboveTree:
            case NotEntered::LinkEnteredBefore:
            case NotEntered::LinkUnknownTarget:
                ++outcome_.linksNotEntered;
                break;
            case NotEntered::OwnAncestor:
                ++outcome_.ownAncestors;
                break;
            case NotEntered::PseudoFileSystem:
                ++outcome_.pseudoFolders;
                break;
            case NotEntered::Unreadable:
                ++outcome_.unreadableFolders;
                break;
        }
        observer_.folderNotEntered(path_, why);
    }

    // A folder mounted inside itself would be walked without end.
    bool isOpenAbove(std::size_t depth, const platform::FolderIdentity& id) const {
        for (std::size_t i = 0; i <= depth; ++i) {
            // A level without an identity holds nullopt, which equals no identity, so it can never
            // match by accident.
            if (levels_[i].identity == id)
                return true;
        }
        return false;
    }

    // Where the root lies, asked once, at the first link.
    const platform::FolderLocation& rootLocation() {
        if (!rootLocation_) {
            rootLocation_ = levels_[0].folder.location();
            // The chain begins with the folder itself. Its first identity is replaced by the one
            // the walk uses, so that a value from the probe also takes part in the comparisons of
            // linkRefusal.
            if (!rootLocation_->chain.empty())
                rootLocation_->chain.front() =
                    levels_[0].identity.value_or(platform::FolderIdentity{});
        }
        return *rootLocation_;
    }

    // Where the folder `child`, opened through a link, really lies.
    platform::FolderLocation linkTarget(const Level& child) {
        const std::optional<platform::FolderIdentity>& rootId = levels_[0].identity;
        platform::FolderLocation target =
            child.folder.location(known(rootId) ? rootId : std::nullopt);
        if (!target.chain.empty())
            target.chain.front() = child.identity.value_or(platform::FolderIdentity{});
        return target;
    }

    // Why the link to `target` (the folder `child`) is not entered; nullopt: it is.
    std::optional<NotEntered> linkRefusal(const Level& child,
                                          const platform::FolderLocation& target) {
        const platform::FolderLocation& root = rootLocation();
        const std::optional<platform::FolderIdentity>& rootId = levels_[0].identity;
        const bool idKnown = known(child.identity);
        // The link leads into the tree if its path lies below the root's, or if the root is among
        // the folders above the target. The second test also works where a path could not be
        // resolved. A link to the root itself ends here too.
        bool inside = pathWithin(target.path, root.path);
        for (const platform::FolderIdentity& id : target.chain)
            inside = inside || (id.known() && known(rootId) && id == *rootId);
        if (inside)
            return NotEntered::LinkIntoTree;
        // The reverse case: with root "/data/a", a link to "/data" would bring the walk back into
        // its own tree.
        bool above = pathWithin(root.path, target.path);
        for (const platform::FolderIdentity& id : root.chain)
            above = above || (idKnown && id == *child.identity);
        if (above)
            return NotEntered::LinkAboveTree;
        // With neither identity nor path, none of these tests can tell where the link leads, so it
        // is refused.
        if (!idKnown && target.path.empty())
            return NotEntered::LinkUnknownTarget;
        // Either match is enough. Two links to one folder thus give its contents once, under the
        // link that came first.
        if ((idKnown && linkTargets_.contains(*child.identity)) ||
            (!target.path.empty() && linkPaths_.count(target.path)))
            return NotEntered::LinkEnteredBefore;
        return std::nullopt;
    }

    void linkEntered(const Level& child, platform::FolderLocation&& target) {
        // Called only when no refusal is left, so a link that was turned down does not block a
        // later one. run reads the flag to choose the time for the info line.
        enteredLink_ = true;
        if (known(child.identity))
            linkTargets_.insert(*child.identity);
        if (!target.path.empty())
            linkPaths_.insert(std::move(target.path));
    }

    // Opens and lists the folder of the entry just written at `depth` as level depth + 1;
    // false when it gives no entries (not entered, or cannot be opened).
    bool enter(std::size_t depth) {
        // Must come before the references below are taken, because adding a level may move the
        // others.
        if (levels_.size() == depth + 1)
            levels_.emplace_back();
        const std::size_t c = depth + 1;
        Level& child = levels_[c];
        // One more than the path for the separator added further down: "a\b" has 3 bytes, so the
        // names of this folder begin at 4.
        child.reset(path_.size() + 1);
        const Level& parent = levels_[depth];
        const TFileEntry& folder = parent.entries[parent.next - 1];
        if (!openChild(depth, folder.Name, child.folder)) {
            notEntered(NotEntered::Unreadable);
            return false;
        }
        // Asked of the opened folder, so for a link it is the identity of the target.
        child.identity = identityOf(child.folder);
        std::optional<NotEntered> refusal;
        platform::FolderLocation target;
        if (folder.IsLink) {
            target = linkTarget(child);
            refusal = linkRefusal(child, target);
        } else if (known(child.identity) && isOpenAbove(depth, *child.identity)) {
            refusal = NotEntered::OwnAncestor;
        }
        if (refusal) {
            child.folder.close();
            notEntered(*refusal);
            return false;
        }
        // A missing identity counts as another device, so the file system is then asked for
        // instead of being taken from the parent.
        const bool otherDevice = !child.identity || !parent.identity ||
                                 child.identity->volume != parent.identity->volume;
        if (probe_.fileSystemOf) {
            child.fileSystem = probe_.fileSystemOf(path_);
        } else if (otherDevice) {
            child.fileSystem = child.folder.fileSystemType();
        } else {
            // On the same device the type is inherited, which saves a query for each folder.
            child.fileSystem = parent.fileSystem;
        }
        // Only a change of file system can lead to a refusal here, so a pseudo file system chosen
        // as root is itself walked.
        const bool otherFileSystem = otherDevice || child.fileSystem != parent.fileSystem;
        // Below a pseudo root, links lead to the whole machine (a process's root and
        // working folder): the walk stays in the file system the user chose.
        if (otherFileSystem &&
            ((child.fileSystem && platform::isPseudoFileSystem(*child.fileSystem)) ||
             (rootIsPseudo_ && folder.IsLink))) {
            child.folder.close();
            notEntered(NotEntered::PseudoFileSystem);
            return false;
        }
        if (folder.IsLink)
            linkEntered(child, std::move(target));
        path_ += '\\';
        if (!listInto(c)) {
            // The observer must get the path without the separator. It is put back because
            // pathBase counts it: resize in run would otherwise fill the gap with a null byte. The
            // folder still counts as listed, so the entries it did give are walked.
            path_.pop_back();
            notEntered(NotEntered::Unreadable);
            path_ += '\\';
        }
        // Limits how many folders are open at once, however deep the tree is. openChild finds the
        // way back to the closed ones.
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
        // With levels 0 to 2 held and p = 4, the loop starts at level 2, opens level 3 by the name
        // of level 2's current entry and then level 4 by that of level 3. `name` is opened from
        // there.
        for (std::size_t j = held + 1; j <= p; ++j) {
            const Level& up = levels_[j - 1];
            platform::OpenFolder step;
            if (!step.openChild(*from, up.entries[up.next - 1].Name))
                return false;
            // `from` may point to hop, so the next folder is opened into `step` first and replaces
            // hop only when the old one is no longer needed.
            hop = std::move(step);
            from = &hop;
        }
        return out.openChild(*from, name);
    }

    // False when the folder could not be read (what it gave is kept).
    bool listInto(std::size_t depth) {
        Level& level = levels_[depth];
        // entry and detailedEntry write to this level, so it is set only while the lister runs.
        filling_ = &level;
        const bool read = lister_.list(level.folder, *this, details_);
        filling_ = nullptr;
        if (sortLevel_) {
            // Only the first `count` entries are passed on; those behind them are left over from
            // an earlier folder at this depth. A given sort function replaces the standard order
            // entirely.
            sortLevel_(std::span<TFileEntry>(level.entries.data(), level.count));
            return read;
        }
        std::sort(
            level.entries.begin(), level.entries.begin() + level.count,
            [](const TFileEntry& a, const TFileEntry& b) { return CompareFileEntries(a, b) < 0; });
        return read;
    }

    WalkObserver& observer_;
    WalkOutcome& outcome_;
    const WalkProbe& probe_;
    const LevelSort& sortLevel_;
    platform::FolderLister lister_;
    // Levels 0 to the current depth are the path from the root; deeper ones are finished and wait
    // for reuse.
    std::vector<Level> levels_;
    std::optional<platform::FolderLocation> rootLocation_;
    IdentitySet linkTargets_;          // folders entered through links
    std::set<std::string> linkPaths_;  // the same by resolved path
    Level* filling_ = nullptr;
    std::string path_;  // relative path of the current entry, joined with "\"
    bool stopped_ = false;
    bool rootIsPseudo_ = false;
    bool details_ = false;
    bool enteredLink_ = false;  // the folder just written was a link the walk entered
    std::string ownTemporary_;
};

std::string utcNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return utcTimeText(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

WalkOutcome walkInto(const WalkRequest& request, WalkObserver& observer, const WalkProbe& probe) {
    WalkOutcome outcome;
    Walk walk(observer, outcome, probe, request.sortLevel);
    walk.storeDetails(request.details);
    // The folder is opened before the writer, so an unreadable one ends the call before the target
    // is touched.
    if (!walk.open(request.directory)) {
        outcome.result = WalkResult::Unreadable;
        outcome.error = folderUnreadableText(request.directory);
        return outcome;
    }
    CatalogueWriter writer;
    std::string why;
    if (!writer.openFile(request.target, &why)) {
        outcome.error = "\"" + request.target + "\": " + why;
        return outcome;
    }
    // A given header supplies all head lines, its own comment included; request.comment and the
    // volume query serve only the other branch.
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

    // The name is known only once the writer has opened its file, and it must be set before run
    // lists the first folder.
    walk.leaveOut(fromPath(toPath(writer.temporaryPath()).filename()));
    walk.run(writer);
    // Written last because the sums are complete only after the walk. A stopped walk would give
    // partial sums and skips it.
    if (request.details && !walk.stopped()) {
        MediumInfo medium =
            probe.mediumOf ? probe.mediumOf(request.directory) : mediumOfFolder(request.directory);
        medium.files = outcome.files;
        medium.bytes = outcome.bytes;
        medium.read = utcNow();
        writer.mediumLine(medium);
    }

    // A write error takes precedence: it goes on to commit and is reported as an error, not as a
    // stop. Asking the observer again catches a request made after the last entry was handled.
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
    // With an empty probe the walk takes identities, file systems and medium data from the
    // platform.
    return walkInto(request, observer, WalkProbe{});
}

WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer,
                           const WalkProbe& probe) {
    return walkInto(request, observer, probe);
}

}  // namespace sorvinex
