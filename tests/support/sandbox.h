#pragma once
// One test's world: a program folder (portable mode) whose options.ini names a catalogue
// folder inside it, private per-user folders behind APPDATA and XDG_DATA_HOME, scripted
// dialogs, and the options, the debug log and the options store's hooks at their
// program-start state, put back when the sandbox goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "support/env_var.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace sorvinex::test {

class Sandbox {
public:
    Sandbox() {
        resetState();
        setProgramFolder(programDir.str());
    }
    ~Sandbox() {
        setProgramFolder("");
        resetState();
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    TempDir programDir;
    TempDir appData;
    TempDir dataHome;
    EnvVar appDataVar{"APPDATA", appData.str()};
    EnvVar dataHomeVar{"XDG_DATA_HOME", dataHome.str()};
    ScriptedDialogs dialogs;
    std::string catalogues = programDir.file("catalogues");

    // options.ini in the program folder: no start screen, the catalogue folder, then `extra`.
    void writeOptions(const std::string& extra = "") const { writeOptions(programDir, extra); }
    // The same file in `subFolder` of `where` (the per-user folder of installed mode).
    void writeOptions(const TempDir& where, const std::string& extra,
                      const std::string& subFolder = "") const {
        where.write(subFolder + "options.ini",
                    "[Options]\r\nStartscreen=0\r\nDataPath=" + catalogues + "\r\n" + extra);
    }

    std::vector<DialogCall> callsOf(const std::string& kind) const { return dialogs.callsOf(kind); }

    // The options as a fresh program has them, no log, no hooks.
    static void resetState() {
        resetOptionsToProgramStart();
        resetLog();
        setLogClock(nullptr);
        setOptionsHost(nullptr);
        setStandardDataPath("");
    }
};

// A test fixture living in a sandbox.
class SandboxTest : public ::testing::Test, public Sandbox {};

}  // namespace sorvinex::test
