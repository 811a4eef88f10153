/*
 * Checks what a folder walk tells the user: WalkProgress writes two status panels for a folder,
 * lets the host process events and watches a stop flag owned by the caller. A recording host keeps
 * the calls in order, and scripted dialogs catch the messages about stopped levels.
 */
#include "core/catalogue/walk_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_dialogs.h"

namespace sorvinex {
namespace {

// Both kinds of call go into one list, so a test also sees that the texts are set before events
// are processed.
class Host final : public WalkHost {
public:
    void setStatusText(int panel, const std::string& text) override {
        shown.push_back(std::to_string(panel) + ": " + text);
    }
    void processEvents() override { shown.push_back("events"); }
    std::vector<std::string> shown;
};

struct ShownCase {
    std::string root;
    std::string relativePath;
    std::string panel1;
};

TEST(WalkProgress, ShowsEachFolderThenHandsOverTheInput) {
    // The root decides the separator shown: "Tag1\Abend" gets a slash under /media/urlaub/ and
    // keeps its backslash under E:\. A path of 70 characters is cut to 60, three dots and 57
    // characters.
    const ShownCase cases[] = {
        {"/media/urlaub/", "Tag1\\Abend", "Lese Verzeichnis: Tag1/Abend"},
        {"E:\\", "Tag1\\Abend", "Lese Verzeichnis: Tag1\\Abend"},
        {"/", std::string(70, 'x'), "Lese Verzeichnis: ..." + std::string(57, 'x')},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.root);
        Host host;
        const bool stop = false;
        WalkProgress progress(stop, host, c.root, WalkProgress::StopNotice::None);
        progress.enteringFolder(c.relativePath);
        EXPECT_EQ(host.shown,
                  (std::vector<std::string>{"0: ESC für Abbruch!", "1: " + c.panel1, "events"}));
    }
}

TEST(WalkProgress, FollowsTheStopFlagAndTellsOfStoppedLevelsOnlyWhenAsked) {
    for (const auto notice :
         {WalkProgress::StopNotice::None, WalkProgress::StopNotice::EachLevel}) {
        test::ScriptedDialogs dialogs;
        Host host;
        bool stop = false;
        WalkProgress progress(stop, host, "/", notice);
        EXPECT_FALSE(progress.stopRequested());
        // Changed after construction: a progress object holding a copy of the flag would go on
        // answering false.
        stop = true;
        EXPECT_TRUE(progress.stopRequested());
        progress.stoppedBeforeFolder();
        progress.stoppedBeforeFolder();
        const std::vector<test::DialogCall> shown = dialogs.callsOf("showMessage");
        if (notice == WalkProgress::StopNotice::None) {
            // Looks at every recorded call, so a dialog of another kind would fail here too.
            EXPECT_TRUE(dialogs.calls.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, "Abbruch durch StopLoading – Eintrag übersprungen!");
    }
}

}  // namespace
}  // namespace sorvinex
