/*
 * Stands in for the program's dialogs during a test: a ScriptedDialogs installs itself through
 * setDialogs when constructed and installs null when destroyed. A dialog function first appends a
 * DialogCall to the shared call list and then takes its answer from the front of a queue, so a
 * call is on record even when no answer was prepared. Tests therefore fill the queues before they
 * run the code that asks. The free functions below the class build expected records in the same
 * layout and compare them with what was recorded.
 */
#pragma once
// A dialog seam for tests: records every call and answers from prepared queues.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/app/dialogs.h"

namespace sorvinex::test {

// Filled by position in the brace lists below, so a field added anywhere but at the end shifts the
// values in those lists.
struct DialogCall {
    std::string kind;  // "startDialog", "question", "messageBox", "showMessage", "folder", "file"
    std::string headline;
    std::string text;
    int icon = 0;     // TDialogIcon or MessageIcon as int
    // Message boxes and plain messages record 1 here, folder and file choosers 0.
    int buttons = 0;  // TDialogButtons, or the number of captioned buttons
    std::vector<std::string> buttonCaptions;
    // Only questionDialogWithDefault sets this; oneCall does not compare it.
    int defaultButton = -1;  // the question's button chosen by Enter, -1: the platform's choice
};

class ScriptedDialogs final : public Dialogs {
public:
    // Registers the object's own address, so it must outlive the code that asks.
    ScriptedDialogs() { setDialogs(this); }
    // Installs null, not an instance that was active earlier, so two of them should not overlap.
    ~ScriptedDialogs() override { setDialogs(nullptr); }

    std::vector<DialogCall> calls;
    std::deque<TDialogResult> startDialogAnswers;  // empty: drCancel
    std::deque<int> questionAnswers;               // empty: -1 (closed)
    std::deque<std::string> folderAnswers;         // empty: cancelled
    std::deque<std::string> fileAnswers;           // empty: cancelled

    // Returns copies in the order of the calls; the kind must match exactly.
    std::vector<DialogCall> callsOf(const std::string& kind) const {
        std::vector<DialogCall> found;
        for (const DialogCall& c : calls)
            if (c.kind == kind)
                found.push_back(c);
        return found;
    }

    TDialogResult startDialog(const std::string& headline, const std::string& question,
                              TDialogIcon icon, TDialogButtons buttons) override {
        calls.push_back({"startDialog", headline, question, icon, buttons, {}});
        return pop(startDialogAnswers, drCancel);
    }
    int questionDialog(const std::string& caption, const std::string& text, MessageIcon icon,
                       const std::vector<std::string>& buttons) override {
        calls.push_back({"question", caption, text, static_cast<int>(icon),
                         static_cast<int>(buttons.size()), buttons});
        return pop(questionAnswers, -1);
    }
    int questionDialogWithDefault(const std::string& caption, const std::string& text,
                                  MessageIcon icon, const std::vector<std::string>& buttons,
                                  int defaultButton) override {
        // Goes through questionDialog, so the record has the kind "question" and the answer comes
        // from the same queue. The record just added is the last one, which is where the default
        // button is then filled in.
        const int answer = questionDialog(caption, text, icon, buttons);
        calls.back().defaultButton = defaultButton;
        return answer;
    }
    void messageBox(const std::string& title, const std::string& text, MessageIcon icon) override {
        calls.push_back({"messageBox", title, text, static_cast<int>(icon), 1, {}});
    }
    void showMessage(const std::string& text) override {
        calls.push_back({"showMessage", {}, text, 0, 1, {}});
    }
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& start) override {
        calls.push_back({"folder", title, start, 0, 0, {}});
        // Tested before pop, because the fallback of pop would be an empty string, and that counts
        // as a chosen folder rather than a cancelled dialog.
        if (folderAnswers.empty())
            return std::nullopt;
        return pop(folderAnswers, std::string());
    }
    std::optional<std::string> chooseFile(const std::string& title, const std::string& start,
                                          const std::string& filter) override {
        // Start folder and filter share the text field: "/a" and "*.txt" are recorded as
        // "/a|*.txt".
        calls.push_back({"file", title, start + "|" + filter, 0, 0, {}});
        if (fileAnswers.empty())
            return std::nullopt;
        return pop(fileAnswers, std::string());
    }

private:
    // Takes the queue by reference, since an answer is used up once it has been given. With {drNo,
    // drYes} the first dialog gets drNo, the second drYes and a third the fallback.
    template <class T>
    static T pop(std::deque<T>& q, T fallback) {
        if (q.empty())
            return fallback;
        // Copied first, because pop_front destroys the element that front refers to.
        T v = q.front();
        q.pop_front();
        return v;
    }
};

// The call as the message dialog records it.
inline DialogCall startDialogCall(std::string headline, std::string text, TDialogIcon icon,
                                  TDialogButtons buttons) {
    // Must fill the fields just as startDialog does, or oneCall finds no match.
    return {"startDialog", std::move(headline), std::move(text), icon, buttons, {}};
}

// The call as the question dialog records it.
inline DialogCall questionCall(std::string caption, std::string text, MessageIcon icon,
                               std::vector<std::string> buttons) {
    // Counted before the vector is moved into the record.
    const int count = static_cast<int>(buttons.size());
    return {"question", std::move(caption), std::move(text), static_cast<int>(icon),
            count,      std::move(buttons)};
}

// One line for failure messages. A showMessage of "Hi" reads: showMessage "" "Hi" icon 0 buttons
// 1.
inline std::string describe(const DialogCall& c) {
    std::string s = c.kind + " \"" + c.headline + "\" \"" + c.text + "\" icon " +
                    std::to_string(c.icon) + " buttons " + std::to_string(c.buttons);
    for (const std::string& b : c.buttonCaptions)
        s += " [" + b + "]";
    return s;
}

// `calls` holds one call, and it is `expected`: kind, headline, text, icon, buttons and
// button captions.
inline ::testing::AssertionResult oneCall(const std::vector<DialogCall>& calls,
                                          const DialogCall& expected) {
    const auto same = [&](const DialogCall& c) {
        return c.kind == expected.kind && c.headline == expected.headline &&
               c.text == expected.text && c.icon == expected.icon &&
               c.buttons == expected.buttons && c.buttonCaptions == expected.buttonCaptions;
    };
    // The size is tested first, so front is not called on an empty list.
    if (calls.size() == 1 && same(calls.front()))
        return ::testing::AssertionSuccess();
    // Lists the recorded calls next to the expected one, so a wrong text and a surplus dialog can
    // be told apart.
    auto failure = ::testing::AssertionFailure() << "expected only: " << describe(expected) << "\n"
                                                 << calls.size() << " shown:";
    for (const DialogCall& c : calls)
        failure << "\n  " << describe(c);
    return failure;
}

// `calls` holds one message dialog with these words, icon and buttons.
inline ::testing::AssertionResult oneStartDialog(const std::vector<DialogCall>& calls,
                                                 std::string headline, std::string text,
                                                 TDialogIcon icon, TDialogButtons buttons) {
    return oneCall(calls, startDialogCall(std::move(headline), std::move(text), icon, buttons));
}

}  // namespace sorvinex::test
