/*
 * Exercises the file-backed input and output streams against real files on disk. The fixture gives
 * a test its own temporary directory and removes it afterwards; the streams get their paths from
 * PathOf, while Contents and std::ofstream look at the same files without the streams under test.
 * The tests follow position and size through seeks and appends, then the exceptions raised for bad
 * paths, origins, counts and closed streams. The last test opens files on a second thread, so that
 * an open which blocks shows up as a failed check and not as a hung run.
 */
#include "foundation/bytes/FileStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "WaitUntil.h"

namespace {

namespace fs = std::filesystem;

class FileStream : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zm-filestream-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, so pattern must be
        // writable and holds the real directory name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    CString PathOf(const char* name) const { return CString::FromAnsi((m_Dir / name).string().c_str()); }
    std::string Contents(const char* name) const
    {
        std::ifstream in(m_Dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_Dir;
};

// Takes count as an upper limit: the string is cut to what Read reports, so a short read gives a
// shorter string and a read at the end gives an empty one.
std::string ReadString(CInputStream& in, int32_t count)
{
    std::string out(static_cast<size_t>(count), '\0');
    out.resize(static_cast<size_t>(in.Read(out.data(), count)));
    return out;
}

TEST_F(FileStream, RoundTripWithSeeksFromEachOrigin)
{
    {
        // The block ends the writer's life before Contents reads the file back.
        CFileOutputStream out(PathOf("data"), false);
        EXPECT_EQ(out.Write("0123456789", 10), 10);
        EXPECT_EQ(out.Tell(), 10);
        EXPECT_EQ(out.Seek(kSeekBegin, 0), 0);
        out.Write("ab", 2);
        // The two bytes overwrite "01", so the position falls behind the size. From here a step of
        // 3 reaches 5, and one byte back from the size of 10 reaches 9, where Z replaces the last
        // digit.
        EXPECT_EQ(out.Tell(), 2);
        EXPECT_EQ(out.GetSize(), 10);  // a high-water mark, not the position
        EXPECT_EQ(out.Seek(kSeekCurrent, 3), 0);
        EXPECT_EQ(out.Tell(), 5);
        EXPECT_EQ(out.Seek(kSeekEnd, -1), 0);
        EXPECT_EQ(out.Tell(), 9);
        out.Write("Z", 1);
        EXPECT_EQ(out.Write("", 0), 0);
        EXPECT_EQ(out.GetSize(), 10);
    }
    EXPECT_EQ(Contents("data"), "ab2345678Z");

    CFileInputStream in(PathOf("data"));
    EXPECT_EQ(in.GetPath(), PathOf("data"));
    EXPECT_TRUE(in.GetContentType().IsEmpty());
    EXPECT_EQ(ReadString(in, 4), "ab23");
    // Four bytes are read, so a step of 2 lands on offset 6. Two back from the end is offset 8,
    // where a request for 8 bytes yields the 2 that are left.
    EXPECT_EQ(in.Seek(kSeekCurrent, 2), 0);
    EXPECT_EQ(ReadString(in, 1), "6");
    EXPECT_EQ(in.Seek(kSeekEnd, -2), 0);
    EXPECT_EQ(ReadString(in, 8), "8Z");
    EXPECT_EQ(ReadString(in, 8), "");  // the end is not a failure
    EXPECT_EQ(in.Tell(), -1);          // input files do not tell
    EXPECT_EQ(in.Seek(kSeekBegin, 0), 0);
    EXPECT_EQ(ReadString(in, 100), "ab2345678Z");
}

TEST_F(FileStream, AppendWritesAfterTheOldEndButTracksItsOwnPosition)
{
    {
        std::ofstream(m_Dir / "log", std::ios::binary) << std::string(100, '.');
    }
    // Opening for append leaves the 100 old bytes out of the stream's own count: Tell starts at 0,
    // and a seek to the end gives 10, not 110.
    CFileOutputStream out(PathOf("log"), true);
    EXPECT_EQ(out.Tell(), 0);
    out.Write("0123456789", 10);
    EXPECT_EQ(out.Tell(), 10);
    out.Seek(kSeekEnd, 0);
    EXPECT_EQ(out.Tell(), 10);
    // The stream is still in scope here, so it is closed by hand before the file is compared.
    out.Close();
    EXPECT_EQ(Contents("log"), std::string(100, '.') + "0123456789");
}

TEST_F(FileStream, FailuresRaiseTheStreamException)
{
    // A stream failure is not a CZVExceptionClass; a CZevroException handler sees it.
    bool caughtAsZevro = false;
    try {
        try {
            CFileInputStream missing(PathOf("missing"));
        } catch (const CZVExceptionClass&) {
            FAIL() << "caught by the wrong handler";
        }
    } catch (const CZevroException& e) {
        // Without this flag the test would also pass if the constructor threw nothing at all.
        caughtAsZevro = true;
        EXPECT_EQ(std::u16string(e.GetText()), u"IOLibrary Exception");
    }
    EXPECT_TRUE(caughtAsZevro);

    fs::create_directory(m_Dir / "folder");
    EXPECT_THROW(CFileInputStream(PathOf("folder")), CIOException);
    EXPECT_THROW(CFileOutputStream(PathOf("no/such/folder"), false), CIOException);

    CFileOutputStream out(PathOf("new"), false);  // output creates the file
    CFileInputStream in(PathOf("new"));
    char byte = 0;
    // None of these values is a valid origin. The offset is 0, so the origin alone must cause the
    // refusal.
    for (int32_t origin : {0, 4, -1}) {
        EXPECT_THROW(in.Seek(origin, 0), CIOException) << origin;
        EXPECT_THROW(out.Seek(origin, 0), CIOException) << origin;
    }
    EXPECT_THROW(in.Seek(kSeekBegin, -1), CIOException);
    // The buffer is valid and the streams are still open, so the negative count is the sole reason
    // to raise.
    EXPECT_THROW(in.Read(&byte, -1), CIOException);
    EXPECT_THROW(out.Write(&byte, -1), CIOException);

    in.Close();
    out.Close();
    in.Close();  // a second close is harmless
    out.Close();
    // Reads, writes and seeks on a closed stream must raise, even with arguments that an open
    // stream would take.
    EXPECT_FALSE(in.IsOpen());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_THROW(in.Read(&byte, 1), CIOException);
    EXPECT_THROW(in.Seek(kSeekBegin, 0), CIOException);
    EXPECT_THROW(out.Write(&byte, 1), CIOException);
    EXPECT_THROW(out.Seek(kSeekBegin, 0), CIOException);
}

}  // namespace

// Only a regular file opens for reading, and neither the open nor its check
// waits: a FIFO without a writer would hold a blocking open, a terminal the
// first read. Each refusal says why.
TEST_F(FileStream, OnlyARegularFileOpensAndNothingElseHoldsTheOpen)
{
    ASSERT_EQ(::mkfifo((m_Dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(m_Dir / "folder");
    {
        CFileOutputStream out(PathOf("plain"), false);
        out.Write("abc", 3);
    }
    // Pairs a path with the reason its refusal must give. The plain file is the control row that
    // shows an ordinary open still works.
    const struct {
        std::string path;
        const char* why;  // null: opens
    } rows[] = {
        {(m_Dir / "fifo").string(), "Not a regular file"},
        {"/dev/ptmx", "Not a regular file"},
        {(m_Dir / "folder").string(), "Is a directory"},
        {(m_Dir / "missing").string(), "No such file or directory"},
        {(m_Dir / "plain").string(), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The open runs on its own thread, because a blocking one would otherwise stop the test
        // itself. Success and refusal both come back as a string: the three bytes read, or
        // "refused: " and the reason.
        std::future<std::string> outcome = std::async(std::launch::async, [&] {
            try {
                CFileInputStream in(CString::FromAnsi(row.path.c_str()));
                std::string bytes(3, '\0');
                bytes.resize(static_cast<size_t>(in.Read(bytes.data(), 3)));
                return bytes;
            } catch (const CIOException& e) {
                return std::string("refused: ") + e.GetReason();
            }
        });
        // A wait of zero seconds just asks whether the result is there, which leaves the waiting
        // to WaitUntil.
        const bool ended =
            WaitUntil([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // A future from std::async waits for its thread when destroyed, so the failing ASSERT_TRUE
        // below would hang on leaving the test if the reader were still stuck. The non-blocking
        // write open succeeds only when a reader has the FIFO open or is waiting to, and otherwise
        // returns -1.
        if (!ended) {
            // Lets a blocked open of the FIFO go before the test ends.
            const int writer = ::open((m_Dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        ASSERT_TRUE(ended) << "the open of " << row.path << " did not come back";
        EXPECT_EQ(outcome.get(), row.why ? std::string("refused: ") + row.why : "abc");
    }
}
