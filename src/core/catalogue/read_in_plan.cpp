#include "core/catalogue/read_in_plan.h"

#include "core/catalogue/catalogue_list.h"
#include "core/util/text.h"
#include "platform/user_folders.h"

namespace sorvinex {

namespace {

// "Urlaub.iso" -> "Urlaub": the last dot of the last path component, with text after it.
std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return name;
    const auto delimiter = name.find_last_of("/\\");
    if (delimiter != std::string::npos && delimiter > dot)
        return name;
    return name.substr(0, dot);
}

// False for names the catalogue folder cannot hold as a file of its own on any system.
bool usableFileName(const std::string& name) {
    return name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

}  // namespace

std::string proposedCatalogueName(std::string_view folder) {
    // A drive's colon ends its name too: "E:" and "E:\\" name no folder of their own.
    const std::string_view separators = platform::kPathDelim == '\\' ? "\\/:" : "/";
    while (!folder.empty() && folder.back() != ':' &&
           separators.find(folder.back()) != std::string_view::npos)
        folder.remove_suffix(1);
    const auto cut = folder.find_last_of(separators);
    return std::string(cut == std::string_view::npos ? folder : folder.substr(cut + 1));
}

ReadInPlan planReadIn(const std::string& catalogueFolder, const std::string& typedName,
                      const std::string& typedComment) {
    ReadInPlan plan;
    plan.name = withoutExtension(typedName);
    plan.target = joinPath(catalogueFolder, plan.name + kCatalogueExtension);
    if (std::string comment = trim(typedComment); !comment.empty())
        plan.comment = std::move(comment);
    if (plan.name.empty())
        plan.problem = ReadInProblem::NoName;
    else if (!usableFileName(plan.name))
        plan.problem = ReadInProblem::UnusableName;
    return plan;
}

std::string readInProblemText(ReadInProblem problem, std::string_view lineBreak) {
    switch (problem) {
        case ReadInProblem::None:
            break;
        case ReadInProblem::NoName:
            return "Bitte einen Namen für das Archiv eingeben!";
        case ReadInProblem::UnusableName:
            return catalogueCreateFailedText(
                "Der Name darf weder / noch \\ enthalten und nicht „.“ oder „..“ lauten.",
                lineBreak);
    }
    return {};
}

std::string catalogueCreateFailedText(std::string_view reason, std::string_view lineBreak) {
    std::string text = "Die Archivdatei konnte nicht angelegt werden:";
    text += lineBreak;
    text += reason;
    return text;
}

}  // namespace sorvinex
