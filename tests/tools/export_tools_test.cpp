// skerrow-log's exports read back by the programs they are for: the GPX track
// by gpsbabel, the InfluxDB lines by a real InfluxDB (started here on a
// temporary directory and free loopback ports), the CSV table by Python's
// csv module. Each compares what comes back with what skerrow-log meant.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_port.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

using skerrow::testing::ReadFile;
using skerrow::testing::TempDir;

// What a command wrote to standard output and how it ended. The status is -1 when the shell could
// not be started or did not exit by itself.
struct RunResult {
    std::string out;
    int status;
};

// Runs a shell command line made of trusted test literals and paths.
RunResult Shell(const std::string& command) {
    // The redirection is added at the end, so it covers the last command of the line. A test that
    // wants the error text puts its command in parentheses with its own 2>&1, which takes effect
    // inside and is not undone by this one.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    RunResult run{{}, -1};
    if (!pipe) return run;
    char buffer[65536];
    // Reads to the end of the output before pclose, as a command with more to say than the pipe
    // holds would otherwise wait for a reader. Appending by count keeps zero bytes too.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool HaveCommand(const std::string& name) {
    // The shell's own command -v exits with 0 only when it finds the name, so a missing program
    // leads to a skipped test and not to a failed one.
    return Shell("command -v " + name).status == 0;
}

// Kept without the LC_ALL setting because timeout takes a program as its argument and would take
// LC_ALL=C for the program's name. The single quotes keep a path with spaces in one piece.
const std::string kBinary = "'" SKERROW_LOG_BINARY "'";
// The C locale keeps number formats and messages the same on every machine. This has to stay below
// kBinary, since the two are initialised in the order they are written.
const std::string kLog = "LC_ALL=C " + kBinary;

// An hour of the simulated bus as a timed recording, made once.
class Exports : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share one recording and must not
    // change it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        recording_ = dir_->path() + "/hour.rec";
        // --fast plays the 3600 bus seconds without waiting for them. The log text is switched off
        // and its output thrown away, as only the recording is wanted.
        const auto made = Shell(kLog + " --simulate --seconds 3600 --fast --no-hex --no-decoded " +
                                "--no-datagrams --record '" + recording_ + "' > /dev/null");
        ASSERT_EQ(made.status, 0);
    }
    static void TearDownTestSuite() {
        // Deleting the object removes the directory with the recording and all that the tests
        // wrote through Path.
        delete dir_;
        dir_ = nullptr;
    }
    // Usable only between set-up and tear-down, because it goes through dir_.
    static std::string Path(const std::string& name) { return dir_->path() + "/" + name; }

    static TempDir* dir_;
    static std::string recording_;
};
TempDir* Exports::dir_ = nullptr;
std::string Exports::recording_;

// --- GPX -------------------------------------------------------------------

struct TrackPoint {
    double latitude;
    double longitude;
    std::string time;  // "2026-12-15T10:00:01.500"
};

// Collects the track points from the GPX text, has gpsbabel turn the same file into a table, and
// compares the two lists point by point. A second pass, from GPX to GPX, checks what the table
// does not show.
TEST_F(Exports, GpxTrackLoadsIntoGpsbabelWithTheSamePoints) {
    if (!HaveCommand("gpsbabel"))
        GTEST_SKIP() << "gpsbabel is not installed (./build.sh installs it)";
    const auto gpx = Shell(kLog + " --output gpx '" + recording_ + "'");
    ASSERT_EQ(gpx.status, 0);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // gpsbabel opens it.
    std::ofstream(Path("track.gpx")) << gpx.out;

    std::vector<TrackPoint> written;
    // Expects lat before lon and the time directly after the opening tag. The Z stays outside the
    // third group. The raw string needs its own delimiter because the pattern itself holds a
    // parenthesis followed by a quote.
    const std::regex point(R"re(<trkpt lat="([^"]+)" lon="([^"]+)"><time>([^<]+)Z</time>)re");
    for (std::sregex_iterator it(gpx.out.begin(), gpx.out.end(), point), end; it != end; ++it) {
        // gpsbabel's table leaves out the milliseconds of a whole second.
        std::string time = it->str(3);
        // 10:00:01.000 becomes 10:00:01, while 10:00:01.500 stays as it is.
        if (time.ends_with(".000")) time.erase(time.size() - 4);
        written.push_back({std::stod(it->str(1)), std::stod(it->str(2)), time});
    }
    // Without a lower bound, a pattern that matched nothing could leave two empty lists that
    // compare as equal.
    ASSERT_GT(written.size(), 1000u) << "an hour under way gives a point about every second";

    // Back through gpsbabel as a plain table: No,Latitude,Longitude,...,Date,Time.
    const auto table =
        Shell("gpsbabel -t -i gpx -f '" + Path("track.gpx") + "' -o unicsv,utc=0 -F -");
    ASSERT_EQ(table.status, 0);
    std::istringstream lines(table.out);
    std::string header;
    std::getline(lines, header);
    // The columns are looked up by name, so their order and any further columns in gpsbabel's
    // table do not matter.
    std::vector<std::string> columns;
    {
        std::istringstream cells(header);
        for (std::string cell; std::getline(cells, cell, ',');) {
            // getline stops at the line feed, so a CR LF ending would leave the carriage return on
            // the last name.
            if (!cell.empty() && cell.back() == '\r') cell.pop_back();
            columns.push_back(cell);
        }
    }
    const auto column = [&](const std::string& name) {
        return std::find(columns.begin(), columns.end(), name) - columns.begin();
    };
    const auto lat = column("Latitude"), lon = column("Longitude"), date = column("Date"),
               time = column("Time");
    // A name that is not found gives an index equal to the number of columns, so checking the
    // largest of the four catches any one that is missing before it is used.
    ASSERT_LT(static_cast<std::size_t>(std::max({lat, lon, date, time})), columns.size()) << header;
    std::vector<TrackPoint> read;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
        // The cell count has to match the header before the four indices are used on this row.
        ASSERT_EQ(cells.size(), columns.size()) << line;
        std::string when =
            cells[static_cast<std::size_t>(date)] + "T" + cells[static_cast<std::size_t>(time)];
        // Brings 2026/12/15 and 10:00:01.500 into the form of the written times,
        // 2026-12-15T10:00:01.500.
        std::replace(when.begin(), when.end(), '/', '-');
        read.push_back({std::stod(cells[static_cast<std::size_t>(lat)]),
                        std::stod(cells[static_cast<std::size_t>(lon)]), when});
    }
    // The loop below pairs the points by index, so the lengths must agree first.
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        // gpsbabel's table has six decimals.
        EXPECT_NEAR(read[i].latitude, written[i].latitude, 1e-6) << i;
        // Rounding to six decimals moves a value by at most 0.0000005, which is inside the
        // tolerance.
        EXPECT_NEAR(read[i].longitude, written[i].longitude, 1e-6) << i;
        EXPECT_EQ(read[i].time, written[i].time) << i;
    }
    // And as GPX again: the segments stay, and so do speed and course (which
    // gpsbabel carries as the extension it was given).
    const auto again =
        Shell("gpsbabel -t -i gpx -f '" + Path("track.gpx") + "' -o gpx,gpxver=1.1 -F -");
    ASSERT_EQ(again.status, 0);
    // Counts how often a text occurs, moving on one character after each find; the tags searched
    // for cannot overlap themselves.
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(again.out, "<trkseg>"), count(gpx.out, "<trkseg>"));
    EXPECT_EQ(count(again.out, "<gpxtpx:speed>"), count(gpx.out, "<gpxtpx:speed>"));
    // Equal counts would also hold for none at all, so this makes sure that the extension is in
    // the track.
    EXPECT_GT(count(gpx.out, "<gpxtpx:course>"), 0u);
}

// --- InfluxDB --------------------------------------------------------------

// One HTTP/1.0 exchange (the server closes after the answer, and answers
// without chunks): the status code and the body.
std::pair<int, std::string> Http(std::uint16_t port, const std::string& method,
                                 const std::string& target, const std::string& body = {}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Status 0 stands for no usable answer. InfluxServer's constructor relies on it while the
    // server is not listening yet.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {0, {}};
    }
    // Content-Length tells the server where the body ends; for a request without a body it is 0.
    std::string request =
        method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
        "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    for (std::size_t sent = 0; sent < request.size();) {
        // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the server into an error result; otherwise SIGPIPE would end the whole test
        // program.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[65536];
    // The answer is complete when recv returns 0, that is, when the server has closed the
    // connection.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto headersEnd = answer.find("\r\n\r\n");
    // In a status line such as HTTP/1.1 204 the code stands at offset 9 and ends at 12, so a
    // shorter answer has no code to convert.
    if (answer.size() < 12 || headersEnd == std::string::npos) return {0, {}};
    return {std::stoi(answer.substr(9, 3)), answer.substr(headersEnd + 4)};
}

std::string UrlEncoded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // The cast matters twice: isalnum is not defined for negative values, and a negative char
        // would print as more than two hex digits below.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') {
            out += c;
        } else {
            // Room for a percent sign, two digits and the closing zero: a space becomes %20.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

// influxd on a temporary directory and free loopback ports, stopped at the end.
class InfluxServer {
public:
    // Writes the configuration, starts influxd as a child process and waits until it answers or
    // has ended. Failure is not thrown but shown by Up(), so that the test can skip.
    explicit InfluxServer(const std::string& dir) : http_(skerrow::testing::FreePort()) {
        const std::uint16_t rpc = skerrow::testing::FreePort();
        // The stream is a temporary and closes with this statement, so the file is whole before
        // the child starts to read it.
        std::ofstream(dir + "/influxd.conf")
            << "reporting-disabled = true\n"
            << "bind-address = \"127.0.0.1:" << rpc << "\"\n"
            << "[meta]\n  dir = \"" << dir << "/meta\"\n"
            << "[data]\n  dir = \"" << dir << "/data\"\n  wal-dir = \"" << dir << "/wal\"\n"
            << "  query-log-enabled = false\n"
            << "[monitor]\n  store-enabled = false\n"
            << "[http]\n  bind-address = \"127.0.0.1:" << http_ << "\"\n  log-enabled = false\n"
            << "[continuous_queries]\n  enabled = false\n";
        pid_ = ::fork();
        // Only the child enters here. If influxd cannot be started it must leave through _exit, or
        // a second copy of the test program would carry on from this point.
        if (pid_ == 0) {
            const std::string config = dir + "/influxd.conf";
            // Keeps influxd's messages in a file, which the test quotes when the server does not
            // come up.
            std::freopen((dir + "/influxd.log").c_str(), "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            ::execlp("influxd", "influxd", "-config", config.c_str(), nullptr);
            ::_exit(127);
        }
        // Up to 200 rounds with a pause of 100 ms each, so about 20 seconds before giving up.
        for (int i = 0; i < 200 && !up_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // influxd answers /ping with 204, which has no body; a refused connection gives 0 and
            // the loop goes on.
            up_ = Http(http_, "GET", "/ping").first == 204;
            int status = 0;
            // With WNOHANG this returns the child's number only once it has ended, and it is then
            // already collected. Setting pid_ to -1 keeps the destructor from signalling a number
            // the system may have given to another process.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
        }
    }
    ~InfluxServer() {
        // Nothing to stop when the child has ended already. Otherwise the wait after SIGTERM makes
        // sure that influxd is gone before its directory is removed.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool Up() const { return up_; }
    std::uint16_t Port() const { return http_; }

private:
    std::uint16_t http_;
    pid_t pid_ = -1;
    bool up_ = false;
};

// A line of ours taken apart: the command tag, the fields as written, the time.
struct InfluxPoint {
    std::string command;
    std::map<std::string, std::string> fields;  // key -> value as written
    // Nanoseconds as text, compared as text with the times InfluxDB gives back.
    std::string time;
};

// Splits at `separator` outside double quotes, skipping escaped characters.
std::vector<std::string> SplitOutsideQuotes(const std::string& text, char separator) {
    // Starts with one empty part so that back() is valid from the first character; an empty text
    // therefore gives one empty part.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The backslash and the character after it are copied together, so an escaped quote does
        // not open or close a string and an escaped separator does not split. The backslash stays
        // for SameValue to take out.
        if (c == '\\' && i + 1 < text.size()) {
            parts.back() += c;
            parts.back() += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == separator && !quoted) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

// Takes apart a line of the form measurement and tags, fields, time. From "seatalk,command=X
// a=1,b=2 5" it gets command X, the fields a with 1 and b with 2, and time 5.
InfluxPoint ParsePoint(const std::string& line) {
    const auto parts = SplitOutsideQuotes(line, ' ');
    InfluxPoint point;
    for (const auto& tag : SplitOutsideQuotes(parts.front(), ',')) {
        if (tag.starts_with("command=")) point.command = tag.substr(8);
    }
    // The fields are the last part but one, so the line must have at least two parts.
    for (const auto& field : SplitOutsideQuotes(parts[parts.size() - 2], ',')) {
        // Only the first equals sign divides; a later one belongs to the value.
        const auto eq = field.find('=');
        point.fields[field.substr(0, eq)] = field.substr(eq + 1);
    }
    point.time = parts.back();
    return point;
}

// Whether InfluxDB's JSON value is the value we wrote.
bool SameValue(const std::string& written, const nlohmann::json& stored) {
    // The words true and false have to be dealt with first, since stod throws on them.
    if (written == "true" || written == "false") {
        return stored.is_boolean() && stored.get<bool>() == (written == "true");
    }
    if (written.starts_with('"')) {
        std::string text;
        // Leaves out the outer quotes and drops each escaping backslash, keeping the character
        // after it.
        for (std::size_t i = 1; i + 1 < written.size(); ++i) {
            if (written[i] == '\\') ++i;
            text += written[i];
        }
        return stored.is_string() && stored.get<std::string>() == text;
    }
    // Compared exactly, as both sides are read from decimal text into a double. stod stops at the
    // first character that is not part of the number, so a type suffix does no harm.
    return stored.is_number() && stored.get<double>() == std::stod(written);
}

// Sends the hour's lines to a new database while keeping each as a parsed point, then asks for one
// command at a time and checks the stored values against those points in both number and content.
TEST_F(Exports, InfluxDbStoresEveryValueOfAnHour) {
    if (!HaveCommand("influxd"))
        GTEST_SKIP() << "influxd is not installed (./build.sh installs it)";
    // Declared before the server and so destroyed after it: influxd has stopped by the time its
    // files are deleted.
    TempDir serverDir;
    const InfluxServer server(serverDir.path());
    if (!server.Up()) {
        GTEST_SKIP() << "influxd did not start: " << ReadFile(serverDir.path() + "/influxd.log");
    }
    // The database must exist before the first write names it.
    ASSERT_EQ(
        Http(server.Port(), "POST", "/query?q=" + UrlEncoded("CREATE DATABASE skerrow")).first,
        200);

    const auto lines = Shell(kLog + " --output influx '" + recording_ + "'");
    ASSERT_EQ(lines.status, 0);
    // Written as a feeder would, a few thousand lines a request.
    std::map<std::string, std::map<std::string, InfluxPoint>> expected;  // command -> time -> point
    std::size_t count = 0;
    std::string batch;
    std::istringstream in(lines.out);
    // precision=ns tells InfluxDB that the times at the ends of the lines are nanoseconds. A
    // successful write is answered with 204.
    const auto send = [&] {
        const auto [status, body] =
            Http(server.Port(), "POST", "/write?db=skerrow&precision=ns", batch);
        ASSERT_EQ(status, 204) << body;
        batch.clear();
    };
    for (std::string line; std::getline(in, line);) {
        InfluxPoint point = ParsePoint(line);
        // Filed under command and time, the pair by which the answers are looked up below. A
        // second line with the same pair replaces the first.
        expected[point.command][point.time] = point;
        ++count;
        batch += line + "\n";
        // Sends whenever the collected text passes a million bytes; the remainder goes after the
        // loop.
        if (batch.size() > 1'000'000) send();
    }
    if (!batch.empty()) send();
    ASSERT_GT(count, 50'000u) << "an hour of the bus";
    ASSERT_GT(expected.size(), 20u) << "most of the simulated datagrams";

    std::size_t compared = 0;
    for (const auto& [command, points] : expected) {
        // Points of one command may hold different fields, so the query asks for all the names
        // seen in any of them.
        std::set<std::string> keys;
        for (const auto& [time, point] : points) {
            for (const auto& [key, value] : point.fields) keys.insert(key);
        }
        std::string select;
        // Puts each name in double quotes with commas between, so a and b give "a","b".
        for (const auto& key : keys) select += (select.empty() ? "\"" : ",\"") + key + "\"";
        const std::string query =
            "SELECT " + select + " FROM seatalk WHERE \"command\"='" + command + "'";
        // epoch=ns asks for the times as whole nanoseconds; without it they come as date text.
        const auto [status, body] =
            Http(server.Port(), "GET", "/query?db=skerrow&epoch=ns&q=" + UrlEncoded(query));
        ASSERT_EQ(status, 200) << body;
        const auto result = nlohmann::json::parse(body);
        // One statement was sent and nothing is grouped, so the answer is the first series of the
        // first result.
        const auto& series = result["results"][0]["series"][0];
        const auto& names = series["columns"];
        const auto& rows = series["values"];
        // The loop below finds a point for each stored row; the equal count is what shows that no
        // written point is missing.
        ASSERT_EQ(rows.size(), points.size()) << command;
        for (const auto& row : rows) {
            // Read as a 64-bit integer because present-day nanosecond times, about 1.8e18, are
            // beyond what a double holds exactly.
            const std::string time = std::to_string(row[0].get<std::int64_t>());
            const auto found = points.find(time);
            ASSERT_NE(found, points.end()) << command << " at " << time;
            // Column 0 is the time, used above to find the point.
            for (std::size_t c = 1; c < names.size(); ++c) {
                const std::string key = names[c].get<std::string>();
                const auto written = found->second.fields.find(key);
                if (written == found->second.fields.end()) {
                    // A field that this point did not have, but another of its command did, must
                    // come back as null.
                    EXPECT_TRUE(row[c].is_null()) << command << "." << key << " at " << time;
                    continue;
                }
                EXPECT_TRUE(SameValue(written->second, row[c]))
                    << command << "." << key << " at " << time << ": wrote " << written->second
                    << ", stored " << row[c].dump();
                ++compared;
            }
        }
    }
    // More values than lines must have been compared, so the loops cannot have passed by finding
    // nothing to do.
    EXPECT_GT(compared, count);
}

// --- CSV -------------------------------------------------------------------

TEST_F(Exports, CsvReadByPythonHoldsTheNewestValueOfEachSecond) {
    if (!HaveCommand("python3"))
        GTEST_SKIP() << "python3 is not installed (./build.sh installs it)";
    // Ten minutes of the hour, every field heard (two passes over the file).
    const std::string part = " --from 10:00 --to 20:00 '" + recording_ + "'";
    // The table goes straight to a file, so Python reads the bytes exactly as skerrow-log wrote
    // them.
    const auto csv = Shell(kLog + " --output csv" + part + " > '" + Path("part.csv") + "'");
    ASSERT_EQ(csv.status, 0);
    // Python passes the table on as JSON, a list of rows whose cells are all text. newline=""
    // leaves the line ends to the csv module.
    const auto rows = Shell(
        "python3 -c 'import csv, json, sys; "
        "json.dump(list(csv.reader(open(sys.argv[1], newline=\"\"))), sys.stdout)' '" +
        Path("part.csv") + "'");
    ASSERT_EQ(rows.status, 0);
    const auto table = nlohmann::json::parse(rows.out);

    // What each row should hold, from the JSON lines of the same part.
    const auto json = Shell(kLog + " --output json" + part);
    ASSERT_EQ(json.status, 0);
    std::map<std::string, std::map<std::string, nlohmann::json>>
        newest;  // second -> column -> value
    std::set<std::string> columns;
    std::istringstream in(json.out);
    for (std::string line; std::getline(in, line);) {
        const auto object = nlohmann::json::parse(line);
        // A damaged datagram adds neither values nor a second to the expected table.
        if (object.contains("damaged")) continue;
        // The first 19 characters go down to the seconds: 2026-12-15T10:00:01.500Z becomes
        // 2026-12-15T10:00:01Z.
        const std::string second = object["time"].get<std::string>().substr(0, 19) + "Z";
        char prefix[8];
        // Command 16 gives "0x10.", five characters, which fit the buffer with their closing zero.
        std::snprintf(prefix, sizeof prefix, "0x%02X.", object["command"].get<int>());
        for (const auto& [key, field] : object["fields"].items()) {
            std::string column = prefix + key;
            // Builds names such as 0x00.depth_m [m]; a field without a unit has no brackets.
            if (field["unit"].is_string()) column += " [" + field["unit"].get<std::string>() + "]";
            // The lines are read in order and a later one overwrites, which leaves the last value
            // of each second.
            newest[second][column] = field["value"];
            columns.insert(column);
        }
    }
    ASSERT_GT(newest.size(), 500u);

    const auto& header = table[0];
    ASSERT_EQ(header[0], "time");
    // Compared as sets, so the order of the columns after time is left open.
    EXPECT_EQ(std::set<std::string>(header.begin() + 1, header.end()), columns);
    ASSERT_EQ(table.size(), newest.size() + 1) << "a row for each second something was heard";
    std::size_t row = 1;
    // The map goes through its keys in text order, which for times of this fixed width is also the
    // order in time, so the rows can be read in step.
    for (const auto& [second, values] : newest) {
        const auto& cells = table[row++];
        ASSERT_EQ(cells.size(), header.size());
        ASSERT_EQ(cells[0], second);
        for (std::size_t c = 1; c < header.size(); ++c) {
            const std::string cell = cells[c];
            const auto value = values.find(header[c].get<std::string>());
            // A field heard in some other second but not in this one must be an empty cell; the
            // older value is not carried on.
            if (value == values.end()) {
                EXPECT_EQ(cell, "") << second << " " << header[c];
            } else if (value->second.is_number()) {
                EXPECT_EQ(std::stod(cell), value->second.get<double>())
                    << second << " " << header[c];
            } else if (value->second.is_boolean()) {
                EXPECT_EQ(cell, value->second.get<bool>() ? "true" : "false") << header[c];
            } else {
                EXPECT_EQ(cell, value->second.get<std::string>()) << second << " " << header[c];
            }
        }
    }
}

TEST_F(Exports, StoppedBySignalTheTrackAndTableEndWhole) {
    // The simulated bus at its own pace until SIGTERM or SIGINT.
    const auto gpx = Shell("LC_ALL=C timeout -s TERM 2.5 " + kBinary + " --simulate --output gpx");
    // timeout gives 124 when its time ran out, whatever the program's own status was. It shows
    // that the run lasted until the signal and did not end early.
    EXPECT_EQ(gpx.status, 124) << "ended by timeout's signal";
    // The closing tags can only be written after the signal has arrived, so their presence shows
    // an orderly end.
    EXPECT_TRUE(gpx.out.ends_with("    </trkseg>\n  </trk>\n</gpx>\n")) << gpx.out;
    const auto csv = Shell("LC_ALL=C timeout -s INT 2.5 " + kBinary +
                           " --simulate --output csv --fields depth_m");
    EXPECT_TRUE(csv.out.starts_with("time,0x00.depth_m [m]\r\n")) << csv.out;
    // The last second heard is a row too: two or three rows in 2.5 s.
    std::size_t rows = 0;
    for (auto at = csv.out.find("\r\n"); at != std::string::npos;
         at = csv.out.find("\r\n", at + 1)) {
        ++rows;
    }
    // The heading line is counted too, so three line ends mean at least two rows of values.
    EXPECT_GE(rows, 3u) << csv.out;
    EXPECT_TRUE(csv.out.ends_with("\r\n")) << csv.out;
}

TEST_F(Exports, ATableOfEveryFieldNeedsAFileToReadTwice) {
    // A device or a pipe cannot be read twice: --fields is required there.
    for (const std::string source : {"/dev/ttyUSB_skerrow_missing", "/dev/stdin"}) {
        const auto run = Shell("( " + kLog + " --output csv " + source + " < /dev/null 2>&1 )");
        // The first of the two devices does not exist, yet the result must still be the usage
        // error with status 2 and the message about --fields.
        EXPECT_EQ(run.status, 2) << source;
        EXPECT_NE(run.out.find("--output csv from a live source needs --fields"), std::string::npos)
            << run.out;
    }
    // A recording cut short is said once, not once a pass.
    const std::string cut = Path("cut.rec");
    const std::string whole = ReadFile(recording_);
    // Keeps the first 200,000 bytes of the hour. A copy is cut because the recording itself is
    // shared with the other tests.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, 200'000);
    // The order of the redirections matters: errors go to the pipe first and only then is standard
    // output dropped, so run.out holds the messages without the table.
    const auto run = Shell("( " + kLog + " --output csv '" + cut + "' 2>&1 >/dev/null )");
    // A recording that ends early is reported, but the run still counts as a success.
    EXPECT_EQ(run.status, 0);
    std::size_t said = 0;
    for (auto at = run.out.find("cut short"); at != std::string::npos;
         at = run.out.find("cut short", at + 1)) {
        ++said;
    }
    // Without --fields the file is read twice, so a message given on each pass would be counted as
    // 2 here.
    EXPECT_EQ(said, 1u) << run.out;
}

}  // namespace
