#include "core/catalogue/folder_walk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "core/util/fs_path.h"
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
        if (slots_.empty())
            return false;
        for (std::size_t i = slotOf(id);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == id)
                return true;
            if (slots_[i] == kFree)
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
        slots_.assign(old.empty() ? 64 : old.size() * 2, kFree);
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
    if (inner.empty() || outer.empty() || inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || outer.back() == kNativeSeparator ||
           inner[outer.size()] == kNativeSeparator;
}

// A folder's entries as one listing gave them, unsorted.
struct Listing {
    std::vector<TFileEntry> entries;
    std::optional<platform::FolderIdentity> identity;
    bool read = false;            // listed to its end
    bool childrenQueued = false;  // its subfolders are all queued to be listed ahead
    bool justNow = false;         // listed by the walk's thread when it came to it
};

class CollectingSink final : public platform::ListingSink {
public:
    explicit CollectingSink(std::vector<TFileEntry>& into) : into_(into) {}
    void entry(std::string_view name, bool isDirectory, bool isLink) override {
        into_.push_back({std::string(name), isDirectory, isLink});
    }
    void detailedEntry(std::string_view name, bool isDirectory, bool isLink,
                       const platform::EntryStat& stat) override {
        into_.push_back({std::string(name), isDirectory, isLink, stat});
    }

private:
    std::vector<TFileEntry>& into_;
};

// Lists folders ahead of the walk on a few threads: on a cold disk each folder costs a wait
// for the device, and several requests in flight are served side by side. The walk still
// takes every folder in its own order and decides alone what it enters; a folder listed
// here is one it is likely to need (a real folder on the same device as its parent, below
// one it listed or that was listed here). At most kAhead folders are listed ahead and not
// yet taken; what the walk leaves behind is dropped.
class ListingPool {
public:
    static constexpr std::size_t kAhead = 512;
    // Folders waiting to be listed, at most (besides those the walk asks for).
    static constexpr std::size_t kWaiting = 8 * kAhead;
    // Times the walk looks again at a folder a thread is listing before it sleeps.
    static constexpr int kSpins = 200;

    ListingPool(std::string directory, unsigned threads, bool details)
        : directory_(std::move(directory)), details_(details) {
        if (!directory_.empty() && directory_.back() != '/' && directory_.back() != '\\')
            directory_ += kSeparator;
        pool_.reserve(threads);
        for (unsigned t = 0; t < threads; ++t)
            pool_.emplace_back([this] { work(); });
    }
    ~ListingPool() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : pool_)
            t.join();
    }
    ListingPool(const ListingPool&) = delete;
    ListingPool& operator=(const ListingPool&) = delete;

    // The real subfolders of a level just listed, in the order the walk takes them; their
    // relative paths are `base` + name. Names holding a "\\" are left to the walk (their
    // relative path is written differently).
    // `order` is the level's place in the walk (orderOf).
    void submitChildren(const std::string& base, const std::string& order,
                        std::span<const TFileEntry> entries,
                        const std::optional<platform::FolderIdentity>& parent) {
        if (!parent || !parent->known())
            return;
        std::vector<Child> children;
        for (std::size_t i = 0; i < entries.size(); ++i)
            children.push_back({&entries[i], static_cast<std::uint32_t>(i)});
        const std::vector<Queued> queued = prepare(base, order, children);
        if (queued.empty())
            return;
        std::lock_guard lock(m_);
        submitLocked(queued, parent->volume, false);
    }

    // The place of entry `index` of a level at place `order` in the walk: the walk takes
    // folders in the order of these texts (a folder before what lies below it).
    static std::string orderOf(const std::string& order, std::uint32_t index) {
        std::string o = order;
        for (int shift = 24; shift >= 0; shift -= 8)
            o += static_cast<char>((index >> shift) & 0xff);
        return o;
    }

    // The listing of `relativePath` when it is listed here: waits while a thread lists it.
    // Nothing when the walk must open and list it itself.
    std::optional<Listing> take(const std::string& relativePath) {
        std::unique_lock lock(m_);
        const auto it = jobs_.find(relativePath);
        if (it == jobs_.end())
            return std::nullopt;
        Job& job = it->second;
        if (job.state == Job::Waiting) {
            // Next in line and no thread at it yet: listed here, opened by its path as the
            // threads do (the walk's own parent may no longer be held open).
            const std::uint64_t volume = job.volume;
            waiting_.erase({job.order, &it->first});
            jobs_.erase(it);
            lock.unlock();
            Listing listing;
            if (!listFolder(relativePath, volume, listing, lister_))
                return std::nullopt;
            listing.justNow = true;
            return listing;
        }
        // A thread is at it: on a warm disk it is done in microseconds, sooner than a sleep
        // and a wake-up; on a cold one the walk sleeps until it is (its reads are already on
        // their way).
        // Only the walk erases a job a thread is at, so it stays while the walk waits.
        lock.unlock();
        for (int spin = 0; job.state.load(std::memory_order_acquire) != Job::Done && spin < kSpins;
             ++spin)
            std::this_thread::yield();
        lock.lock();
        if (job.state != Job::Done) {
            walkWaits_ = true;
            done_.wait(lock, [&] { return job.state == Job::Done; });
            walkWaits_ = false;
        }
        std::optional<Listing> out;
        if (job.listed)
            out = std::move(job.result);
        jobs_.erase(it);
        // Threads held back by the limit go on once half of it is taken: one wake-up for many
        // folders, not one for each.
        if (--inFlight_ == kAhead / 2)
            wake_.notify_all();
        return out;
    }

    // A folder listed ahead is still there as the same folder when the walk comes to it
    // (one removed meanwhile is not entered, as without listing ahead).
    bool stillThere(const std::string& relativePath,
                    const std::optional<platform::FolderIdentity>& listed) const {
        return platform::folderIdentityAt(nativePath(relativePath)) == listed;
    }

    // The walk will not come below `relativePath` (left, or not entered).
    void dropBelow(const std::string& relativePath) {
        std::lock_guard lock(m_);
        const std::string from = relativePath + '\\';
        const std::string to = relativePath + static_cast<char>('\\' + 1);
        bool freed = false;
        for (auto it = jobs_.lower_bound(from); it != jobs_.end() && it->first < to;) {
            Job& job = it->second;
            if (job.state == Job::Running) {
                job.dropped = true;
                ++it;
                continue;
            }
            if (job.state == Job::Waiting) {
                waiting_.erase({job.order, &it->first});
            } else {
                --inFlight_;
                freed = true;
            }
            it = jobs_.erase(it);
        }
        if (freed)
            wake_.notify_all();
    }

private:
#ifdef _WIN32
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif

    struct Job {
        enum State { Waiting, Running, Done };
        // Written under the lock; the walk also reads it without, while it waits for it.
        std::atomic<State> state{Waiting};
        std::uint64_t volume = 0;  // of the parent: a folder on another is left to the walk
        std::string order;         // its place in the walk: the first is taken first
        bool dropped = false;
        bool listed = false;
        Listing result;
    };
    using Jobs = std::map<std::string, Job>;

    struct Child {
        const TFileEntry* entry;
        std::uint32_t index;  // in its level, in the walk's order
    };

    struct Queued {
        std::string path;
        std::string order;
    };

    // The subfolders to queue, made before the lock is taken.
    static std::vector<Queued> prepare(const std::string& base, const std::string& order,
                                       std::span<const Child> children) {
        std::vector<Queued> out;
        for (const Child& c : children) {
            const TFileEntry& e = *c.entry;
            if (!e.IsDirectory || e.IsLink || e.Name.find('\\') != std::string::npos)
                continue;
            out.push_back({base + e.Name, orderOf(order, c.index)});
        }
        return out;
    }

    // False when not all are queued (too many wait already).
    bool submitLocked(const std::vector<Queued>& queued, std::uint64_t volume, bool fromPool) {
        for (const Queued& q : queued) {
            if (fromPool && jobs_.size() >= kWaiting)
                return false;
            auto [it, added] = jobs_.try_emplace(q.path);
            if (!added)
                continue;
            it->second.volume = volume;
            it->second.order = q.order;
            waiting_.emplace(it->second.order, &it->first);
        }
        // As many idle threads as there is new work for, no more.
        for (std::size_t n = std::min(queued.size(), idle_); n > 0; --n)
            wake_.notify_one();
        return true;
    }

    // Opens the folder by its path and lists it; false when it cannot be opened or lies on
    // another device than its parent (another file system, perhaps a pseudo one, is for the
    // walk to judge first).
    bool listFolder(const std::string& relative, std::uint64_t volume, Listing& listing,
                    platform::FolderLister& lister) const {
        platform::OpenFolder folder;
        if (!folder.open(nativePath(relative)))
            return false;
        listing.identity = folder.identity();
        if (!listing.identity || !listing.identity->known() || listing.identity->volume != volume)
            return false;
        CollectingSink sink(listing.entries);
        listing.read = lister.list(folder, sink, details_);
        return true;
    }

    std::string nativePath(const std::string& relative) const {
        std::string native = directory_ + relative;
        if (kSeparator != '\\')
            std::replace(native.begin(), native.end(), '\\', kSeparator);
        return native;
    }

    void work() {
        platform::FolderLister lister;
        std::unique_lock lock(m_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [&] { return stop_ || (!waiting_.empty() && inFlight_ < kAhead); });
            --idle_;
            if (stop_)
                return;
            const std::string* key = waiting_.begin()->second;
            waiting_.erase(waiting_.begin());
            const auto it = jobs_.find(*key);
            Job& job = it->second;
            job.state = Job::Running;
            ++inFlight_;
            const std::string relative = *key;
            const std::string order = job.order;
            const std::uint64_t volume = job.volume;
            lock.unlock();

            Listing listing;
            const bool listed = listFolder(relative, volume, listing, lister);
            // Its subfolders with their places, in the read-in order.
            std::vector<std::uint32_t> rank;
            std::vector<Child> children;
            if (listed) {
                const std::vector<TFileEntry>& entries = listing.entries;
                rank.resize(entries.size());
                for (std::uint32_t i = 0; i < rank.size(); ++i)
                    rank[i] = i;
                std::sort(rank.begin(), rank.end(), [&](std::uint32_t a, std::uint32_t b) {
                    return CompareFileEntries(entries[a], entries[b]) < 0;
                });
                for (std::uint32_t r = 0; r < rank.size(); ++r) {
                    const TFileEntry& e = entries[rank[r]];
                    if (e.IsDirectory && !e.IsLink)
                        children.push_back({&e, r});
                }
            }

            const std::vector<Queued> queued = prepare(relative + '\\', order, children);
            lock.lock();
            if (job.dropped) {
                jobs_.erase(it);
                --inFlight_;
                continue;
            }
            job.listed = listed;
            job.result = std::move(listing);
            job.state.store(Job::Done, std::memory_order_release);
            if (walkWaits_)
                done_.notify_one();
            if (listed && !stop_)
                job.result.childrenQueued = submitLocked(queued, volume, true);
        }
    }

    std::string directory_;
    const bool details_;
    platform::FolderLister lister_;  // the walk's thread, for a folder no thread has begun
    std::mutex m_;
    std::condition_variable wake_;  // the threads: work to do, or stop
    Jobs jobs_;
    // Waiting folders, the one to take next first.
    // Waiting folders by their place in the walk: the first is listed next.
    std::set<std::pair<std::string, const std::string*>> waiting_;
    std::size_t inFlight_ = 0;      // listing or listed, not yet taken
    std::size_t idle_ = 0;          // threads waiting for work
    std::condition_variable done_;  // the walk waits for a folder a thread is listing
    bool walkWaits_ = false;
    bool stop_ = false;
    std::vector<std::thread> pool_;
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
    std::string order;  // its place in the walk, for the threads that list ahead
    // Its relative path with the system's separators is its real path below the root (no
    // name on the way holds a "\\"): the threads can list below it.
    bool plainPath = true;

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
    Walk(WalkObserver& observer, WalkOutcome& outcome, const WalkProbe& probe,
         const LevelSort& sortLevel)
        : observer_(observer), outcome_(outcome), probe_(probe), sortLevel_(sortLevel) {}

    void listAheadWith(ListingPool* pool) { pool_ = pool; }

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
            Level& root = levels_[0];
            root.identity = identityOf(root.folder);
            root.fileSystem =
                probe_.fileSystemOf ? probe_.fileSystemOf({}) : root.folder.fileSystemType();
            rootIsPseudo_ = root.fileSystem && platform::isPseudoFileSystem(*root.fileSystem);
            if (!listInto(0))
                notEntered(NotEntered::Unreadable);
            listChildrenAhead(0);
        }
        std::size_t depth = 0;
        for (;;) {
            if (!writer.ok())
                return;
            Level& level = levels_[depth];
            if (level.next == level.count) {
                level.folder.close();
                if (depth == 0)
                    return;
                if (pool_)
                    pool_->dropBelow(path_.substr(0, level.pathBase - 1));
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
            const platform::EntryStat stat = details_ ? entry.Details : platform::EntryStat{};
            observer_.enteringFolder(path_);
            enteredLink_ = false;
            const bool listed = enter(depth);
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
        if (name.find('\\') == std::string::npos) {
            path_ += name;
        } else {
            path_ += childRelativePath({}, name);
        }
    }

    std::optional<platform::FolderIdentity> identityOf(const platform::OpenFolder& folder) const {
        std::optional<platform::FolderIdentity> id = folder.identity();
        return probe_.identityOf ? probe_.identityOf(path_, id) : id;
    }

    void notEntered(NotEntered why) {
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
            if (levels_[i].identity == id)
                return true;
        }
        return false;
    }

    // Where the root lies, asked once, at the first link.
    const platform::FolderLocation& rootLocation() {
        if (!rootLocation_) {
            rootLocation_ = levels_[0].folder.location();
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
        bool inside = pathWithin(target.path, root.path);
        for (const platform::FolderIdentity& id : target.chain)
            inside = inside || (id.known() && known(rootId) && id == *rootId);
        if (inside)
            return NotEntered::LinkIntoTree;
        bool above = pathWithin(root.path, target.path);
        for (const platform::FolderIdentity& id : root.chain)
            above = above || (idKnown && id == *child.identity);
        if (above)
            return NotEntered::LinkAboveTree;
        if (!idKnown && target.path.empty())
            return NotEntered::LinkUnknownTarget;
        if ((idKnown && linkTargets_.contains(*child.identity)) ||
            (!target.path.empty() && linkPaths_.count(target.path)))
            return NotEntered::LinkEnteredBefore;
        return std::nullopt;
    }

    void linkEntered(const Level& child, platform::FolderLocation&& target) {
        enteredLink_ = true;
        if (known(child.identity))
            linkTargets_.insert(*child.identity);
        if (!target.path.empty())
            linkPaths_.insert(std::move(target.path));
    }

    // Opens and lists the folder of the entry just written at `depth` as level depth + 1;
    // false when it gives no entries (not entered, or cannot be opened).
    bool enter(std::size_t depth) {
        if (levels_.size() == depth + 1)
            levels_.emplace_back();
        const std::size_t c = depth + 1;
        Level& child = levels_[c];
        child.reset(path_.size() + 1);
        const Level& parent = levels_[depth];
        if (pool_) {
            child.order =
                ListingPool::orderOf(parent.order, static_cast<std::uint32_t>(parent.next - 1));
            child.plainPath = parent.plainPath &&
                              parent.entries[parent.next - 1].Name.find('\\') == std::string::npos;
        }
        const TFileEntry& folder = parent.entries[parent.next - 1];
        // Listed ahead: taken as it is when it lies on the parent's device, as the threads
        // saw it; the walk opens anything else itself.
        std::optional<Listing> ahead;
        if (pool_ && !folder.IsLink && child.plainPath) {
            ahead = pool_->take(path_);
            if (ahead && !ahead->justNow && !pool_->stillThere(path_, ahead->identity)) {
                pool_->dropBelow(path_);
                notEntered(NotEntered::Unreadable);
                return false;
            }
            if (ahead) {
                child.identity =
                    probe_.identityOf ? probe_.identityOf(path_, ahead->identity) : ahead->identity;
                if (!known(child.identity) || !parent.identity ||
                    child.identity->volume != parent.identity->volume ||
                    (probe_.fileSystemOf && probe_.fileSystemOf(path_) != parent.fileSystem)) {
                    pool_->dropBelow(path_);
                    ahead.reset();
                }
            }
        }
        if (!ahead) {
            if (!openChild(depth, folder.Name, child.folder)) {
                notEntered(NotEntered::Unreadable);
                return false;
            }
            child.identity = identityOf(child.folder);
        }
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
            if (pool_)
                pool_->dropBelow(path_);
            notEntered(*refusal);
            return false;
        }
        const bool otherDevice = !child.identity || !parent.identity ||
                                 child.identity->volume != parent.identity->volume;
        if (probe_.fileSystemOf) {
            child.fileSystem = probe_.fileSystemOf(path_);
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
            child.folder.close();
            if (pool_)
                pool_->dropBelow(path_);
            notEntered(NotEntered::PseudoFileSystem);
            return false;
        }
        if (folder.IsLink)
            linkEntered(child, std::move(target));
        path_ += '\\';
        if (!listInto(c, ahead ? &*ahead : nullptr)) {
            path_.pop_back();
            notEntered(NotEntered::Unreadable);
            path_ += '\\';
        }
        if (!ahead || !ahead->childrenQueued)
            listChildrenAhead(c);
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

    // The real subfolders of the level just listed go to the threads that list ahead.
    void listChildrenAhead(std::size_t depth) {
        const Level& level = levels_[depth];
        if (pool_ && level.plainPath)
            pool_->submitChildren(path_.substr(0, level.pathBase), level.order,
                                  std::span<const TFileEntry>(level.entries.data(), level.count),
                                  level.identity);
    }

    // False when the folder could not be read (what it gave is kept). `ahead`: its listing,
    // made ahead.
    bool listInto(std::size_t depth, Listing* ahead = nullptr) {
        Level& level = levels_[depth];
        bool read = false;
        if (ahead) {
            level.entries.swap(ahead->entries);
            level.count = level.entries.size();
            read = ahead->read;
            // Listed ahead before the writer's temporary was known to be in this folder.
            if (!ownTemporary_.empty()) {
                const auto own = std::find_if(
                    level.entries.begin(), level.entries.begin() + level.count,
                    [&](const TFileEntry& e) { return !e.IsDirectory && e.Name == ownTemporary_; });
                if (own != level.entries.begin() + level.count) {
                    std::rotate(own, own + 1, level.entries.begin() + level.count);
                    --level.count;
                }
            }
        } else {
            filling_ = &level;
            read = lister_.list(level.folder, *this, details_);
            filling_ = nullptr;
        }
        if (sortLevel_) {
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
    ListingPool* pool_ = nullptr;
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
    if (!walk.open(request.directory)) {
        outcome.result = WalkResult::Unreadable;
        outcome.error = folderUnreadableText(request.directory);
        return outcome;
    }
    // Stopped and joined before the walk's result is told: a stop ends within one folder.
    std::optional<ListingPool> pool;
    const unsigned threads = request.threads == 0 ? walkListingThreads() : request.threads;
    if (threads > 1) {
        pool.emplace(request.directory, threads, request.details);
        walk.listAheadWith(&*pool);
    }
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

    walk.leaveOut(fromPath(toPath(writer.temporaryPath()).filename()));
    walk.run(writer);
    if (request.details && !walk.stopped()) {
        MediumInfo medium =
            probe.mediumOf ? probe.mediumOf(request.directory) : mediumOfFolder(request.directory);
        medium.files = outcome.files;
        medium.bytes = outcome.bytes;
        medium.read = utcNow();
        writer.mediumLine(medium);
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

unsigned walkListingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer) {
    return walkInto(request, observer, WalkProbe{});
}

WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer,
                           const WalkProbe& probe) {
    return walkInto(request, observer, probe);
}

}  // namespace sorvinex
