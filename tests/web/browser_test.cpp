/*
 * Checks that what headless Chromium shows of the page agrees with what skerrow-log prints on the
 * command line. Each test has the tool simulate a bus into a temporary file and takes the expected
 * figures from a run of the tool over that file. The same bytes then go to a serving skerrow-log,
 * and the page's DOM is fetched repeatedly until it has caught up. The DOM is taken apart by plain
 * string searches, so the tags, ids and attributes named here have to match the page's markup.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_port.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program; posix_spawn gets it below so that the child runs
// in the test's own environment.
extern char** environ;

namespace skerrow {
namespace {

using namespace std::chrono_literals;

// Runs a shell command to its end and returns its standard output. The exit status is dropped and
// a failed popen gives an empty string, so callers have to check the text itself.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The first of the usual paths that may be executed, or an empty string, on which the tests stop
// with a message.
std::string Chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return "";
}

// skerrow-log reading a recording from a pipe that stays open, so that it
// serves the page on the state at the recording's end for as long as the
// test looks.
class ServedRecording {
public:
    ServedRecording(const std::string& recording, std::uint16_t port) {
        int input[2];
        EXPECT_EQ(::pipe(input), 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, input[0], 0);
        // The child must not inherit the write end: holding it, it would keep its own standard
        // input open and see no end of input after the destructor closes the parent's copy.
        posix_spawn_file_actions_addclose(&files, input[1]);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        const std::string where = "127.0.0.1:" + std::to_string(port);
        std::vector<char*> argv{const_cast<char*>(SKERROW_LOG_BINARY), const_cast<char*>("--web"),
                                const_cast<char*>(where.c_str()), const_cast<char*>("-"), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, SKERROW_LOG_BINARY, &files, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        ::close(input[0]);
        // Kept open after the recording is written, because closing it would end the input and
        // with it the state this class is there to hold.
        writeEnd_ = input[1];
        std::ifstream in(recording, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The write blocks whenever the pipe is full, so the constructor returns only once
        // skerrow-log has read all but what the pipe still holds. The page may therefore lag a
        // little, which is why the tests poll.
        EXPECT_EQ(::write(writeEnd_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Ends the input, asks the process to stop and waits for it, so that no child outlives the
    // test. In the tests the object is declared after the TempDir and so goes before the directory
    // does.
    ~ServedRecording() {
        ::close(writeEnd_);
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = 0;
    int writeEnd_ = -1;
};

// The page's DOM once its script has run, as headless Chromium leaves it.
std::string PageDom(const std::string& chromium, const std::string& profile, std::uint16_t port) {
    // The virtual time budget lets the page's timers run through 3 s of browser time before the
    // DOM is printed. Chromium's own messages are discarded.
    return Output(chromium +
                  " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                  " --disable-background-networking --disable-component-update --disable-sync"
                  " --user-data-dir=" +
                  profile + " --virtual-time-budget=3000 --dump-dom http://127.0.0.1:" +
                  std::to_string(port) + "/ 2>/dev/null");
}

// The cells as the page displays them; the test turns the rate and age into numbers itself.
struct PageRow {
    std::string name, count, rate, age, bytes, fields;
};

// The text of some HTML: its tags left out. Plain loops, not std::regex,
// whose backtracking runs out of stack on a page this size under the
// sanitizers.
std::string Text(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (const char c : html) {
        // Set before the character is added and cleared after, so that both angle brackets are
        // left out along with what they enclose.
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>') inTag = false;
    }
    // Erasing the four characters after the ampersand turns "&amp;" into "&".
    for (std::size_t at; (at = text.find("&amp;")) != std::string::npos;) text.erase(at + 1, 4);
    return text;
}

// What lies between `open`'s end and the next `close`, from `from` on; the
// position after it in `from`.
std::string Between(const std::string& html, const std::string& open, const std::string& close,
                    std::size_t& from) {
    const std::size_t start = html.find(open, from);
    if (start == std::string::npos) {
        // Callers tell a missing piece from an empty one by this position, since both give an
        // empty string.
        from = std::string::npos;
        return "";
    }
    const std::size_t end = html.find(close, start + open.size());
    // Without a closing mark the rest of the text is returned but the position is still npos, so a
    // piece cut short counts as missing in loops that check it.
    from = end == std::string::npos ? end : end + close.size();
    return html.substr(start + open.size(), end - start - open.size());
}

// The overview's rows from the page's DOM, by command byte ("0x00").
std::map<std::string, PageRow> PageRows(const std::string& dom) {
    std::map<std::string, PageRow> rows;
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::string row = Between(dom, "<tr data-command=\"", "</tr>", at);
        if (at == std::string::npos) break;
        // The row's text begins right after the attribute's opening quote, so its first four
        // characters are the command byte, as in "0x00".
        const std::string byte = row.substr(0, 4);
        std::vector<std::string> text;
        for (std::size_t cell = 0; cell != std::string::npos;) {
            const std::string inner = Between(row, "<td", "</td>", cell);
            if (cell == std::string::npos) break;
            // The search was for "<td" without its bracket, so that cells with attributes match
            // too; what is left of the opening tag is cut off here.
            text.push_back(Text(inner.substr(inner.find('>') + 1)));
        }
        // The first cell is not used, as the key comes from the attribute. A row with any other
        // number of cells is left out, which then shows as a wrong row count in the test.
        if (text.size() == 7) rows[byte] = {text[1], text[2], text[3], text[4], text[5], text[6]};
    }
    return rows;
}

// What the page should show for one command byte, gathered from the --json lines.
struct Reference {
    std::uint64_t count = 0;
    std::string bytes;
    std::string name;
    std::vector<std::string> keys;
};

TEST(WebPageInChromium, ShowsTheOverviewThatJsonAndStatsGiveAndTheLog) {
    const std::string chromium = Chromium();
    ASSERT_FALSE(chromium.empty()) << "chromium is not installed: ./build.sh test installs it";
    testing::TempDir dir;
    const std::string recording = dir.path() + "/bus.skr";
    const std::string tool = SKERROW_LOG_BINARY;
    Output(tool + " --simulate --fast --seconds 40 --record " + recording + " > /dev/null");

    // What --json says of the same recording: each command byte's count and
    // last datagram; and --stats, its rates and ages at the end.
    std::map<std::string, Reference> reference;
    std::istringstream json(Output(tool + " --json " + recording));
    for (std::string line; std::getline(json, line);) {
        const auto datagram = nlohmann::json::parse(line);
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", datagram["command"].get<int>());
        // Created at the command's first datagram. Each later one raises the count and overwrites
        // the rest, so the last datagram's values remain.
        Reference& r = reference[byte];
        ++r.count;
        r.bytes = datagram["bytes"];
        r.name = datagram["name"];
        r.keys.clear();
        for (const auto& [key, value] : datagram["fields"].items()) r.keys.push_back(key);
    }
    // Guards against a run that produced little or nothing, where the comparisons below would have
    // almost nothing to compare.
    ASSERT_GT(reference.size(), 10u);
    std::map<std::string, std::pair<double, double>> rateAndAge;
    // The order of the redirections matters: standard error goes to the pipe first, then standard
    // output is thrown away. The other way round both would be lost.
    std::istringstream stats(Output(tool + " --stats " + recording + " 2>&1 >/dev/null"));
    // A command byte, two spaces, a name column of exactly 36 characters, then count, rate and
    // age. Only the byte, rate and age are captured; a change of the column's width makes the rows
    // stop matching.
    const std::regex statsRow(R"(^(0x[0-9A-F]{2})  .{36} +\d+ +([0-9.]+) +([0-9.]+) )");
    for (std::string line; std::getline(stats, line);) {
        std::smatch m;
        if (std::regex_search(line, m, statsRow)) {
            rateAndAge[m[1]] = {std::stod(m[2]), std::stod(m[3])};
        }
    }
    ASSERT_EQ(rateAndAge.size(), reference.size());

    const std::uint16_t port = skerrow::testing::FreePort();
    ServedRecording served(recording, port);
    // The page, once the recording is read: the whole of it is 40 s of bus.
    std::map<std::string, PageRow> rows;
    std::string dom;
    // Up to 20 looks, each with a browser profile of its own so that nothing is carried over from
    // an earlier one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::this_thread::sleep_for(500ms);
        dom = PageDom(chromium, dir.path() + "/profile-" + std::to_string(attempt), port);
        rows = PageRows(dom);
        // The number of rows alone is not enough: every command may have appeared while the
        // recording is still being read. The count of 0x00 has to have reached its final value as
        // well.
        if (rows.size() == reference.size() &&
            rows["0x00"].count == std::to_string(reference["0x00"].count))
            break;
    }
    ASSERT_EQ(rows.size(), reference.size()) << dom.substr(0, 2000);
    for (const auto& [byte, expected] : reference) {
        SCOPED_TRACE(byte);
        const PageRow& row = rows[byte];
        EXPECT_EQ(row.name, expected.name);
        EXPECT_EQ(row.count, std::to_string(expected.count));
        EXPECT_EQ(row.bytes, expected.bytes);
        for (const std::string& key : expected.keys) {
            EXPECT_NE(row.fields.find(key + "="), std::string::npos) << key << " in " << row.fields;
        }
        // Both sides are printed, rounded figures. The margins allow a difference of one hundredth
        // in the rate and one tenth in the age: 1.00 against 1.01 passes, against 1.02 it fails.
        EXPECT_NEAR(std::stod(row.rate), rateAndAge[byte].first, 0.011);
        EXPECT_NEAR(std::stod(row.age), rateAndAge[byte].second, 0.11);
    }
    // The log shows the recording's last lines: its last datagram among them.
    std::size_t at = 0;
    const std::string log = Between(dom, "<pre id=\"log\">", "</pre>", at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 100);
    EXPECT_NE(log.find("m:"), std::string::npos);
    EXPECT_NE(log.find(reference["0x00"].bytes), std::string::npos);
    EXPECT_NE(dom.find("class=\"state live\""), std::string::npos);
}

// A converter's sentences: the page's wire panel shows what the source
// counted of them, as --stats does.
TEST(WebPageInChromium, ShowsTheConvertersFigures) {
    const std::string chromium = Chromium();
    ASSERT_FALSE(chromium.empty()) << "chromium is not installed: ./build.sh test installs it";
    testing::TempDir dir;
    const std::string sentences = dir.path() + "/bus.txt";
    const std::string tool = SKERROW_LOG_BINARY;
    Output(tool + " --simulate --fast --seconds 5 --output stalk > " + sentences);
    const std::string stats = Output(tool + " --stats " + sentences + " 2>&1 >/dev/null");
    const std::size_t counted = stats.find("sentences: stalk ");
    ASSERT_NE(counted, std::string::npos) << stats;
    // The whole line from "sentences: stalk " up to its line break, to be found unchanged on the
    // page.
    const std::string line = stats.substr(counted, stats.find('\n', counted) - counted);

    const std::uint16_t port = skerrow::testing::FreePort();
    ServedRecording served(sentences, port);
    std::string wire;
    // Ends as soon as the line is on the page; otherwise the check after the loop fails and prints
    // the last text seen.
    for (int attempt = 0; attempt < 20 && wire.find(line) == std::string::npos; ++attempt) {
        std::this_thread::sleep_for(500ms);
        const std::string dom =
            PageDom(chromium, dir.path() + "/profile-" + std::to_string(attempt), port);
        std::size_t at = 0;
        // The opening mark stops before the tag's bracket, so the text can start with the rest of
        // that tag. That does no harm, as the line is only searched for within it.
        wire = Text(Between(dom, "<ul id=\"wire\"", "</ul>", at));
    }
    EXPECT_NE(wire.find(line), std::string::npos) << wire;
}

}  // namespace
}  // namespace skerrow
