#pragma once
// What reading a folder in will write, worked out from what the user typed: the same for
// the read-in window and the command line.
#include <optional>
#include <string>
#include <string_view>

namespace sorvinex {

enum class ReadInProblem {
    None,
    NoName,        // nothing left of the name
    UnusableName,  // a name the catalogue folder cannot hold as a file of its own
};

struct ReadInPlan {
    std::string name;                    // the typed name without its extension
    std::string target;                  // catalogue folder + name + ".sorvx"
    std::optional<std::string> comment;  // the typed comment trimmed; none when empty
    ReadInProblem problem = ReadInProblem::None;
};

// "Urlaub.iso" in `catalogueFolder` becomes the catalogue "Urlaub" there.
ReadInPlan planReadIn(const std::string& catalogueFolder, const std::string& typedName,
                      const std::string& typedComment);

// The name proposed for a catalogue of `folder`: the folder's own name; empty for a drive
// root ("E:\\" or "E:") and for "/".
std::string proposedCatalogueName(std::string_view folder);

// What the user is told about a problem (nothing for None); `lineBreak` joins the lines of
// a longer text ("\r\n" in a dialog, " " on a terminal).
std::string readInProblemText(ReadInProblem problem, std::string_view lineBreak);

// The catalogue file could not be made, for `reason`.
std::string catalogueCreateFailedText(std::string_view reason, std::string_view lineBreak);

}  // namespace sorvinex
