#include "core/browser/browser_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/medium_line.h"
#include "core/util/fs_path.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

// The last folder node read per depth, with the path of its line. Slots are only ever set,
// never cleared, so a slot beyond the ones set is simply empty; very deep slots live in a
// map, so a hostile line of millions of backslashes costs no more than the slots it really
// sets.
class DepthStack {
public:
    static constexpr std::size_t kDense = 4096;

    DepthStack() : dense_(kDense, BrowserTree::kNone) {}
    std::uint32_t get(std::size_t d) const {
        if (d < kDense)
            return dense_[d];
        const auto it = deep_.find(d);
        return it == deep_.end() ? BrowserTree::kNone : it->second;
    }
    // A node that is not a folder (drive, root) has no path.
    void set(std::size_t d, std::uint32_t n) {
        if (d < kDense) {
            dense_[d] = n;
            if (d < densePaths_.size())
                densePaths_[d].clear();
        } else {
            deep_[d] = n;
            deepPaths_.erase(d);
        }
    }
    // A folder node with the (trimmed) relative path of its line.
    void setFolder(std::size_t d, std::uint32_t n, std::string_view path) {
        set(d, n);
        if (d < kDense) {
            if (densePaths_.size() <= d)
                densePaths_.resize(d + 1);
            densePaths_[d].assign(path);
        } else {
            deepPaths_[d].assign(path);
        }
    }
    // The path of the folder line that set slot `d`; empty when none did.
    std::string_view folderPath(std::size_t d) const {
        if (d < kDense)
            return d < densePaths_.size() ? std::string_view(densePaths_[d]) : std::string_view{};
        const auto it = deepPaths_.find(d);
        return it == deepPaths_.end() ? std::string_view{} : std::string_view(it->second);
    }

private:
    std::vector<std::uint32_t> dense_;
    std::unordered_map<std::size_t, std::uint32_t> deep_;
    std::vector<std::string> densePaths_;
    std::unordered_map<std::size_t, std::string> deepPaths_;
};

// The first eight bytes as a big-endian number, zero-padded: a < b by this number implies
// a < b in byte order.
std::uint64_t headOf(std::string_view s) noexcept {
    std::uint64_t h = 0;
    const std::size_t n = std::min<std::size_t>(s.size(), 8);
    for (std::size_t i = 0; i < 8; ++i)
        h = (h << 8) | (i < n ? static_cast<unsigned char>(s[i]) : 0u);
    return h;
}

// Whether `relativePath` lies in the folder whose line had the path `parentPath`. A folder
// line is trimmed as a whole, so the paths below it may carry blanks after its end.
bool liesIn(std::string_view relativePath, std::string_view parentPath) {
    std::string_view above = relativePath.substr(0, relativePath.rfind('\\'));
    while (!above.empty() && static_cast<unsigned char>(above.back()) <= 0x20)
        above.remove_suffix(1);
    return above == parentPath;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(toPath(path), ec);
}
bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(toPath(path), ec);
}

}  // namespace

// One catalogue's nodes in the order its lines give them; placed into the tree with the
// siblings of each node sorted and next to each other.
class BrowserTree::Builder {
public:
    struct Item {
        std::uint32_t parent;  // index into items
        std::uint32_t textOffset;
        std::uint32_t textLength;
        std::uint32_t line;
        BrowserNodeKind kind;
        bool misplaced;
    };

    Builder(BrowserTree& tree, std::string_view name, std::uint32_t catalogueIndex) : tree_(tree) {
        add(kNone, name, catalogueIndex, BrowserNodeKind::Catalogue);
    }

    // False once the tree is full; nothing more is added.
    bool full() const { return full_; }

    // Size and time of item `i` from its "[I] " line.
    void setDetails(std::uint32_t i, const EntryDetails& d) {
        if (bytes_.empty()) {
            bytes_.assign(items_.capacity(), kUnknownBytes);
            times_.assign(items_.capacity(), kUnknownTime);
        }
        if (bytes_.size() <= i) {
            bytes_.resize(std::max<std::size_t>(i + 1, bytes_.size() * 2), kUnknownBytes);
            times_.resize(bytes_.size(), kUnknownTime);
        }
        if (d.bytes && items_[i].kind == BrowserNodeKind::File)
            bytes_[i] = std::min(*d.bytes, kUnknownBytes - 1);
        if (d.modified)
            times_[i] = *d.modified;
    }
    bool hasDetails() const { return !bytes_.empty(); }

    std::uint32_t add(std::uint32_t parent, std::string_view text, std::uint32_t line,
                      BrowserNodeKind kind, bool misplaced = false) {
        std::string& arena = tree_.arena_;
        if (tree_.nodes_.size() + items_.size() + 1 > kMaxNodes ||
            arena.size() + text.size() > kMaxArenaBytes) {
            full_ = true;
            return kNone;
        }
        const auto offset = static_cast<std::uint32_t>(arena.size());
        arena.append(text);
        items_.push_back(
            {parent, offset, static_cast<std::uint32_t>(text.size()), line, kind, misplaced});
        return static_cast<std::uint32_t>(items_.size() - 1);
    }

    // Sorts each sibling group by text (byte order, stable) and appends the nodes to the
    // tree breadth first, which puts every group in one run. Returns the catalogue node.
    std::uint32_t place() {
        const std::size_t n = items_.size();
        // Children grouped by parent in line order (a counting sort keeps that order).
        std::vector<std::uint32_t> start(n + 1, 0);
        for (std::size_t i = 1; i < n; ++i)
            ++start[items_[i].parent + 1];
        for (std::size_t i = 0; i < n; ++i)
            start[i + 1] += start[i];
        std::vector<std::uint32_t> kids(n > 0 ? n - 1 : 0);
        {
            std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
            for (std::size_t i = 1; i < n; ++i)
                kids[fill[items_[i].parent]++] = static_cast<std::uint32_t>(i);
        }
        sortSiblingGroups(start, kids);

        // Breadth-first order: order[k] becomes node base + k; a node's children are put
        // in the queue together, so each group is one run.
        const auto base = static_cast<std::uint32_t>(tree_.nodes_.size());
        std::vector<std::uint32_t> order;
        order.reserve(n);
        order.push_back(0);
        std::vector<std::uint32_t> firstChild(n, 0);
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::uint32_t p = order[k];
            firstChild[p] = base + static_cast<std::uint32_t>(order.size());
            order.insert(order.end(), kids.begin() + start[p], kids.begin() + start[p + 1]);
        }
        std::vector<std::uint32_t> placed(n);
        for (std::size_t k = 0; k < n; ++k)
            placed[order[k]] = base + static_cast<std::uint32_t>(k);

        std::vector<Node>& nodes = tree_.nodes_;
        if (nodes.capacity() < base + n)
            nodes.reserve(std::max<std::size_t>(base + n, nodes.capacity() * 2));
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t i = order[k];
            const Item& it = items_[i];
            const std::uint32_t count = start[i + 1] - start[i];
            nodes.push_back({i == 0 ? kNone : placed[it.parent], count > 0 ? firstChild[i] : 0,
                             count, it.textOffset, it.textLength, it.line, it.kind, it.misplaced});
        }
        if (hasDetails())
            placeDetails(order, base);
        else if (!tree_.bytes_.empty())
            extendDetails(base + n);
        return base;
    }

private:
    // Earlier catalogues without sizes: unknown for their nodes.
    void extendDetails(std::size_t size) {
        tree_.bytes_.resize(size, kUnknownBytes);
        tree_.times_.resize(size, kUnknownTime);
    }
    // The items' sizes and times in placed order, and every container's total made once:
    // breadth-first order puts children after their parent, so one pass from the end adds
    // each node into its parent after all of its own children were added into it.
    void placeDetails(const std::vector<std::uint32_t>& order, std::uint32_t base) {
        const std::size_t n = items_.size();
        extendDetails(base);
        std::vector<std::uint64_t>& bytes = tree_.bytes_;
        std::vector<std::int64_t>& times = tree_.times_;
        bytes.reserve(std::max<std::size_t>(base + n, tree_.nodes_.capacity()));
        times.reserve(bytes.capacity());
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t i = order[k];
            const bool known = i < bytes_.size();
            const BrowserNodeKind kind = items_[i].kind;
            if (kind == BrowserNodeKind::File)
                bytes.push_back(known ? bytes_[i] : kUnknownBytes);
            else if (kind == BrowserNodeKind::Folder || kind == BrowserNodeKind::Catalogue)
                bytes.push_back(0);
            else  // drive, root and comment hold no entries
                bytes.push_back(kUnknownBytes);
            times.push_back(known ? times_[i] : kUnknownTime);
        }
        const std::vector<Node>& nodes = tree_.nodes_;
        for (std::size_t k = n; k-- > 1;) {
            const std::size_t at = base + k;
            if (bytes[at] != kUnknownBytes) {
                std::uint64_t& sum = bytes[nodes[at].parent];
                sum = kUnknownBytes - 1 - sum < bytes[at] ? kUnknownBytes - 1 : sum + bytes[at];
            }
        }
        bytes_.clear();
        bytes_.shrink_to_fit();
        times_.clear();
        times_.shrink_to_fit();
    }

    // Sorts each parent's run kids[start[p], start[p + 1]) by text (byte order, stable).
    void sortSiblingGroups(const std::vector<std::uint32_t>& start,
                           std::vector<std::uint32_t>& kids) const {
        const std::string& arena = tree_.arena_;
        auto textOf = [&](std::uint32_t i) {
            return std::string_view(arena.data() + items_[i].textOffset, items_[i].textLength);
        };
        // Most comparisons are decided by the first eight bytes, held in the sort key, so
        // the texts in the arena are read only on a tie.
        struct Keyed {
            std::uint64_t head;
            std::uint32_t item;
        };
        std::vector<Keyed> keyed;
        const std::size_t n = items_.size();
        for (std::size_t p = 0; p < n; ++p) {
            const std::uint32_t b = start[p], e = start[p + 1];
            if (e - b < 2)
                continue;
            keyed.clear();
            for (std::uint32_t k = b; k < e; ++k)
                keyed.push_back({headOf(textOf(kids[k])), kids[k]});
            auto less = [&](const Keyed& x, const Keyed& y) {
                if (x.head != y.head)
                    return x.head < y.head;
                return textOf(x.item) < textOf(y.item);
            };
            // Most folders hold a few entries: an insertion sort needs no buffer.
            if (keyed.size() <= 24) {
                for (std::size_t i = 1; i < keyed.size(); ++i) {
                    const Keyed v = keyed[i];
                    std::size_t j = i;
                    for (; j > 0 && less(v, keyed[j - 1]); --j)
                        keyed[j] = keyed[j - 1];
                    keyed[j] = v;
                }
            } else {
                std::stable_sort(keyed.begin(), keyed.end(), less);
            }
            for (std::uint32_t k = b; k < e; ++k)
                kids[k] = keyed[k - b].item;
        }
    }

    BrowserTree& tree_;
    std::vector<Item> items_;
    std::vector<std::uint64_t> bytes_;  // by item, while the catalogue is read
    std::vector<std::int64_t> times_;
    bool full_ = false;
};

void BrowserTree::clear() {
    nodes_.clear();
    arena_.clear();
    topLevel_.clear();
    catalogues_.clear();
    bytes_.clear();
    times_.clear();
    order_.clear();
    rowOf_.clear();
    treeTopLevel_.clear();
    sortOrder_ = BrowserOrder::Tree;
}

void BrowserTree::addCatalogue(LineReader& lines, std::string_view name, const std::string& path,
                               bool& complete) {
    const auto index = static_cast<std::uint32_t>(catalogues_.size());
    Builder b(*this, name, index);
    if (b.full()) {
        complete = false;
        return;
    }
    constexpr std::uint32_t catalogueNode = 0;
    DepthStack stack;
    stack.set(0, catalogueNode);
    std::uint32_t currentRoot = kNone;
    std::optional<MediumInfo> medium;

    std::string_view line;
    std::uint32_t lineNo = 0;
    // The entry of the line before, which an "[I] " line belongs to.
    std::uint32_t lastEntry = kNone;
    for (; !b.full() && lines.next(line); lineNo = lineNo == kNone ? kNone : lineNo + 1) {
        const std::uint32_t entryBefore = lastEntry;
        lastEntry = kNone;
        if (line.starts_with("[")) {
            if (line.starts_with(kInfoPrefix)) {
                if (entryBefore != kNone)
                    if (const auto d = parseInfoLine(line))
                        b.setDetails(entryBefore, *d);
                continue;
            }
            if (line.starts_with(kMediumPrefix)) {
                medium = parseMediumLine(line);
                continue;
            }
        }
        const ClassifiedLine c = classifyForBrowserTree(line);
        switch (c.kind) {
            case LineKind::Drive:
                stack.set(1, b.add(stack.get(0), c.value, lineNo, BrowserNodeKind::Drive));
                break;
            case LineKind::Root:
                // Slot 1 holds the drive node, or a top-level folder that came first.
                if (stack.get(1) != kNone) {
                    currentRoot = b.add(stack.get(1), c.value, lineNo, BrowserNodeKind::Root);
                    stack.set(2, currentRoot);
                }
                break;
            case LineKind::Comment:
                if (currentRoot != kNone)
                    b.add(currentRoot, c.value, lineNo, BrowserNodeKind::Comment);
                break;
            case LineKind::Folder:
            case LineKind::File: {
                const std::size_t depth = entryDepth(c.value);
                std::uint32_t parent = stack.get(depth);
                // A malformed catalogue can name a level no folder line opened: keep such an
                // entry inside its catalogue rather than beside the catalogues.
                bool misplaced = false;
                if (parent == kNone) {
                    parent = catalogueNode;
                    misplaced = depth > 0;
                } else if (depth > 0) {
                    // Not the folder of this entry's path (no line opened that one): the
                    // entry is shown inside whichever folder held that level last.
                    misplaced = !liesIn(c.value, stack.folderPath(depth));
                }
                const bool folder = c.kind == LineKind::Folder;
                const std::uint32_t added =
                    b.add(parent, lastPathComponent(c.value), lineNo,
                          folder ? BrowserNodeKind::Folder : BrowserNodeKind::File, misplaced);
                lastEntry = added;
                if (folder)
                    stack.setFolder(depth + 1, added, c.value);
                break;
            }
            default:
                break;
        }
    }
    if (b.full() || lines.failed())
        complete = false;
    const bool details = b.hasDetails();
    const std::uint32_t node = b.place();
    Catalogue& added = catalogues_.emplace_back(Catalogue{path, node, 0, details, {}, {}});
    if (medium) {
        added.mediumSize = medium->size;
        added.mediumFree = medium->free;
    }
    topLevel_.push_back(node);
}

bool BrowserTree::addCatalogueFile(const std::string& path, std::string_view name) {
    LineReader lines;
    bool complete = lines.openFile(path);
    addCatalogue(lines, name, path, complete);
    return complete;
}

void BrowserTree::addCatalogueText(std::string_view bytes, std::string_view name,
                                   const std::string& path) {
    LineReader lines(bytes);
    bool complete = true;
    addCatalogue(lines, name, path, complete);
}

void BrowserTree::finish() {
    std::stable_sort(topLevel_.begin(), topLevel_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return text(a) < text(b); });
    for (std::size_t r = 0; r < topLevel_.size(); ++r)
        catalogues_[nodes_[topLevel_[r]].line].row = static_cast<std::uint32_t>(r);
    order_.clear();
    rowOf_.clear();
    treeTopLevel_.clear();
    sortOrder_ = BrowserOrder::Tree;
}

void BrowserTree::sortBy(BrowserOrder order, bool descending) {
    if (sortOrder_ == BrowserOrder::Tree)
        treeTopLevel_ = topLevel_;
    else
        topLevel_ = treeTopLevel_;
    sortOrder_ = order;
    if (order == BrowserOrder::Tree) {
        order_.clear();
        order_.shrink_to_fit();
        rowOf_.clear();
        rowOf_.shrink_to_fit();
        treeTopLevel_.clear();
    } else {
        // Unknown values last in both directions; equal values keep the tree's order.
        auto key = [&](std::uint32_t n) -> std::pair<bool, std::int64_t> {
            if (order == BrowserOrder::Size) {
                const std::uint64_t b = bytes(n);
                if (b == kUnknownBytes)
                    return {true, 0};
                // Sizes below 2^63 keep their order as signed numbers; larger ones are clamped.
                const auto v = static_cast<std::int64_t>(
                    std::min<std::uint64_t>(b, std::numeric_limits<std::int64_t>::max()));
                return {false, descending ? -v : v};
            }
            const std::int64_t t = modified(n);
            if (t == kUnknownTime)
                return {true, 0};
            return {false, descending ? -t : t};
        };
        auto less = [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); };
        order_.resize(nodes_.size());
        for (std::uint32_t n = 0; n < order_.size(); ++n)
            order_[n] = n;
        for (const Node& p : nodes_)
            if (p.childCount > 1)
                std::stable_sort(order_.begin() + p.firstChild,
                                 order_.begin() + p.firstChild + p.childCount, less);
        rowOf_.resize(nodes_.size());
        for (std::uint32_t k = 0; k < order_.size(); ++k)
            rowOf_[order_[k]] = k;
        std::stable_sort(topLevel_.begin(), topLevel_.end(), less);
    }
    for (std::size_t r = 0; r < topLevel_.size(); ++r)
        catalogues_[nodes_[topLevel_[r]].line].row = static_cast<std::uint32_t>(r);
}

const BrowserTree::Catalogue& BrowserTree::catalogueOf(std::uint32_t n) const {
    while (nodes_[n].parent != kNone)
        n = nodes_[n].parent;
    return catalogues_[nodes_[n].line];
}

std::size_t BrowserTree::memoryBytes() const {
    std::size_t bytes =
        nodes_.size() * sizeof(Node) + arena_.size() + topLevel_.size() * sizeof(std::uint32_t) +
        catalogues_.size() * sizeof(Catalogue) + bytes_.size() * sizeof(std::uint64_t) +
        times_.size() * sizeof(std::int64_t) +
        (order_.size() + rowOf_.size() + treeTopLevel_.size()) * sizeof(std::uint32_t);
    for (const Catalogue& c : catalogues_)
        bytes += c.path.capacity();
    return bytes;
}

void BrowserTree::loadFolder(const std::string& folder) {
    clear();
    std::vector<CatalogueFileEntry> files = findCatalogueFiles(folder);
    // Equal names (a.sorvx and a.SORVX) keep a fixed order.
    std::sort(
        files.begin(), files.end(),
        [](const CatalogueFileEntry& a, const CatalogueFileEntry& b) { return a.path < b.path; });
    // The names are a part of the files' bytes, and a line takes some 50 bytes: reserving
    // saves the copies of growing arrays (pages never written are never used).
    std::uint64_t total = 0;
    for (const CatalogueFileEntry& f : files) {
        std::error_code ec;
        const auto size = f.regularFile ? fs::file_size(toPath(f.path), ec) : 0;
        if (!ec)
            total += size;
    }
    reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, BrowserTree::kMaxArenaBytes)),
            static_cast<std::size_t>(std::min<std::uint64_t>(total / 48, BrowserTree::kMaxNodes)));
    for (const CatalogueFileEntry& f : files) {
        if (f.regularFile)
            addCatalogueFile(f.path, f.name);
    }
    finish();
}

BrowserEntry browserEntryOf(const BrowserTree& tree, std::uint32_t n) {
    BrowserEntry e;
    const BrowserTree::Node& x = tree.node(n);
    if (x.kind != BrowserNodeKind::Folder && x.kind != BrowserNodeKind::File)
        return e;
    e.folder = x.kind == BrowserNodeKind::Folder;
    e.line = x.line;
    // Up through the folders that the entry's path names; a misplaced node's parent is not
    // one of them.
    std::uint32_t at = n;
    for (;;) {
        e.names.push_back(tree.text(at));
        const BrowserTree::Node& node = tree.node(at);
        const BrowserTree::Node& parent = tree.node(node.parent);
        if (node.misplaced || parent.kind != BrowserNodeKind::Folder) {
            e.complete = !node.misplaced && parent.kind == BrowserNodeKind::Catalogue;
            break;
        }
        at = node.parent;
    }
    std::reverse(e.names.begin(), e.names.end());
    return e;
}

BrowserOpenResult resolveBrowserNode(const BrowserTree& tree, std::uint32_t n) {
    using Status = BrowserOpenResult::Status;
    BrowserOpenResult r;
    r.cataloguePath = tree.catalogueOf(n).path;
    LineReader lines;
    if (!isRegularFile(r.cataloguePath) || !lines.openFile(r.cataloguePath)) {
        r.status = Status::CatalogueMissing;
        return r;
    }
    const BrowserEntry entry = browserEntryOf(tree, n);
    BrowserOpenTarget target = findBrowserOpenTarget(lines, entry);
    if (target.root.empty()) {
        r.status = Status::NoRoot;
        return r;
    }
    if (entry.names.empty()) {
        r.status = Status::NotAnEntry;
        return r;
    }
    r.status = entry.folder ? Status::Folder : Status::File;
    r.listed = target.kind != LineKind::Other;
    if (!r.listed) {
        // Where the entry was: its folders' names, which its path held.
        for (std::size_t k = 0; k < entry.names.size(); ++k) {
            if (k)
                target.relativePath += '\\';
            target.relativePath.append(entry.names[k]);
        }
    }
    r.fullPath = target.fullPath();
    if (r.listed)
        r.exists = entry.folder ? isFolder(r.fullPath) : isRegularFile(r.fullPath);
    return r;
}

}  // namespace sorvinex
