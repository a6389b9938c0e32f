// The gos tool run as a process: its JSON documents parsed and checked field by field, whole
// content trees with the overrides beside their prefabs, and the progress line on a terminal.

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/common/temp_folder.h"

namespace
{

using Json = nlohmann::json;

// Runs the gos tool as a separate process and checks what it writes: JSON documents field by
// field, text output, exit statuses and stderr. Each run goes through gos(), which starts the tool
// in the source tree with stdout and stderr sent to files, so GosRun holds everything a test
// compares. Paths relative to that tree, like BROKEN, are passed as given, and the JSON is
// expected to report them unchanged. The GosValidateTree fixture copies samples into a fresh
// temporary tree for each test. The terminal test uses forkpty instead of gos(), because it needs
// stderr on a pseudo terminal.
const std::string BROKEN = "tests/tools/broken/";

// Binary mode keeps every byte as written, so a carriage return in the output would still show up
// in comparisons. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Splits on '\n' with getline. A final newline does not add an empty last element, so "a\nb\n"
// gives two lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        result.push_back(line);
    }
    return result;
}

struct GosRun
{
    // Stays -1 when the process did not exit normally, for example when a signal killed it, so no
    // exit code can be mistaken for it.
    int status = -1;
    std::string out;
    std::string err;

    // Json::parse throws if stdout is not a complete JSON document, and gtest reports that as a
    // failure of the test.
    Json json() const { return Json::parse(out); }
};

/// Runs gos from the source tree, where the samples' nested paths lead, with stdout and stderr
/// going to files (never a terminal).
GosRun gos(const std::vector<std::string>& args)
{
    const gos_test::TempFolder streams("gos_output_");
    std::string command = "cd '" GOS_SOURCE_DIR "' && '" GOS_TOOL "'";
    for (const std::string& arg : args)
    {
        command += " '" + arg + "'";
    }
    command += " >'" + streams.path("out") + "' 2>'" + streams.path("err") + "'";
    const int result = std::system(command.c_str());
    GosRun run;
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.out = readFile(streams.path("out"));
    run.err = readFile(streams.path("err"));
    return run;
}

void expectDocument(const Json& document, const std::string& format)
{
    EXPECT_EQ(document.at("format"), format);
    EXPECT_EQ(document.at("version"), 1);
}

/// What a problem must say; null pointers and 0 for fields that must be null.
struct ExpectedProblem
{
    const char* file;
    unsigned int line;
    unsigned int column;
    const char* gameObjectName;
    const char* gameObjectUuid;
    const char* component;
    const char* property;
    const char* severity;
};

Json orNull(const char* text)
{
    return text ? Json(text) : Json(nullptr);
}

void expectProblem(const Json& problem, const ExpectedProblem& expected)
{
    SCOPED_TRACE(problem.dump());
    EXPECT_EQ(problem.at("file"), BROKEN + expected.file);
    // Line and column 0 stand for null, which is how problems that have no place in the file are
    // written.
    EXPECT_EQ(problem.at("line"), expected.line ? Json(expected.line) : Json(nullptr));
    EXPECT_EQ(problem.at("column"), expected.column ? Json(expected.column) : Json(nullptr));
    // A game object is compared as both name and uuid at once. The name may be null, for a game
    // object known only by its uuid.
    if (expected.gameObjectUuid)
    {
        EXPECT_EQ(problem.at("gameObject"),
                  (Json{{"name", orNull(expected.gameObjectName)}, {"uuid", expected.gameObjectUuid}}));
    }
    else
    {
        EXPECT_TRUE(problem.at("gameObject").is_null());
    }
    EXPECT_EQ(problem.at("component"), orNull(expected.component));
    EXPECT_EQ(problem.at("property"), orNull(expected.property));
    EXPECT_EQ(problem.at("severity"), expected.severity);
    // The message wording is not fixed here, only that it is a non-empty string. The exact text is
    // checked separately through the "text" field.
    EXPECT_TRUE(problem.at("message").is_string() && !problem.at("message").get<std::string>().empty());
}

// Uuids shared by several expected problems, and in TOWER's case also by two different sample
// files.
constexpr const char* TOWER = "7c30f6c1-5e84-46a4-b04c-e398a7d636a8";
constexpr const char* HANGAR = "2c5903f4-949d-4fb3-ae28-7f50a1fe80aa";
constexpr const char* GATE = "3b0c8a1e-5d2f-4c6b-9a7e-1f2d3c4b5a60";
constexpr const char* LAMP = "4c1d9b2f-6e3a-4d7c-8b8f-2a3e4d5c6b71";
constexpr const char* GARBLED = "1ecc3b98-f242-4b44";

// Every problem of the broken samples, in the order validate reports them.
const std::vector<ExpectedProblem> BROKEN_PROBLEMS{
    {"unknown_type.prefab", 7, 7, "Tower", TOWER, "Cannon", nullptr, "error"},
    {"bad_property.prefab", 7, 7, "Lamp", "fc4b869e-1de7-490c-aedc-48b1f91f8c00", "Light", "armour", "error"},
    {"links.prefab", 17, 9, "Base", "a4186be8-c818-43de-820d-91860b7f85cb", "Spawner", "spawnPoint", "error"},
    {"links.prefab", 9, 9, "Arm", "5ba939ac-7313-41f6-acc6-bd45843f4509", "Hierarchy", "Parent", "error"},
    {"bad_index.prefab", 8, 7, nullptr, nullptr, "MeshRenderer", nullptr, "error"},
    {"uuids.prefab", 5, 5, "Nameless", "", nullptr, nullptr, "error"},
    {"uuids.prefab", 6, 5, "Garbled", GARBLED, nullptr, nullptr, "error"},
    {"uuids.prefab", 0, 0, nullptr, nullptr, nullptr, nullptr, "warning"},
    {"nested.prefab", 3, 5, "Hangar", HANGAR, "Spawner", nullptr, "error"},
    {"nested.prefab", 3, 5, "Hangar", HANGAR, "Spawner", nullptr, "error"},
    {"nested.prefab", 3, 5, "Hangar", HANGAR, "Spawner", nullptr, "error"},
    {"nested.prefab", 3, 5, "Hangar", HANGAR, "Spawner", nullptr, "error"},
    {"deep_config.prefab", 8, 48, "Tower", TOWER, "Transform", "position.x", "error"},
    {"deep_config.prefab", 0, 0, nullptr, nullptr, nullptr, nullptr, "error"},
    {"bad_values.prefab", 4, 5, "Gate", GATE, "Hierarchy", "Parent", "error"},
    {"bad_values.prefab", 19, 9, "Gate", GATE, "Door", "openAngle", "error"},
    {"bad_values.prefab", 21, 9, "Gate", GATE, "Door", "locked", "error"},
    {"bad_values.prefab", 26, 9, "Gate", GATE, "Spawner", "prefabs", "error"},
    {"bad_values.prefab", 27, 9, "Gate", GATE, "Spawner", "interval", "error"},
    {"bad_values.prefab", 28, 9, "Gate", GATE, "Spawner", "maxAlive", "error"},
    {"bad_values.prefab", 29, 9, "Gate", GATE, "Spawner", "spawnPoint", "error"},
    {"bad_values.prefab", 32, 9, "Lamp", LAMP, "Spawner", "maxAlive", "error"},
    {"bad_values.prefab", 33, 9, "Lamp", LAMP, "Spawner", "interval", "error"},
    {"bad_values.prefab", 38, 9, "Lamp", LAMP, "Transform", "position", "error"},
    {"bad_values.prefab", 39, 9, "Lamp", LAMP, "Transform", "scale", "error"},
    {"bad_values.prefab", 0, 0, nullptr, nullptr, nullptr, nullptr, "warning"},
    {"repeated_uuid_links.prefab", 5, 5, "Garbled", GARBLED, nullptr, nullptr, "error"},
    {"repeated_uuid_links.prefab", 24, 7, nullptr, nullptr, "Spawner", nullptr, "error"},
    {"repeated_uuid_links.prefab", 0, 0, nullptr, nullptr, nullptr, nullptr, "warning"},
};

// All nine samples go in one run, so the problem order and the summary counts cover several files.
// Status 1 is expected with nothing on stderr.
TEST(GosValidateJson, BrokenSamples_EveryProblemWithFilePlaceGameObjectComponentAndProperty)
{
    const std::vector<std::string> files{"unknown_type", "bad_property", "links",      "bad_index",          "uuids",
                                         "nested",       "deep_config",  "bad_values", "repeated_uuid_links"};
    std::vector<std::string> args{"validate", "--format", "json"};
    for (const std::string& file : files)
    {
        args.push_back(BROKEN + file + ".prefab");
    }
    const GosRun run = gos(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const Json document = run.json();
    expectDocument(document, "gos-validate");

    // The text lines the same run prints without --format, as the expected-output tests hold them.
    std::vector<std::string> textLines;
    // The expected-output files for the text form are read and joined in the same file order, so a
    // JSON problem's "text" must equal the text line at the same index.
    for (const char* expected : {"validate_broken", "validate_bad_values", "validate_repeated_uuid_links"})
    {
        std::vector<std::string> more =
            lines(readFile(GOS_SOURCE_DIR "/tests/tools/" + std::string(expected) + ".expected.txt"));
        // The last line of each expected file is the summary count, which is not a problem line.
        more.pop_back(); // the count
        textLines.insert(textLines.end(), more.begin(), more.end());
    }

    const Json& reports = document.at("files");
    // The check stops here if the file count is wrong, because the loop below indexes reports by
    // the file's position.
    ASSERT_EQ(reports.size(), files.size());
    size_t index = 0;
    for (size_t file = 0; file < files.size(); ++file)
    {
        const Json& report = reports[file];
        EXPECT_EQ(report.at("path"), BROKEN + files[file] + ".prefab");
        EXPECT_EQ(report.at("kind"), "prefab");
        EXPECT_EQ(report.at("status"), "problems");
        EXPECT_TRUE(report.at("error").is_null());
        for (const Json& problem : report.at("problems"))
        {
            // Stops before BROKEN_PROBLEMS is read past its end when the tool reports more
            // problems than expected.
            ASSERT_LT(index, BROKEN_PROBLEMS.size());
            expectProblem(problem, BROKEN_PROBLEMS[index]);
            EXPECT_EQ(problem.at("text"), textLines[index]);
            ++index;
        }
    }
    // Also catches the case where the tool reports fewer problems than expected.
    EXPECT_EQ(index, BROKEN_PROBLEMS.size());
    EXPECT_EQ(document.at("summary"), (Json{{"files", 9},
                                            {"prefabs", 9},
                                            {"overridesFiles", 0},
                                            {"filesWithProblems", 9},
                                            {"unreadable", 0},
                                            {"problems", BROKEN_PROBLEMS.size()}}));
}

// One unreadable file makes the status 2 and prints its error on stderr. The other file is still
// checked and reported as clean.
TEST(GosValidateJson, UnreadableFile_NamedWithItsErrorAndTheOthersChecked)
{
    const GosRun run =
        gos({"validate", "--format=json", BROKEN + "not_a_prefab.prefab", "examples/prefabs/drone.prefab"});
    EXPECT_EQ(run.status, 2);
    const std::string error =
        "'" + BROKEN + "not_a_prefab.prefab' is not a prefab: it needs both \"GameObjects\" and \"components\"";
    EXPECT_EQ(run.err, "gos validate: " + error + "\n");
    const Json document = run.json();
    const Json& reports = document.at("files");
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[0].at("status"), "unreadable");
    EXPECT_EQ(reports[0].at("error"), error);
    // An unreadable file has an empty problem list, and its error is kept in "error" instead.
    EXPECT_TRUE(reports[0].at("problems").empty());
    EXPECT_EQ(reports[1].at("path"), "examples/prefabs/drone.prefab");
    EXPECT_EQ(reports[1].at("status"), "clean");
    EXPECT_EQ(document.at("summary").at("unreadable"), 1);
    EXPECT_EQ(document.at("summary").at("problems"), 0);
}

/// A content tree made of the samples: prefabs with overrides beside them that do not all apply,
/// files that do not read, and files the search must pass by.
class GosValidateTree : public testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        for (const char* folder : {"b", "a", "c", "d"})
        {
            fs::create_directories(tree.path(folder));
        }
        const auto copy = [this](const std::string& from, const std::string& to)
        { fs::copy_file(GOS_SOURCE_DIR "/" + from, tree.path(to)); };
        copy("examples/prefabs/outpost.prefab", "a/outpost.prefab");
        copy(BROKEN + "outpost_bad.overrides.xml", "a/outpost.overrides.xml");
        copy("examples/prefabs/drone.prefab", "b/drone.prefab");
        copy(BROKEN + "bad_value.overrides.xml", "b/drone.overrides.xml");
        copy(BROKEN + "malformed.prefab", "b/malformed.prefab");
        copy(BROKEN + "bad_value.overrides.xml", "c/orphan.overrides.xml");
        copy("examples/prefabs/turret.prefab", "d/turret.prefab");
        copy(BROKEN + "misspelled_root.overrides.xml", "d/turret.overrides.xml");
        ASSERT_EQ(tree.directoryAndPipe(".prefab").size(), 2U);
    }

    // at("") is the root of the tree, which is what the tests pass to gos.
    std::string at(const std::string& name) const { return tree.path(name); }

    gos_test::TempFolder tree{"gos_tree_"};
};

TEST_F(GosValidateTree, Text_ProblemsPerFileInPathOrderThenTheSummary)
{
    // Status 2 follows from the two unreadable files. Problems go to stdout with the summary last,
    // while unreadable files are reported only on stderr.
    const GosRun run = gos({"validate", at("")});
    EXPECT_EQ(run.status, 2);
    const std::string outpost = at("a/outpost.overrides.xml");
    const std::string drone = at("b/drone.overrides.xml");
    EXPECT_EQ(run.out, outpost +
                           ": game object 'Gate' (429b4098-329e-44eb-a278-309ecdf2cafa): component 'Door' has no "
                           "property 'colour'\n" +
                           outpost +
                           ": game object 'Gate' (429b4098-329e-44eb-a278-309ecdf2cafa): component 'Light' is "
                           "not on the game object\n" +
                           outpost + ": game object 11111111-2222-4333-8444-555555555555 is not in " +
                           at("a/outpost.prefab") + "\n" + drone +
                           ": game object 'Drone' (9ed17fb2-0366-43fa-8803-7ad9caaeb0a5): component 'Transform': "
                           "property 'scale': 'abc' does not convert to float\n"
                           "4 problems in 7 files (4 prefabs, 3 overrides files): 2 with problems, 2 unreadable\n");
    const std::string malformed = at("b/malformed.prefab");
    EXPECT_EQ(run.err, "gos validate: cannot read '" + malformed + "' as XML: " + malformed +
                           ":3:3: Start-end tags mismatch\n"
                           "gos validate: '" +
                           at("d/turret.overrides.xml") +
                           "' holds no \"Overrides\": its root element is 'Overides' and has no \"Overrides\" child\n");
}

TEST_F(GosValidateTree, Json_EachFileWithItsKindStatusAndProblems)
{
    const GosRun run = gos({"validate", "--format", "json", at("")});
    EXPECT_EQ(run.status, 2);
    const Json document = run.json();
    expectDocument(document, "gos-validate");
    const Json& reports = document.at("files");
    struct Expected
    {
        std::string path;
        const char* kind;
        std::optional<std::string> prefab;
        const char* status;
        size_t problems;
    };
    const std::vector<Expected> expected{
        {"a/outpost.prefab", "prefab", std::nullopt, "clean", 0},
        {"a/outpost.overrides.xml", "overrides", "a/outpost.prefab", "problems", 3},
        {"b/drone.prefab", "prefab", std::nullopt, "clean", 0},
        {"b/drone.overrides.xml", "overrides", "b/drone.prefab", "problems", 1},
        {"b/malformed.prefab", "prefab", std::nullopt, "unreadable", 0},
        {"d/turret.prefab", "prefab", std::nullopt, "clean", 0},
        {"d/turret.overrides.xml", "overrides", "d/turret.prefab", "unreadable", 0},
    };
    ASSERT_EQ(reports.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index)
    {
        SCOPED_TRACE(expected[index].path);
        EXPECT_EQ(reports[index].at("path"), at(expected[index].path));
        EXPECT_EQ(reports[index].at("kind"), expected[index].kind);
        // A prefab's "prefab" field is null, while an overrides file names the prefab it was
        // checked against.
        EXPECT_EQ(reports[index].at("prefab"), expected[index].prefab ? Json(at(*expected[index].prefab)) : Json());
        EXPECT_EQ(reports[index].at("status"), expected[index].status);
        EXPECT_EQ(reports[index].at("problems").size(), expected[index].problems);
        // "error" is non-null only for unreadable files.
        EXPECT_EQ(reports[index].at("error").is_null(), std::string(expected[index].status) != "unreadable");
    }
    // reports[1] is a/outpost.overrides.xml, the file with three problems.
    const Json& overrides = reports[1].at("problems");
    EXPECT_EQ(overrides[0].at("gameObject"),
              (Json{{"name", "Gate"}, {"uuid", "429b4098-329e-44eb-a278-309ecdf2cafa"}}));
    EXPECT_EQ(overrides[0].at("component"), "Door");
    EXPECT_EQ(overrides[0].at("property"), "colour");
    EXPECT_EQ(overrides[1].at("component"), "Light");
    EXPECT_TRUE(overrides[1].at("property").is_null());
    // A game object the prefab does not have: known by its uuid alone.
    EXPECT_EQ(overrides[2].at("gameObject"),
              (Json{{"name", nullptr}, {"uuid", "11111111-2222-4333-8444-555555555555"}}));
    EXPECT_TRUE(overrides[2].at("component").is_null());
    for (const Json& problem : overrides)
    {
        EXPECT_EQ(problem.at("file"), at("a/outpost.overrides.xml"));
        // These problems come from the overrides file and carry no line.
        EXPECT_TRUE(problem.at("line").is_null());
    }
    const Json& drone = reports[3].at("problems")[0];
    EXPECT_EQ(drone.at("component"), "Transform");
    EXPECT_EQ(drone.at("property"), "scale");
    EXPECT_EQ(document.at("summary"), (Json{{"files", 7},
                                            {"prefabs", 4},
                                            {"overridesFiles", 3},
                                            {"filesWithProblems", 2},
                                            {"unreadable", 2},
                                            {"problems", 4}}));
}

TEST_F(GosValidateTree, Terminal_ProgressLineOnStderrClearedBeforeOutput)
{
    // stderr on a pseudo terminal, stdout on a pipe: the progress goes only where a person looks.
    int pipeEnds[2];
    // The pipe is made before the fork so the child inherits both ends.
    ASSERT_EQ(pipe(pipeEnds), 0);
    int terminal = -1;
    // forkpty gives the child a new pseudo terminal as its standard streams and hands the parent
    // the master side in terminal.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // Moving stdout onto the pipe leaves only stderr on the terminal. Both original pipe
        // descriptors are closed afterwards, so the child keeps only the copy in STDOUT_FILENO.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const std::string folder = at("d");
        execl("/bin/sh", "sh", "-c",
              ("cd '" GOS_SOURCE_DIR "' && exec '" GOS_TOOL "' validate '" + folder + "'").c_str(),
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit keeps the child from going on into the test code and
        // the exit handlers it shares with the parent.
        _exit(127);
    }
    // The parent must close its own write end, or the read on the pipe would never see end of
    // file.
    close(pipeEnds[1]);
    std::string screen;
    char buffer[4096];
    // Reads until the terminal side closes. On Linux, a read on the master then fails with EIO,
    // which ends the loop, while EINTR is retried.
    for (ssize_t count; (count = read(terminal, buffer, sizeof(buffer))) > 0 || (count < 0 && errno == EINTR);)
    {
        // The count is -1 when EINTR was retried, so it is clamped to 0 before appending.
        screen.append(buffer, static_cast<size_t>(std::max<ssize_t>(count, 0)));
    }
    std::string out;
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
    {
        out.append(buffer, static_cast<size_t>(count));
    }
    close(pipeEnds[0]);
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    // The status is 2 because d/turret.overrides.xml does not read.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(out, "0 problems in 2 files (1 prefab, 1 overrides file): 0 with problems, 1 unreadable\n");
    // Each progress line starts with a carriage return and an erase-to-end-of-line sequence. The
    // stderr error that follows starts the same way, so it replaces the progress line on screen.
    const std::string progress = "\r\033[Kgos validate: checking 1/1: " + at("d/turret.prefab");
    EXPECT_NE(screen.find(progress + "\r\033[Kgos validate: '" + at("d/turret.overrides.xml") + "' holds no"),
              std::string::npos)
        << screen;
    // The first and last occurrence are the same, so "checking" is written at most once: one
    // prefab means one progress line.
    EXPECT_EQ(screen.find("checking"), screen.rfind("checking")) << screen;
}

TEST(GosInspectJson, RepeatedUuids_GameObjectsComponentsLinkTargetsAndTheLibrarysWarning)
{
    const GosRun run = gos({"inspect", "--format", "json", BROKEN + "repeated_uuid_links.prefab"});
    EXPECT_EQ(run.status, 0);
    // The repeated-uuid warning belongs to the JSON document, not to stderr.
    EXPECT_EQ(run.err, "") << "the warning is the document's";
    const Json document = run.json();
    expectDocument(document, "gos-inspect");
    EXPECT_EQ(document.at("file"), BROKEN + "repeated_uuid_links.prefab");
    const Json& gameObjects = document.at("gameObjects");
    ASSERT_EQ(gameObjects.size(), 4U);
    EXPECT_EQ(gameObjects[3].at("name"), "Child");
    EXPECT_EQ(gameObjects[3].at("flags"), 8);
    EXPECT_EQ(gameObjects[3].at("flagNames"), Json::array({"inactive by default"}));
    EXPECT_EQ(gameObjects[3].at("line"), 6);
    // A link to a uuid two entries share leads to the last of them.
    const Json& parent = gameObjects[3].at("components")[0].at("properties")[0];
    EXPECT_EQ(parent.at("name"), "Parent");
    EXPECT_EQ(parent.at("kind"), "link");
    EXPECT_EQ(parent.at("target"),
              (Json{{"index", 1}, {"name", "Copy"}, {"uuid", "1ecc3b98-f242-4b44-970d-99432d1ea9c3"}}));
    // A link written as the None marker has no target.
    const Json& none = gameObjects[0].at("components")[0].at("properties")[0];
    EXPECT_EQ(none.at("marker"), "None");
    EXPECT_TRUE(none.at("target").is_null());
    const Json& door = gameObjects[0].at("components")[1];
    EXPECT_EQ(door.at("type"), "Door");
    EXPECT_EQ(door.at("version"), 3);
    EXPECT_EQ(
        door.at("properties")[0],
        (Json{{"name", "speed"}, {"kind", "value"}, {"value", "2"}, {"asset", false}, {"line", 30}, {"column", 9}}));
    // A component whose objectIndex is 7, past the four game objects, is listed separately, and
    // its link still gets a null target.
    const Json& beyond = document.at("componentsBeyondGameObjects");
    ASSERT_EQ(beyond.size(), 1U);
    EXPECT_EQ(beyond[0].at("objectIndex"), 7);
    EXPECT_TRUE(beyond[0].at("properties")[0].at("target").is_null());
    const Json& problems = document.at("problems");
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_EQ(problems[0].at("severity"), "warning");
    EXPECT_EQ(problems[0].at("file"), BROKEN + "repeated_uuid_links.prefab");
    // rfind with start 0 only matches at position 0, so this checks that the message starts with
    // the prefix.
    EXPECT_EQ(problems[0].at("message").get<std::string>().rfind("Game object 'Copy' (entry 1) repeats the uuid", 0),
              0U);
}

TEST(GosInspectJson, NestedValues_ObjectsCollectionsAndAssets)
{
    const GosRun run = gos({"inspect", "--format", "json", "examples/prefabs/outpost.prefab"});
    EXPECT_EQ(run.status, 0);
    const Json document = run.json();
    bool collectionSeen = false;
    bool objectSeen = false;
    // Walks every property of every component. The sample must contain at least one asset
    // collection whose items have no names and at least one nested object.
    for (const Json& gameObject : document.at("gameObjects"))
    {
        for (const Json& component : gameObject.at("components"))
        {
            for (const Json& property : component.at("properties"))
            {
                if (property.at("kind") == "collection" && property.at("asset") == true)
                {
                    collectionSeen = true;
                    EXPECT_TRUE(property.at("items")[0].at("name").is_null());
                    EXPECT_EQ(property.at("items")[0].at("kind"), "value");
                }
                if (property.at("kind") == "object")
                {
                    objectSeen = true;
                    EXPECT_EQ(property.at("properties")[0].at("name"), "x");
                }
            }
        }
    }
    EXPECT_TRUE(collectionSeen);
    EXPECT_TRUE(objectSeen);
}

TEST(GosAssetsJson, MissingNestedPrefabs_ListedAndReportedAsProblems)
{
    const GosRun run = gos({"assets", "--format", "json", BROKEN + "nested.prefab"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const Json document = run.json();
    expectDocument(document, "gos-assets");
    EXPECT_EQ(document.at("prefabs"), Json::array({BROKEN + "nested.prefab"}));
    const Json& assets = document.at("assets");
    ASSERT_FALSE(assets.empty());
    // The first asset is the missing nested prefab, marked as nested.
    EXPECT_EQ(assets[0], (Json{{"path", BROKEN + "nowhere.prefab"}, {"nestedPrefab", true}}));
    std::vector<std::string> messages;
    for (const Json& problem : document.at("problems"))
    {
        EXPECT_TRUE(problem.at("file").is_null());
        EXPECT_EQ(problem.at("severity"), "error");
        messages.push_back(problem.at("message"));
    }
    // None of these problems has a file, and all are errors, in the order the tool reports them.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "nested prefab '" + BROKEN + "nowhere.prefab' is missing",
                            "nested prefab '" + BROKEN + "not_a_prefab.prefab' is not a prefab",
                            "Nested prefabs depth has exceeded limit. It can be result of recursive references."}));
}

TEST(GosAssetsJson, DocumentProblems_ListedOnceAndNotOnStderr)
{
    // The repeated-uuid warning must appear once in the document and not also on stderr.
    const GosRun run = gos({"assets", "--format", "json", BROKEN + "uuids.prefab"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const Json document = run.json();
    expectDocument(document, "gos-assets");
    const Json& problems = document.at("problems");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].at("severity"), "warning");
    EXPECT_EQ(problems[0].at("message"),
              "Game object 'Copy' (entry 1) repeats the uuid 1ecc3b98-f242-4b44-970d-99432d1ea9c3 of game object "
              "'First' (entry 0); links to that uuid reach only the last of them");
}

TEST(GosAssetsJson, Samples_SamePathsAsTheText)
{
    const GosRun text = gos({"assets", "examples/prefabs/outpost.prefab"});
    const GosRun json = gos({"assets", "--format", "json", "examples/prefabs/outpost.prefab"});
    EXPECT_EQ(json.status, 0);
    const Json document = json.json();
    std::vector<std::string> paths;
    for (const Json& asset : document.at("assets"))
    {
        paths.push_back(asset.at("path"));
    }
    // The JSON asset paths must match the text output's lines one for one, in the same order.
    EXPECT_EQ(paths, lines(text.out));
    EXPECT_TRUE(document.at("problems").empty());
}

TEST(GosCatalogueJson, List_EveryRegisteredTypeAsTheTextListsIt)
{
    const GosRun run = gos({"catalogue", "--list", "--format", "json"});
    EXPECT_EQ(run.status, 0);
    const Json document = run.json();
    expectDocument(document, "gos-catalogue-list");
    const Json& types = document.at("componentTypes");
    ASSERT_EQ(types.size(), 6U);
    // One registered type is checked field by field, including its options and catalogue flags.
    EXPECT_EQ(types[4], (Json{{"index", 4},
                              {"id", 4},
                              {"serializeName", "Spawner"},
                              {"name", "gos_sample::Spawner"},
                              {"category", "Gameplay"},
                              {"options", 0x23},
                              {"version", 1},
                              {"visibleForUser", true},
                              {"listedInCatalogue", true},
                              {"excludedFromCatalogue", false}}));
    // The same names, in the same order, as the text listing's rows.
    const std::vector<std::string> rows = lines(gos({"catalogue", "--list"}).out);
    for (size_t index = 0; index < types.size(); ++index)
    {
        // The text listing's first two lines are skipped. The third whitespace-separated column of
        // each row is compared with the JSON serializeName at the same index.
        std::istringstream row(rows.at(index + 2));
        std::string number, id, serializeName;
        row >> number >> id >> serializeName;
        EXPECT_EQ(types[index].at("serializeName"), serializeName);
    }
}

TEST(GosDiffJson, Edited_ChangesPerPropertyAndTheSameOverridesAsTheText)
{
    const std::vector<std::string> prefabs{"examples/prefabs/outpost.prefab", "tests/tools/outpost_edited.prefab"};
    const GosRun text = gos({"diff", prefabs[0], prefabs[1]});
    const GosRun run = gos({"diff", "--format", "json", prefabs[0], prefabs[1]});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const Json document = run.json();
    expectDocument(document, "gos-diff");
    EXPECT_EQ(document.at("base"), prefabs[0]);
    EXPECT_EQ(document.at("edited"), prefabs[1]);
    // The JSON "overrides" field holds exactly the text that the text form prints on stdout.
    EXPECT_EQ(document.at("overrides"), text.out);
    const Json& changes = document.at("changes");
    ASSERT_EQ(changes.size(), 5U);
    EXPECT_EQ(changes[0].at("gameObject"), (Json{{"name", "Beacon"}, {"uuid", HANGAR}}));
    EXPECT_EQ(changes[0].at("component"), "Light");
    EXPECT_EQ(changes[0].at("property"), "intensity");
    EXPECT_NE(changes[0].at("newValue").get<std::string>().find("<value>6.5</value>"), std::string::npos);
    EXPECT_EQ(changes[4].at("property"), "position");
    EXPECT_TRUE(document.at("problems").empty());
}

TEST(GosDiffJson, Restructured_ProblemsWithTheirPlaces)
{
    const GosRun run =
        gos({"diff", "--format", "json", "examples/prefabs/outpost.prefab", "tests/tools/outpost_restructured.prefab"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const Json document = run.json();
    const Json& problems = document.at("problems");
    ASSERT_EQ(problems.size(), 5U);
    // The text lines of the same run, without the "gos diff: " each opens with on stderr.
    std::vector<std::string> texts =
        lines(readFile(GOS_SOURCE_DIR "/tests/tools/diff_restructured.stderr.expected.txt"));
    ASSERT_EQ(texts.size(), problems.size());
    for (size_t index = 0; index < texts.size(); ++index)
    {
        EXPECT_EQ("gos diff: " + problems[index].at("text").get<std::string>(), texts[index]);
    }
    EXPECT_EQ(problems[0].at("line"), 9);
    EXPECT_EQ(problems[0].at("gameObject").at("name"), "Lighthouse");
    EXPECT_EQ(problems[3].at("component"), "MeshRenderer");
    EXPECT_EQ(problems[3].at("property"), "glow");
    EXPECT_EQ(problems[4].at("file"), "examples/prefabs/outpost.prefab");
    EXPECT_EQ(problems[4].at("component"), "Door");
}

TEST(GosFormatOption, UnknownFormatOrNoList_UsageError)
{
    // An unknown format value is a usage error: status 2, two stderr lines and nothing on stdout.
    const GosRun unknown = gos({"validate", "--format", "xml"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "gos validate: option '--format' takes 'text' or 'json', not 'xml'\n"
                           "Try 'gos validate --help'.\n");
    EXPECT_EQ(unknown.out, "");
    // The catalogue accepts --format json only with --list, inspect refuses it together with
    // --provenance, and instantiate has no --format option at all.
    const GosRun catalogue = gos({"catalogue", "--format", "json"});
    EXPECT_EQ(catalogue.status, 2);
    EXPECT_EQ(catalogue.err, "gos catalogue: --format json goes with --list: the catalogue itself is XML\n"
                             "Try 'gos catalogue --help'.\n");
    const GosRun provenance = gos({"inspect", "--provenance", "--format", "json"});
    EXPECT_EQ(provenance.status, 2);
    EXPECT_EQ(provenance.err, "gos inspect: --provenance is shown as text only; leave out --format json\n"
                              "Try 'gos inspect --help'.\n");
    const GosRun instantiate = gos({"instantiate", "--format", "json"});
    EXPECT_EQ(instantiate.status, 2);
    EXPECT_EQ(instantiate.err, "gos instantiate: unknown option '--format'\nTry 'gos instantiate --help'.\n");
}

/// A prefab of `count` game objects, each but the first the "Hierarchy" child of the one before.
std::string parentChain(size_t count)
{
    const auto uuid = [](size_t index)
    {
        std::string text = std::to_string(index);
        return "00000000-0000-4000-8000-" + std::string(12 - text.size(), '0') + text;
    };
    std::string text = "<prefab>\n<version>3</version>\n<GameObjects>\n";
    for (size_t index = 0; index < count; ++index)
    {
        text += "<GameObject><name>O" + std::to_string(index) + "</name><UUID>" + uuid(index) +
                "</UUID><flags>0</flags></GameObject>\n";
    }
    text += "</GameObjects>\n<components>\n<ComponentPool><type>Hierarchy</type><version>2</version>\n";
    // The pool starts at index 1, because the first game object is the root and has no parent.
    for (size_t index = 1; index < count; ++index)
    {
        text += "<component><objectIndex>" + std::to_string(index) +
                "</objectIndex><config><property><name>Parent</name><link>" + uuid(index - 1) +
                "</link></property></config></component>\n";
    }
    return text + "</ComponentPool>\n</components>\n</prefab>\n";
}

/// The line that shows game object `name` in a description of an instance.
std::string lineOf(const std::vector<std::string>& shown, const std::string& name)
{
    const std::string marker = "\"" + name + "\" [active]";
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [&](const std::string& line) { return line.find(marker) != std::string::npos; });
    return found == shown.end() ? std::string() : *found;
}

TEST(GosDeepHierarchy, ChainOfTensOfThousands_EveryCommandFinishes_DeepLevelsNamedAtACappedIndent)
{
    // Deeper than a call per level can go on the stack of a debug or sanitizer build.
    constexpr size_t COUNT = 25000;
    const gos_test::TempFolder folder("gos_chain_");
    const std::string path = folder.path("chain.prefab");
    std::ofstream(path) << parentChain(COUNT);
    // Each command must finish with status 0 on the 25000-level chain.
    for (const char* command : {"validate", "inspect", "assets", "graph"})
    {
        const GosRun run = gos({command, path});
        EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    }
    const GosRun run = gos({"instantiate", "--no-timing", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> shown = lines(run.out);
    // O32 already sits at the 64-space cap. From O33 on, the indent stays the same and the line
    // states its level instead.
    const std::string capped(64, ' ');
    EXPECT_EQ(lineOf(shown, "O0").find("GameObject("), 0u);
    EXPECT_EQ(lineOf(shown, "O32").find(capped + "GameObject("), 0u);
    EXPECT_EQ(lineOf(shown, "O33").find(capped + "(level 33) GameObject("), 0u);
    EXPECT_EQ(lineOf(shown, "O24999").find(capped + "(level 24999) GameObject("), 0u);
    // Each game object once, each after its parent.
    size_t last = 0;
    // The line positions of these samples must strictly increase, so each game object is shown
    // after its parent.
    for (const size_t index : {size_t{1}, size_t{33}, size_t{1000}, COUNT - 1})
    {
        const std::string line = lineOf(shown, "O" + std::to_string(index));
        const size_t at = static_cast<size_t>(std::find(shown.begin(), shown.end(), line) - shown.begin());
        EXPECT_GT(at, last) << index;
        last = at;
    }
}

} // namespace
