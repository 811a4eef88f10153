#pragma once
// The browser's tree over all catalogues of a folder, built for millions of entries: each
// catalogue is streamed once, its nodes kept in flat arrays (no per-node allocation), their
// texts in one UTF-8 arena, and the siblings of every node stored next to each other in
// sorted order, so a view finds a child by index and a node's row by subtraction.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/catalogue_format.h"

namespace sorvinex {

// The kinds of nodes; each value is also the index of the node's picture.
enum class BrowserNodeKind : std::uint8_t {
    Catalogue = 0,
    Folder = 1,
    File = 2,
    Drive = 3,
    Root = 4,
    Comment = 5,
};
inline constexpr int kBrowserNodeKinds = 6;

// The orders a view can ask for; every level of the tree is sorted alike.
enum class BrowserOrder : std::uint8_t { Tree, Size, Modified };

class BrowserTree {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Node {
        std::uint32_t parent = kNone;  // kNone for a catalogue node
        std::uint32_t firstChild = 0;  // children are nodes firstChild .. firstChild+count-1
        std::uint32_t childCount = 0;
        std::uint32_t textOffset = 0;  // into the arena
        std::uint32_t textLength = 0;
        // Entries (and drive, root, comment): the 0-based line in their catalogue file.
        // Catalogue nodes: the index of their catalogue.
        std::uint32_t line = 0;
        BrowserNodeKind kind = BrowserNodeKind::Catalogue;
        // An entry of a malformed catalogue hung where no folder line of its path put it
        // (its parent is not the folder named in its path).
        bool misplaced = false;
    };
    struct Catalogue {
        std::string path;                                     // the catalogue file
        std::uint32_t node = 0;                               // its catalogue node
        std::uint32_t row = 0;                                // position among the catalogue nodes
        bool details = false;                                 // the catalogue has sizes and dates
        std::optional<std::uint64_t> mediumSize, mediumFree;  // bytes of its volume
    };
    static constexpr std::uint64_t kUnknownBytes = ~std::uint64_t{0};
    static constexpr std::int64_t kUnknownTime = std::numeric_limits<std::int64_t>::min();

    // Drops every node.
    void clear();
    // Room for `textBytes` of node texts and `nodes` nodes.
    void reserve(std::size_t textBytes, std::size_t nodes) {
        arena_.reserve(textBytes);
        nodes_.reserve(nodes);
    }

    // Adds the catalogue `path` under the node text `name` (the file name without its
    // extension), streaming its lines. False when the file could not be read to its end
    // (whatever was read stays in the tree). Call finish() after the last one.
    bool addCatalogueFile(const std::string& path, std::string_view name);
    // The same for catalogue bytes in memory (tests, tools).
    void addCatalogueText(std::string_view bytes, std::string_view name,
                          const std::string& path = {});
    // Puts the catalogue nodes in order; needed once after adding.
    void finish();
    // Replaces the tree with every catalogue file directly in `folder` (any letter case of
    // the extension), in sorted catalogue order. Unreadable files give what could be read.
    void loadFolder(const std::string& folder);

    // All nodes; the catalogue nodes in display order.
    std::size_t size() const { return nodes_.size(); }
    const Node& node(std::uint32_t n) const { return nodes_[n]; }
    const std::vector<std::uint32_t>& topLevel() const { return topLevel_; }
    const std::vector<Catalogue>& catalogues() const { return catalogues_; }

    std::string_view text(std::uint32_t n) const {
        const Node& x = nodes_[n];
        return std::string_view(arena_.data() + x.textOffset, x.textLength);
    }
    // Position of `n` among its siblings in the current order.
    std::uint32_t row(std::uint32_t n) const {
        const Node& x = nodes_[n];
        if (x.parent == kNone)
            return catalogues_[x.line].row;
        return (rowOf_.empty() ? n : rowOf_[n]) - nodes_[x.parent].firstChild;
    }
    // The child of `parent` at `row` in the current order.
    std::uint32_t child(std::uint32_t parent, std::uint32_t row) const {
        const std::uint32_t at = nodes_[parent].firstChild + row;
        return order_.empty() ? at : order_[at];
    }

    // A file's size, the total of the files below a folder, catalogue, drive or root;
    // kUnknownBytes in a catalogue without sizes (and for a file without its "[I] " line).
    std::uint64_t bytes(std::uint32_t n) const {
        return n < bytes_.size() ? bytes_[n] : kUnknownBytes;
    }
    // A file's or folder's last modification (seconds since 1970 UTC), or kUnknownTime.
    std::int64_t modified(std::uint32_t n) const {
        return n < times_.size() ? times_[n] : kUnknownTime;
    }

    // Puts every level in `order` (unknown values last, equal ones in the tree's order);
    // BrowserOrder::Tree brings the tree's own order back.
    void sortBy(BrowserOrder order, bool descending);
    BrowserOrder order() const { return sortOrder_; }
    // The catalogue a node belongs to.
    const Catalogue& catalogueOf(std::uint32_t n) const;

    // Bytes of the arrays in use, for measurements.
    std::size_t memoryBytes() const;

    // A tree can hold at most this many nodes and arena bytes; catalogue content beyond it
    // is left out (and addCatalogue… reports the catalogue as not completely read).
    static constexpr std::uint64_t kMaxNodes = 0xFFFFFFF0u;
    static constexpr std::uint64_t kMaxArenaBytes = 0xFFFFFFF0u;

private:
    class Builder;
    void addCatalogue(LineReader& lines, std::string_view name, const std::string& path,
                      bool& complete);

    std::vector<Node> nodes_;
    std::string arena_;
    std::vector<std::uint32_t> topLevel_;
    std::vector<Catalogue> catalogues_;
    // Filled only once a catalogue with sizes and dates was added; shorter than nodes_
    // means unknown for the nodes beyond.
    std::vector<std::uint64_t> bytes_;
    std::vector<std::int64_t> times_;
    // A sorted view: order_[firstChild + row] is the node at that row, rowOf_ the reverse;
    // both empty in the tree's own order.
    std::vector<std::uint32_t> order_, rowOf_;
    std::vector<std::uint32_t> treeTopLevel_;
    BrowserOrder sortOrder_ = BrowserOrder::Tree;
};

// ---- opening a node -------------------------------------------------------------------

struct BrowserOpenResult {
    enum class Status {
        CatalogueMissing,  // the catalogue file is gone
        NoRoot,            // the catalogue has no (or an empty) root line
        NotAnEntry,        // no folder or file belongs to the node
        File,
        Folder,
    };
    Status status = Status::NotAnEntry;
    std::string cataloguePath;
    std::string fullPath;  // File and Folder: root + relative path
    bool exists = false;   // File and Folder: the item is on disk as that kind
    // File and Folder: the catalogue still lists the entry. When it no longer does (it was
    // refreshed meanwhile), fullPath is where the entry was and nothing is opened.
    bool listed = false;
};

// The node's folders and its name, from the catalogue's top down, as a double-click looks
// them up.
BrowserEntry browserEntryOf(const BrowserTree& tree, std::uint32_t n);

// Maps node `n` back to a real path by reading its catalogue again: the line of the node's
// kind whose path names the node's folders and name (the line it came from while that still
// does), so a catalogue rewritten meanwhile still gives the same entry, or none.
BrowserOpenResult resolveBrowserNode(const BrowserTree& tree, std::uint32_t n);

}  // namespace sorvinex
