/*
 * Checks how a typed name and comment become the plan for a new catalogue file: the cleaned name,
 * the target path, an optional comment and the problem, if there is one. It also covers the name
 * proposed from a folder path and the German texts shown for a refused name or a failed creation.
 * The functions are called with strings alone, so /daten/kat need not exist.
 */
#include "core/catalogue/read_in_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/util/text.h"
#include "support/catalogue_names.h"

namespace sorvinex {
namespace {

struct PlanCase {
    const char* typedName;
    const char* typedComment;
    const char* name;
    // nullopt when nothing is left after trimming, as with "\t"; an empty string is never expected
    // here.
    std::optional<std::string> comment;
    ReadInProblem problem;
};

// The name is judged after the cut: ".iso" is typed text, but nothing remains of it, hence NoName.
// Only the last extension goes, so "a.b.c" gives "a.b", while the bare dot at the end of "Punkt."
// stays.
TEST(ReadInPlan, NameLosesItsExtensionCommentIsTrimmedAndBadNamesAreRefused) {
    const PlanCase cases[] = {
        {"Urlaub", "", "Urlaub", std::nullopt, ReadInProblem::None},
        {"Urlaub.iso", "  Sommer 2020 ", "Urlaub", "Sommer 2020", ReadInProblem::None},
        {"a.b.c", "\t", "a.b", std::nullopt, ReadInProblem::None},
        {"Punkt.", "", "Punkt.", std::nullopt, ReadInProblem::None},
        {"", "Kommentar", "", "Kommentar", ReadInProblem::NoName},
        {".iso", "", "", std::nullopt, ReadInProblem::NoName},
        {".", "", ".", std::nullopt, ReadInProblem::UnusableName},
        {"..", "", "..", std::nullopt, ReadInProblem::UnusableName},
        {"a/b", "", "a/b", std::nullopt, ReadInProblem::UnusableName},
        {"a\\b", "", "a\\b", std::nullopt, ReadInProblem::UnusableName},
        // The dot lies in a folder part: nothing is cut, and the name is refused.
        {"Ordner.d/Liste", "", "Ordner.d/Liste", std::nullopt, ReadInProblem::UnusableName},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.typedName);
        const ReadInPlan plan = planReadIn("/daten/kat", c.typedName, c.typedComment);
        EXPECT_EQ(plan.name, c.name);
        // The target is filled in even for a refused name; an empty one gives ".sorvx" in the
        // folder. The problem therefore has to be looked at before the target is used.
        EXPECT_EQ(plan.target, joinPath("/daten/kat", std::string(c.name) + ".sorvx"));
        EXPECT_EQ(plan.comment, c.comment);
        EXPECT_EQ(plan.problem, c.problem);
    }
}

TEST(ReadInPlan, ProposedNameIsTheFoldersOwnAndEmptyForARoot) {
    // Backslashes and drive letters separate parts only on Windows. Elsewhere they are ordinary
    // characters of a folder name, so "/media/a\b" proposes "a\b", a name that planReadIn refuses.
    const struct {
        const char* folder;
        const char* name;
    } cases[] = {
        {"/media/usb/Urlaub", "Urlaub"},
        {"/media/usb/Urlaub/", "Urlaub"},
        {"/", ""},
        {"", ""},
#ifdef _WIN32
        {"C:\\Users\\x\\Urlaub", "Urlaub"},
        {"C:/Users/x/Urlaub/", "Urlaub"},
        {"E:\\", ""},
        {"E:", ""},
        {"E:/", ""},
        {"\\\\server\\share\\Fotos", "Fotos"},
#else
        {"/media/E:", "E:"},
        {"/media/a\\b", "a\\b"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposedCatalogueName(c.folder), c.name) << c.folder;
}

class ReadInNames : public ::testing::TestWithParam<test::CatalogueNameCase> {};

// The names of the table that rename and restore are tested with (typed with an extension,
// which the read-in drops).
TEST_P(ReadInNames, TakesTheNamesOfTheSharedTable) {
    const test::CatalogueNameCase& c = GetParam();
    // The added ".iso" is what gets cut, so dots inside the name itself survive.
    const ReadInPlan plan = planReadIn("/daten/kat", c.name + ".iso", "");
    EXPECT_EQ(plan.name, c.name);
    EXPECT_EQ(plan.problem == ReadInProblem::None, c.readIn);
}

// The label becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReadInNames, ::testing::ValuesIn(test::catalogueNameTable()),
                         [](const auto& info) { return std::string(info.param.label); });

// The second argument joins the headline and its detail: a line break for a dialog, a space for a
// terminal. The NoName text is a single sentence and does not use it.
TEST(ReadInPlan, TextsForADialogAndForATerminal) {
    EXPECT_EQ(readInProblemText(ReadInProblem::None, "\r\n"), "");
    EXPECT_EQ(readInProblemText(ReadInProblem::NoName, " "),
              "Bitte einen Namen für das Archiv eingeben!");
    EXPECT_EQ(readInProblemText(ReadInProblem::UnusableName, "\r\n"),
              "Die Archivdatei konnte nicht angelegt werden:\r\nDer Name darf weder / noch \\ "
              "enthalten und nicht „.“ oder „..“ lauten.");
    EXPECT_EQ(catalogueCreateFailedText("Datenträger voll", " "),
              "Die Archivdatei konnte nicht angelegt werden: Datenträger voll");
}

}  // namespace
}  // namespace sorvinex
