/*
 * Checks how log text gets into a file: CR LF, CR and LF each become one LF, and a save writes a
 * chosen byte range of a LogBuffer. Save() starts a LogSaver and turns the event loop until the
 * finished signal brings an error text, empty on success. The tests then read the file back byte
 * for byte.
 */
#include "app/log_view/log_saver.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/event_loop.h"

namespace skerrow {
namespace {

using testing::ProcessEventsUntil;

// Binary mode keeps CR bytes visible to the comparison on platforms that translate line ends.
std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LfLineEnds, EveryLineBreakBecomesOneLf) {
    struct Case {
        std::vector<std::string> pieces;
        std::string expected;
    };
    const Case cases[] = {
        {{"a\r\nb"}, "a\nb"},
        {{"a\r", "\nb"}, "a\nb"},                      // CR LF split between pieces
        {{"a\r", "", "\nb"}, "a\nb"},                  // and an empty piece between them
        {{"a\rb\nc"}, "a\nb\nc"},                      // a lone CR, a lone LF
        {{"\r\r\n\n"}, "\n\n\n"},                      // CR, CR LF, LF
        {{"a\n\r", "b"}, "a\n\nb"},                    // LF CR is two breaks
        {{"\xC2\xB0 ok"}, "\xC2\xB0 ok"},              // other bytes untouched
        {{"ab\r\ncd\re\r\n\r\nf"}, "ab\ncd\ne\n\nf"},  // many in one piece
        {{"a\r", "\r", "\nb"}, "a\n\nb"},              // a CR alone in a piece
        {{"\r\n", "\n\r", "\r"}, "\n\n\n\n"},          // breaks only
    };
    for (const Case& c : cases) {
        // A new converter for each case, since it remembers across calls that a piece ended in CR.
        // No closing call follows, so a last CR must give its LF at once: "\r\n", "\n\r", "\r"
        // makes four.
        LfLineEnds lineEnds;
        std::string out;
        for (const std::string& piece : c.pieces) lineEnds.appendTo(piece, out);
        EXPECT_EQ(out, c.expected);
    }
}

class LogSaverTest : public ::testing::Test {
protected:
    // Runs a save to its end; returns the error text.
    QString Save(std::uint64_t begin, std::uint64_t end, const QString& path,
                 const std::function<void()>& meanwhile = {}) {
        LogSaver saver(buffer, begin, end, path, nullptr, 7);
        std::optional<QString> error;
        // Connected before start() so that an early signal isn't missed. The optional tells
        // success, an empty text, from a save that never ended.
        QObject::connect(&saver, &LogSaver::finished, [&](const QString& e) { error = e; });
        saver.start();
        if (meanwhile) meanwhile();
        EXPECT_TRUE(ProcessEventsUntil([&] { return error.has_value(); }));
        return error.value_or("no end reported");
    }

    QTemporaryDir dir;
    LogBuffer buffer{5};
};

TEST_F(LogSaverTest, WritesTheRangeWithLfLineEndsAndNothingAppendedMeanwhile) {
    std::string text = "Select SeaTalk Mode";
    for (int i = 0; i < 300; ++i) text += "\r\n00f02 00 \r\n00 02 00 32 00" + std::to_string(i);
    buffer.append(text);
    const QString path = dir.filePath("log.txt");
    // The end offset is fixed before the save starts, so the text the callback appends lies past
    // it.
    const QString error = Save(0, buffer.size(), path, [&] { buffer.append("\r\nlater"); });
    EXPECT_EQ(error, "");
    std::string expected;
    LfLineEnds().appendTo(text, expected);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(LogSaverTest, WritesAPartOfTheLog) {
    buffer.append("one\r\ntwo\r\nthree");
    const QString path = dir.filePath("part.txt");
    // Offsets 3 to 8 hold "\r\ntwo", so the range begins with a line break.
    EXPECT_EQ(Save(3, 8, path), "");
    EXPECT_EQ(ReadFile(path), "\ntwo");
}

TEST_F(LogSaverTest, AFailedSaveSaysWhyAndLeavesNoFile) {
    buffer.append("text");
    const QString path = dir.filePath("missing-dir/log.txt");
    EXPECT_NE(Save(0, buffer.size(), path), "");
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LogSaverTest, AnAbandonedSaveLeavesAnExistingFileAlone) {
    const QString path = dir.filePath("kept.txt");
    { std::ofstream(path.toStdString()) << "before"; }
    buffer.append(std::string(10000, 'x'));
    {
        LogSaver saver(buffer, 0, buffer.size(), path, nullptr, 7);
        // The saver is destroyed without waiting for finished, and the old content must survive
        // that.
        saver.start();
    }
    EXPECT_EQ(ReadFile(path), "before");
}

}  // namespace
}  // namespace skerrow
