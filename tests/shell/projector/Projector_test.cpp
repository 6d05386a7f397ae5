/*
 * Checks that a player image with a presentation and three texts appended can be written as one
 * file and read back from its end. MakeProjector writes through scratch files into memory, Read
 * hands such bytes to a reader, and the tests compare positions and contents. The order is image,
 * its length, presentation, its length, then name, description and author, each followed by its
 * character count, then a zero dword, the version and the signature. Since lengths follow what
 * they measure, the damage tests count positions backwards from the end. The last test reads files
 * on disk, where the title slot decides what counts as a projector.
 */
#include "shell/projector/Projector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ElfFixture.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/StreamDoubles.h"
#include "foundation/bytes/FileStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "shell/projector/AppendedPresentation.h"
#include "shell/projector/ElfSection.h"

namespace {

// These 22 bytes are no real presentation: the tests only compare them byte for byte, so nothing
// here depends on their being parsed.
const std::string kPresentation = "a presentation's bytes";

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Builds the little-endian four bytes in which the file stores lengths, counts and the version, so
// 2 becomes 02 00 00 00.
std::string Dword(uint32_t value)
{
    std::string bytes(4, '\0');
    PutLittle(bytes, 0, value, 4);
    return bytes;
}

// Copies the bytes instead of casting the pointer, because a dword behind a presentation of odd or
// uneven length need not be aligned.
uint32_t DwordAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

CProjectorInfo Info(const char16_t* name, const char16_t* author, const char16_t* description)
{
    CProjectorInfo info;
    info.name = name;
    info.author = author;
    info.description = description;
    return info;
}

// Writes a projector from an image and a presentation kept in scratch files.
std::string MakeProjector(const std::string& image, const CProjectorInfo& info, int32_t customTitle = 0)
{
    // The sources have to exist as files until LoadSources has run. The output goes to a memory
    // stream, so the path "out" only fills the constructor's argument.
    CScratchDirectory directory;
    directory.Write("player", image);
    directory.Write("show.zm", kPresentation);
    CProjector writer(directory.TextOf("player"), directory.TextOf("out"), directory.TextOf("show.zm"), info,
                      customTitle);
    EXPECT_TRUE(writer.LoadSources());
    CMemoryIOStream output;
    writer.Write(*output.GetOutputStream());
    uint8_t* data = nullptr;
    int32_t size = 0;
    output.GetDataAndSize(data, size);
    // The string takes its own copy, built from pointer and size since the data contains zero
    // bytes, before the memory stream goes out of scope.
    return std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size));
}

// Reads a projector held in memory; the reader's answer.
bool Read(const std::string& file, CProjector& reader)
{
    // The source lives only for this call, while the tests look at the reader's image, texts and
    // presentation afterwards. The reader must therefore keep its own copies.
    CBytesSource source(Bytes(file));
    return reader.ReadFromExecutable(source.stream);
}

// Finds the title section through the image's ELF headers, which still lie at the start of the
// projector, and copies the whole slot with its padding zeros, so that a comparison also covers
// the characters behind the title.
std::u16string SlotOf(const std::string& projector)
{
    const auto place =
        FindElfSection(reinterpret_cast<const uint8_t*>(projector.data()), projector.size(), kTitleSectionName);
    EXPECT_TRUE(place.has_value());
    std::u16string slot(kTitleSlotLength, u'\0');
    std::memcpy(slot.data(), projector.data() + place->offset, kTitleSlotBytes);
    return slot;
}

TEST(Projector, WrittenAndReadBackWithItsLayout)
{
    const std::string image = MakePlayerImage();
    const std::string file = MakeProjector(image, Info(u"Tour", u"Ann", u"A walk"));
    const size_t s = image.size();
    // The image keeps its length and is followed by it; then the presentation and its length.
    EXPECT_EQ(DwordAt(file, s), s);
    // The presentation starts right behind the four bytes of the image length, and its own length
    // follows at s + 4 + 22.
    EXPECT_EQ(file.substr(s + 4, kPresentation.size()), kPresentation);
    EXPECT_EQ(DwordAt(file, s + 4 + kPresentation.size()), kPresentation.size());
    // Skips the image, both length dwords (8 bytes) and the presentation, leaving the texts and
    // the fixed fields.
    const std::string trailer = file.substr(s + 8 + kPresentation.size());
    // The fixed 24 bytes are three character counts, the zero dword, the version and the
    // signature. The texts are UTF-16 without terminators: 4 + 3 + 6 characters take 26 bytes, 50
    // in all.
    EXPECT_EQ(trailer.size(), 24u + 2 * (4 + 3 + 6));
    EXPECT_EQ(trailer.substr(trailer.size() - 12), Dword(0) + Dword(2) + "ZVRO");

    CProjector reader;
    ASSERT_TRUE(Read(file, reader));
    EXPECT_EQ(reader.GetInfo().name.ToUtf8(), "Tour");
    EXPECT_EQ(reader.GetInfo().author.ToUtf8(), "Ann");
    EXPECT_EQ(reader.GetInfo().description.ToUtf8(), "A walk");
    EXPECT_EQ(reader.GetExecutable().GetSize(), s);
    EXPECT_EQ(reader.GetPresentation().GetData(), Bytes(kPresentation));
    // Only the title slot of the image changed.
    std::string expected = image;
    const auto place = FindElfSection(reinterpret_cast<const uint8_t*>(image.data()), image.size(), kTitleSectionName);
    expected.replace(place->offset, kTitleSlotBytes, TitleSlotBytes(MakeTitleSlot(CString(kProjectorTitle))));
    // Comparing the whole image, not just the slot, shows that stamping the title neither moved
    // nor altered another byte.
    EXPECT_EQ(std::string(reader.GetExecutable().GetData().begin(), reader.GetExecutable().GetData().end()), expected);

    // The connection holds a copy of the presentation.
    auto connection = reader.CreatePresentationConnection();
    ASSERT_NE(connection, nullptr);
    std::string seen(64, '\0');
    // Asks for 64 bytes and shrinks the string to the number delivered, so surplus bytes behind
    // the 22 expected ones would fail the comparison.
    seen.resize(static_cast<size_t>(connection->GetInputStream()->Read(seen.data(), 64)));
    EXPECT_EQ(seen, kPresentation);
}

TEST(Projector, TheTitleSlotHoldsProjectorOrTheProgramName)
{
    const std::u16string longName = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";
    ASSERT_EQ(longName.size(), 60u);
    std::u16string plain = u"PROJECTOR";
    // Pads to the slot's 52 characters with zeros, so leftovers of the marker behind the nine
    // letters would show.
    plain.resize(52, u'\0');
    EXPECT_EQ(SlotOf(MakeProjector(MakePlayerImage(), Info(u"Show", u"", u""), 0)), plain);
    // A name of 60 characters is cut to the first 52, which fill the slot to its end and leave no
    // room for a terminating zero.
    EXPECT_EQ(SlotOf(MakeProjector(MakePlayerImage(), Info(longName.c_str(), u"", u""), 1)), longName.substr(0, 52));
    // Any flag but 1 means "PROJECTOR".
    EXPECT_EQ(SlotOf(MakeProjector(MakePlayerImage(), Info(u"Show", u"", u""), 7)), plain);
}

TEST(Projector, TrailerSizesFollowTheTexts)
{
    const std::string image = MakePlayerImage();
    // Everything in front of the texts: the image, the presentation and their two length dwords.
    const size_t blocks = image.size() + 8 + kPresentation.size();
    EXPECT_EQ(MakeProjector(image, Info(u"", u"", u"")).size() - blocks, 24u);
    // Five characters of two bytes each add 10 to the fixed 24.
    EXPECT_EQ(MakeProjector(image, Info(u"Hello", u"", u"")).size() - blocks, 34u);
}

TEST(Projector, ReadingAndWritingAgainKeepsTheLength)
{
    CScratchDirectory directory;
    const std::string first = MakeProjector(MakePlayerImage(), Info(u"Tour", u"Ann", u"A walk"));
    directory.Write("first", first);
    // The constructor with a single path makes a reader, and that path is where
    // ExtractPresentation writes.
    CProjector reader(directory.TextOf("extracted.zm"));
    CFileInputStream input(directory.TextOf("first"));
    ASSERT_TRUE(reader.ReadFromExecutable(input));
    ASSERT_TRUE(reader.ExtractPresentation());
    EXPECT_EQ(directory.Read("extracted.zm"), kPresentation);
    // The image read back, written again with the same information.
    const auto& image = reader.GetExecutable().GetData();
    // This image already carries its title in place of the marker. The length stays the same
    // because a title overwrites the slot in place and the texts are unchanged.
    const std::string again = MakeProjector(std::string(image.begin(), image.end()), reader.GetInfo(), 0);
    EXPECT_EQ(again.size(), first.size());
}

TEST(Projector, VersionsUpToTwoAreRead)
{
    const std::string file = MakeProjector(MakePlayerImage(), Info(u"Tour", u"", u""));
    for (const auto& [version, accepted] :
         std::vector<std::pair<uint32_t, bool>>{{0, true}, {1, true}, {2, true}, {3, false}, {0xffffffffu, false}}) {
        std::string changed = file;
        // The version is the dword just in front of the four signature bytes, hence 8 from the
        // end. The value 0xffffffff would pass a signed comparison as -1, so its refusal shows
        // that it is not taken for a low version.
        PutLittle(changed, changed.size() - 8, version, 4);
        CProjector reader;
        EXPECT_EQ(Read(changed, reader), accepted) << version;
    }
}

TEST(Projector, FilesWithoutTheSignatureAreNoProjectors)
{
    // Covers an empty file, one shorter than the signature, a bare image, and a signature that is
    // not at the very end. These answer false without an exception, unlike a file that ends in the
    // signature but is damaged.
    for (const std::string& file : {std::string(), std::string("ZVR"), MakePlayerImage(), std::string("xZVRO") + "x"}) {
        CProjector reader;
        EXPECT_FALSE(Read(file, reader)) << file.size();
        EXPECT_EQ(reader.GetPresentation().GetSize(), 0u);
    }
}

// Damaged trailers: each is refused with the stream's exception, before
// anything is allocated for the bad count (a count of 4 G would fail the
// allocation under the sanitizers).
TEST(Projector, DamagedTrailersAreRefused)
{
    const std::string image = MakePlayerImage();
    const std::string good = MakeProjector(image, Info(u"Tour", u"Ann", u"Walk"));
    const size_t end = good.size();
    // Positions from the end: N3 at -16, N2 at -16 - 6 - 4, N1 before the Description.
    const size_t n3 = end - 16;
    // Steps back over the author's 3 characters (6 bytes) and the description count itself.
    const size_t n2 = n3 - 6 - 4;
    // Steps back over "Walk" (8 bytes) and the name count; the next line does the same over "Tour"
    // to reach the presentation length.
    const size_t n1 = n2 - 8 - 4;
    const size_t p = n1 - 8 - 4;
    // The image length dword, whose position equals the image's size.
    const size_t s = p - kPresentation.size() - 4;
    // Patches one dword in a fresh copy, so each case has a single damaged field and the rest
    // stays valid.
    auto with = [&](size_t at, uint32_t value) {
        std::string changed = good;
        PutLittle(changed, at, value, 4);
        return changed;
    };
    // The cuts drop the front and keep a valid end: the last 18 bytes hold 2 of the author's 6,
    // and starting at s + 10 loses the presentation's first 6.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"only the signature", "ZVRO"},
        {"signature and version", Dword(2) + "ZVRO"},
        {"cut inside the author", good.substr(end - 18)},
        {"cut inside the presentation", good.substr(s + 10)},
        {"author count past the file", with(n3, 1000000)},
        {"author count of 4 G", with(n3, 0xffffffffu)},
        {"description count past the file", with(n2, static_cast<uint32_t>(end))},
        {"name count past the file", with(n1, 0x7fffffffu)},
        {"presentation size past the file", with(p, static_cast<uint32_t>(end))},
        {"presentation size of 4 G", with(p, 0xffffffffu)},
        {"image size past the file", with(s, static_cast<uint32_t>(end))},
        {"image size of 4 G", with(s, 0xffffffffu)},
        // The presentation claims the image's length dword and more: the image
        // size is then read from inside the image.
        {"presentation overlapping the image", with(p, static_cast<uint32_t>(kPresentation.size() + 200))},
    };
    for (const auto& [what, file] : cases) {
        CProjector reader;
        EXPECT_THROW(Read(file, reader), CIOException) << what;
    }
}

TEST(Projector, StreamsThatDoNotSeekAreRefused)
{
    // The file itself is valid, so the exception can only come from the stream, which cannot be
    // positioned at the end where reading has to begin.
    CBytesSource source(Bytes(MakeProjector(MakePlayerImage(), Info(u"Tour", u"", u""))));
    CTrickleInputStream unseekable(&source.stream);
    CProjector reader;
    EXPECT_THROW(reader.ReadFromExecutable(unseekable), CIOException);
}

TEST(Projector, AnImageWithoutTheMarkerIsWrittenUnchanged)
{
    // Three ways to have no marker: no ELF file at all, an ELF file without the title section, and
    // the section with other content. Writing still succeeds in each.
    for (const std::string& image : {std::string(500, 'x'), MakeElfImage({{".text", "code"}}),
                                     MakeElfImage({{kTitleSectionName, "no marker here"}})}) {
        const std::string file = MakeProjector(image, Info(u"Tour", u"", u""));
        EXPECT_EQ(file.substr(0, image.size()), image);
    }
}

TEST(Projector, OnlyTwoMarkersAreReplaced)
{
    const std::string marker = TitleSlotBytes(MakeTitleMarker());
    CScratchDirectory directory;
    directory.Write("player", MakeElfImage({{kTitleSectionName, marker + marker + marker}}));
    directory.Write("show.zm", kPresentation);
    CProjector writer(directory.TextOf("player"), directory.TextOf("out"), directory.TextOf("show.zm"),
                      Info(u"Tour", u"", u""), 0);
    ASSERT_TRUE(writer.LoadSources());
    // The answer is the number of markers replaced, here two of the three.
    EXPECT_EQ(writer.ReplaceMarker(CString(kProjectorTitle)), 2);
    const auto& data = writer.GetExecutable().GetData();
    // The third marker must still be found. The cast makes a possibly signed char comparable with
    // the image's unsigned bytes.
    EXPECT_NE(std::search(data.begin(), data.end(), marker.begin(), marker.end(),
                          [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }),
              data.end());
}

TEST(Projector, MissingSourcesAndTheWrongModeFail)
{
    CScratchDirectory directory;
    directory.Write("player", MakePlayerImage());
    directory.Write("empty.zm", "");
    // An empty presentation fails to load just as a missing one does, and the writer then has
    // nothing to extract or connect to.
    for (const char* presentation : {"missing.zm", "empty.zm"}) {
        CProjector writer(directory.TextOf("player"), directory.TextOf("out"), directory.TextOf(presentation),
                          Info(u"", u"", u""), 0);
        EXPECT_FALSE(writer.LoadSources()) << presentation;
        EXPECT_FALSE(writer.ExtractPresentation());
        EXPECT_EQ(writer.CreatePresentationConnection(), nullptr);
    }
    CProjector reader(directory.TextOf("no/such/folder/x.zm"));
    EXPECT_FALSE(reader.ExtractPresentation());
}

TEST(AppendedPresentation, ACopyReadsItsOwnTitleSlot)
{
    CScratchDirectory directory;
    directory.Write("player", MakePlayerImage());
    directory.Write("projector", MakeProjector(MakePlayerImage(), Info(u"Tour", u"Ann", u"")));
    // The flag 1 puts the program's name into the slot instead of "PROJECTOR"; the appended data
    // has the same form as in the file before.
    directory.Write("named", MakeProjector(MakePlayerImage(), Info(u"Tour", u"", u""), 1));
    // A damaged projector: its image size reaches past the start.
    std::string damaged = MakeProjector(MakePlayerImage(), Info(u"", u"", u""));
    // With empty texts the trailer is exactly 24 bytes, so stepping back over it, the presentation
    // length, the presentation and one more dword reaches the image length.
    PutLittle(damaged, damaged.size() - 24 - 4 - kPresentation.size() - 4, 0xfffffff0u, 4);
    directory.Write("damaged", damaged);

    EXPECT_FALSE(ReadAppendedPresentation(directory.Of("player")).projector);
    // The running test program is a plain build.
    EXPECT_FALSE(ReadAppendedPresentation(GetRunningExecutablePath()).projector);
    EXPECT_EQ(ReadTitleSlot(GetRunningExecutablePath()).ToUtf8(),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Its own name in the slot makes no projector of a copy.
    EXPECT_EQ(ReadTitleSlot(directory.Of("named")).ToUtf8(), "Tour");
    // A presentation is appended to this file too, so the slot's text alone makes the difference.
    EXPECT_FALSE(ReadAppendedPresentation(directory.Of("named")).projector);

    const CAppendedPresentation appended = ReadAppendedPresentation(directory.Of("projector"));
    EXPECT_TRUE(appended.projector);
    EXPECT_EQ(appended.info.author.ToUtf8(), "Ann");
    ASSERT_NE(appended.connection, nullptr);
    // A file whose slot says "PROJECTOR" but whose lengths are wrong throws, rather than passing
    // for a plain player.
    EXPECT_THROW(ReadAppendedPresentation(directory.Of("damaged")), CIOException);
}

}  // namespace
