/*
 * Writes a display driver's identity and capabilities as text, one fact per line.
 * WriteCapabilityReport finds the record's driver, has FormatCapabilityReport build the whole text
 * in memory and then writes it to the file. The identity lines carry labels, but the capability
 * lines after them are, with one exception, just a tab and a value, so a reader can tell them
 * apart only by position. The order of the masks in the tables and of the calls in the writers is
 * therefore the file format, and an entry added or removed moves the lines after it.
 */
#include "render/dx7/CapabilityReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "foundation/bytes/ReplacingFileOutputStream.h"
#include "foundation/errors/IOException.h"
#include "foundation/values/GUID.h"

namespace {

using Masks = std::initializer_list<uint32_t>;

// clang-format off
constexpr Masks kDevCapsMasks = {0x20000, 0x800, 0x400, 0x10, 0x20, 0x1, 0x80000, 0x10000, 0x4000, 0x4, 0x8, 0x2,
                                 0x1000, 0x100, 0x200, 0x40, 0x80};
// The masks stand in output order, not numeric order. Sorting a table would keep the line count
// but change what its lines mean.
constexpr Masks kMiscMasks = {0x8, 0x40, 0x10, 0x4, 0x1, 0x2};
constexpr Masks kRasterMasks = {0x20000, 0x1000, 0x400, 0x1, 0x10000, 0x100, 0x80, 0x2000, 0x8, 0x2, 0x200, 0x20,
                                0x40, 0x80000, 0x40000, 0x100000, 0x4, 0x4000, 0x8000, 0x200000, 0x10};
// Serves both the depth and the alpha comparison caps, so a change here alters two places in each
// primitive block.
constexpr Masks kCmpMasks = {0x80, 0x4, 0x10, 0x40, 0x8, 0x1, 0x20};
constexpr Masks kBlendMasks = {0x1000, 0x800, 0x40, 0x100, 0x80, 0x200, 0x20, 0x8, 0x2, 0x10, 0x400, 0x4, 0x1};
constexpr Masks kShadeMasks = {0x1000, 0x4000, 0x8000, 0x10000, 0x20000, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40000,
                               0x80000, 0x100000, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800};
constexpr Masks kTextureMasks = {0x4, 0x80, 0x10, 0x1000, 0x800, 0x100, 0x1, 0x2, 0x400, 0x20, 0x40, 0x8};
constexpr Masks kFilterMasks = {0x2, 0x20, 0x10, 0x8, 0x4, 0x1, 0x8000000, 0x4000000, 0x10000000, 0x2000000,
                                0x1000000, 0x400, 0x200, 0x100, 0x20000, 0x10000};
constexpr Masks kAddressMasks = {0x8, 0x4, 0x10, 0x2, 0x1};
// Shared by the device's render and Z-buffer depths and by the driver's Z-buffer depths, four
// lines each time.
constexpr Masks kBitDepthMasks = {0x800, 0x400, 0x200, 0x100};
constexpr Masks kStencilMasks = {0x80, 0x10, 0x40, 0x8, 0x20, 0x1, 0x4, 0x2};
constexpr Masks kTextureOpMasks = {0x40, 0x80, 0x100, 0x400, 0x8000, 0x800, 0x2000, 0x1000, 0x4000, 0x200000,
                                   0x400000, 0x1, 0x800000, 0x8, 0x10, 0x20, 0x20000, 0x40000, 0x80000, 0x100000,
                                   0x10000, 0x2, 0x4, 0x200};
constexpr Masks kVertexProcessingMasks = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20};

// Written five times in the driver part: for the driver's own caps and for the svb, vsb, ssb and
// nlvb ones.
constexpr Masks kCapsMasks = {0x1, 0x2, 0x8, 0x4, 0x10, 0x20, 0x800000, 0x8000000, 0x40, 0x4000000, 0x10000000,
                              0x100, 0x80, 0x200, 0x80000000, 0x20000000, 0x40000000, 0x400000, 0x1000000, 0x400,
                              0x2000000, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x80000, 0x100000,
                              0x200000};
constexpr Masks kCaps2Masks = {0x8, 0x4000, 0x10, 0x20, 0x100000, 0x100, 0x2000, 0x800000, 0x80000, 0x1, 0x80,
                               0x40, 0x8000, 0x200000, 0x400000, 0x2, 0x200, 0x400, 0x800, 0x20000, 0x2000000,
                               0x1000000, 0x4, 0x1000};
constexpr Masks kCKeyMasks = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x40000, 0x200, 0x400, 0x800,
                              0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000};
// 0x20 and 0x40000 are asked twice: readers count on these 30 positions.
constexpr Masks kFXMasks = {0x1, 0x20, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000,
                            0x8000, 0x10000, 0x20000, 0x4, 0x40000, 0x8, 0x40000, 0x8000000, 0x10000000, 0x80000,
                            0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000, 0x4000000};
constexpr Masks kFXAlphaMasks = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
constexpr Masks kPalMasks = {0x100, 0x200, 0x1, 0x4, 0x2, 0x400, 0x40, 0x10, 0x20, 0x80};
constexpr Masks kAlphaConstMasks = {0x2000, 0x1000, 0x800};
// The pixel and surface fields are asked for four depths, the constant ones above for three. Using
// one table for both would shift the lines that follow.
constexpr Masks kAlphaPixelMasks = {0x4000, 0x2000, 0x1000, 0x800};
constexpr Masks kSurfaceCapsMasks = {0x2000, 0x4000000, 0x2, 0x4, 0x8, 0x10, 0x20, 0x100000, 0x80000, 0x10000000,
                                     0x400000, 0x200000, 0x20000000, 0x40, 0x80000000, 0x80, 0x40000, 0x100, 0x200,
                                     0x40000000, 0x800, 0x1000, 0x4000, 0x8000000, 0x8000, 0x10000, 0x20000};
// 0xFC00 is any cube-map face; the mask 0 keeps the place of a line that
// always reads "NO".
constexpr Masks kSurfaceCaps2Masks = {0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0xFC00, 0x20000,
                                      0x40000, 0, 0x100, 0x4, 0x8, 0x10000, 0x80, 0x80000, 0x10};
// clang-format on

class CReportLines {
public:
    // Holds only a reference: the string must outlive this object, and several of these may append
    // to the same string in turn.
    explicit CReportLines(std::string& text) : m_Text(text) {}

    // One line of printf text; every line ends in CR LF.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        // vsnprintf uses up the argument list it is given, so the second pass needs a copy taken
        // before the first.
        va_list again;
        va_copy(again, args);
        // The first pass only measures: with no buffer, vsnprintf returns the length without the
        // terminating zero.
        const int length = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        // Empty text or a format error (a negative length) adds no characters, but the line end
        // below is still written, so later lines keep their positions.
        if (length > 0) {
            const size_t start = m_Text.size();
            // The extra byte is for the zero vsnprintf writes, and the resize after it cuts that
            // off. A tab and YES measure 4, so the string grows by 5 and shrinks by 1.
            m_Text.resize(start + static_cast<size_t>(length) + 1);
            std::vsnprintf(m_Text.data() + start, static_cast<size_t>(length) + 1, format, again);
            m_Text.resize(start + static_cast<size_t>(length));
        }
        va_end(again);
        m_Text.append("\r\n");
    }
    // Writes one line per mask in table order: value 0x5 with the masks 0x4, 0x2, 0x1 gives YES,
    // NO, YES. A mask of several bits reads YES when at least one of them is set.
    void Flags(uint32_t value, Masks masks)
    {
        for (uint32_t mask : masks)
            Line("\t%s", YesNo(value & mask));
    }
    // 32-bit members print signed: 0xFFFFFFFF reads -1.
    void Long(uint32_t value) { Line("\t%ld", static_cast<long>(static_cast<int32_t>(value))); }
    // 16-bit members print unsigned, unlike those in Long: 0xFFFF reads 65535.
    void Word(uint16_t value) { Line("\t%d", static_cast<int>(value)); }
    // Prints six decimals, so 1.5 reads 1.500000; the decimal sign follows the C locale.
    void Real(float value) { Line("\t%f", static_cast<double>(value)); }

private:
    std::string& m_Text;
};

void WritePrimCapsLines(CReportLines& out, const DX7PrimCaps& caps)
{
    out.Flags(caps.miscCaps, kMiscMasks);
    out.Flags(caps.rasterCaps, kRasterMasks);
    out.Flags(caps.zCmpCaps, kCmpMasks);
    out.Flags(caps.srcBlendCaps, kBlendMasks);
    out.Flags(caps.destBlendCaps, kBlendMasks);
    out.Flags(caps.alphaCmpCaps, kCmpMasks);
    out.Flags(caps.shadeCaps, kShadeMasks);
    out.Flags(caps.textureCaps, kTextureMasks);
    out.Flags(caps.textureFilterCaps, kFilterMasks);
    out.Flags(caps.textureAddressCaps, kAddressMasks);
}

// One block takes 80 lines: 31 for caps, 19 for ckeyCaps and 30 for fxCaps.
void WriteBlitCapsLines(CReportLines& out, uint32_t caps, uint32_t ckeyCaps, uint32_t fxCaps)
{
    out.Flags(caps, kCapsMasks);
    out.Flags(ckeyCaps, kCKeyMasks);
    out.Flags(fxCaps, kFXMasks);
}

// Copies the GUID member by member into the foundation type to use its text conversion.
std::string GuidText(const DX7Guid& guid)
{
    CGUID text;
    text.Data1 = guid.data1;
    text.Data2 = guid.data2;
    text.Data3 = guid.data3;
    std::copy(guid.data4, guid.data4 + 8, text.Data4);
    return text.ToString().ToUtf8();
}

// The result points into the caller's vector and is valid only while that vector is alive and
// unchanged. Null means that no driver matched or that the matching one is flagged createFails.
const DX7Driver* FindRecordDriver(const std::vector<DX7Driver>& drivers, const CDeviceRecord& record)
{
    for (const DX7Driver& driver : drivers) {
        // A record with a GUID needs a driver with the same GUID; a record without one takes the
        // first driver that has none either.
        const bool same = record.hasDriverGUID ? driver.hasGuid && driver.guid == record.driverGUID : !driver.hasGuid;
        // The first match decides: if it is flagged createFails, the search ends with null and
        // does not try a later driver.
        if (same)
            return driver.createFails ? nullptr : &driver;
    }
    return nullptr;
}

}  // namespace

// Tests for nonzero, not for 1, so a masked value can be passed as it is: 0x500 & 0x400 leaves
// 0x400 and reads YES.
const char* YesNo(uint32_t flag)
{
    return flag ? "YES" : "NO";
}

void WriteDeviceDescLines(std::string& text, const DX7DeviceDesc& desc)
{
    CReportLines out(text);
    out.Flags(desc.devCaps, kDevCapsMasks);
    WritePrimCapsLines(out, desc.lineCaps);
    WritePrimCapsLines(out, desc.triCaps);
    out.Flags(desc.deviceRenderBitDepth, kBitDepthMasks);
    out.Flags(desc.deviceZBufferBitDepth, kBitDepthMasks);
    // The order in the braces is the line order of these seven numbers.
    for (uint32_t value : {desc.minTextureWidth, desc.minTextureHeight, desc.maxTextureWidth, desc.maxTextureHeight,
                           desc.maxTextureRepeat, desc.maxTextureAspectRatio, desc.maxAnisotropy})
        out.Long(value);
    for (float value :
         {desc.guardBandLeft, desc.guardBandTop, desc.guardBandRight, desc.guardBandBottom, desc.extentsAdjust})
        out.Real(value);
    out.Flags(desc.stencilCaps, kStencilMasks);
    out.Flags(desc.fvfCaps, {0x80000});
    // The one capability line with a label, and a number where the line before it is a flag:
    // fvfCaps 0x80008 gives YES there and 8 here.
    out.Line("dwFVFCaps.D3DFVFCAPS_TEXCOORDCOUNTMASK\t%d", static_cast<int>(desc.fvfCaps & 0xFFFF));
    out.Flags(desc.textureOpCaps, kTextureOpMasks);
    out.Word(desc.maxTextureBlendStages);
    out.Word(desc.maxSimultaneousTextures);
    out.Long(desc.maxActiveLights);
    out.Real(desc.maxVertexW);
    out.Word(desc.maxUserClipPlanes);
    out.Word(desc.maxVertexBlendMatrices);
    out.Flags(desc.vertexProcessingCaps, kVertexProcessingMasks);
}

void WriteDriverCapsLines(std::string& text, const DX7DriverCaps& caps)
{
    CReportLines out(text);
    out.Flags(caps.caps, kCapsMasks);
    out.Flags(caps.caps2, kCaps2Masks);
    out.Flags(caps.ckeyCaps, kCKeyMasks);
    out.Flags(caps.fxCaps, kFXMasks);
    out.Flags(caps.fxAlphaCaps, kFXAlphaMasks);
    out.Flags(caps.palCaps, kPalMasks);
    out.Flags(caps.svCaps, {0x10});
    out.Flags(caps.alphaBltConstBitDepths, kAlphaConstMasks);
    out.Flags(caps.alphaBltPixelBitDepths, kAlphaPixelMasks);
    out.Flags(caps.alphaBltSurfaceBitDepths, kAlphaPixelMasks);
    out.Flags(caps.alphaOverlayConstBitDepths, kAlphaConstMasks);
    out.Flags(caps.alphaOverlayPixelBitDepths, kAlphaPixelMasks);
    out.Flags(caps.alphaOverlaySurfaceBitDepths, kAlphaPixelMasks);
    out.Flags(caps.zBufferBitDepths, kBitDepthMasks);
    // Sixteen plain numbers, printed signed by Long, in the order of the braces.
    for (uint32_t value :
         {caps.vidMemTotal, caps.vidMemFree, caps.maxVisibleOverlays, caps.currVisibleOverlays, caps.numFourCCCodes,
          caps.alignBoundarySrc, caps.alignSizeSrc, caps.alignBoundaryDest, caps.alignSizeDest, caps.alignStrideAlign,
          caps.minOverlayStretch, caps.maxOverlayStretch, caps.minLiveVideoStretch, caps.maxLiveVideoStretch,
          caps.minHwCodecStretch, caps.maxHwCodecStretch})
        out.Long(value);
    // Three blocks of the same 80-line layout, told apart only by their order: svb, vsb, ssb.
    WriteBlitCapsLines(out, caps.svbCaps, caps.svbCKeyCaps, caps.svbFXCaps);
    WriteBlitCapsLines(out, caps.vsbCaps, caps.vsbCKeyCaps, caps.vsbFXCaps);
    WriteBlitCapsLines(out, caps.ssbCaps, caps.ssbCKeyCaps, caps.ssbFXCaps);
    out.Long(caps.maxVideoPorts);
    out.Long(caps.currVideoPorts);
    out.Flags(caps.svbCaps2, kCaps2Masks);
    // The nlvb group cannot go through WriteBlitCapsLines, because its caps2 lines stand between
    // caps and ckeyCaps and that helper writes no caps2.
    out.Flags(caps.nlvbCaps, kCapsMasks);
    out.Flags(caps.nlvbCaps2, kCaps2Masks);
    out.Flags(caps.nlvbCKeyCaps, kCKeyMasks);
    out.Flags(caps.nlvbFXCaps, kFXMasks);
    out.Flags(caps.surfaceCaps, kSurfaceCapsMasks);
    out.Flags(caps.surfaceCaps2, kSurfaceCaps2Masks);
}

// Works only on the values passed in and touches neither device nor file. Identity comes from the
// identifier, file version and system version, capabilities from the record.
std::string FormatCapabilityReport(const DX7DeviceIdentifier& identifier, const uint16_t (&fileVersion)[4],
                                   const OSVersionInfo& os, const CDeviceRecord& record)
{
    std::string text;
    // This writer and the two functions called at the end append to the same string, so statement
    // order is line order.
    CReportLines out(text);
    const std::string guid = GuidText(identifier.deviceIdentifier);
    const int major = fileVersion[0], minor = fileVersion[1], build = fileVersion[2], revision = fileVersion[3];
    const uint64_t version = identifier.driverVersion;
    // Takes one 16-bit part out of the 64-bit version. With shifts 48, 32, 16 and 0,
    // 0x0004000A00010BB8 prints as 4.10.1.3000.
    auto versionWord = [version](int shift) { return static_cast<int>((version >> shift) & 0xFFFF); };
    // Joins the device GUID and the four file version numbers with dots. Both parts appear again
    // alone, under GUIDDEVICEID and DLLVERSION, while VERSION comes from the identifier's
    // driverVersion.
    out.Line("KEYDLLGUID\t%s.%d.%d.%d.%d", guid.c_str(), major, minor, build, revision);
    out.Line("GUIDDEVICEID\t%s", guid.c_str());
    out.Line("DESCRIPTION\t%s", identifier.description.c_str());
    out.Line("DRIVER\t%s", identifier.driver.c_str());
    out.Line("VERSION\t%d.%d.%d.%d", versionWord(48), versionWord(32), versionWord(16), versionWord(0));
    out.Line("DLLVERSION\t%d.%d.%d.%d", major, minor, build, revision);
    // The identifier's numbers print in decimal: 0x1234 reads 4660.
    out.Line("VENDORID\t%d", static_cast<int>(identifier.vendorId));
    out.Line("DEVICEID\t%d", static_cast<int>(identifier.deviceId));
    out.Line("SUBSYSID\t%d", static_cast<int>(identifier.subSysId));
    out.Line("REVISION\t%d", static_cast<int>(identifier.revision));
    out.Line("WHQLLEVEL\t%d", static_cast<int>(identifier.whqlLevel));
    out.Line("OSVERSION\t%d.%d.%d.%d", static_cast<int>(os.majorVersion), static_cast<int>(os.minorVersion),
             static_cast<int>(os.buildNumber), static_cast<int>(os.platformId));
    WriteDeviceDescLines(text, record.deviceDesc);
    WriteDriverCapsLines(text, record.driverCaps);
    return text;
}

// Returns kDX7Fail before the file is opened when there is no system or no usable driver for the
// record.
int32_t WriteCapabilityReport(IDX7System* system, const CDeviceRecord& record, const CString& path)
{
    if (!system)
        return kDX7Fail;
    // Must stay a named local: driver points into this vector and is read until the text is
    // formatted.
    const std::vector<DX7Driver> drivers = system->EnumerateDrivers();
    const DX7Driver* driver = FindRecordDriver(drivers, record);
    if (!driver)
        return kDX7Fail;
    // The text is complete before the file is opened, so a failure while building it leaves the
    // file at path untouched.
    const std::string text = FormatCapabilityReport(driver->identifier, driver->fileVersion, ReadOSVersion(), record);
    try {
        CReplacingFileOutputStream file(path);
        file.Write(text.data(), static_cast<int32_t>(text.size()));
        // Closed inside the try, so a CIOException raised while closing becomes kDX7Fail like one
        // from Write. Exceptions of unrelated types pass on to the caller.
        file.Close();
    } catch (const CIOException&) {
        return kDX7Fail;
    }
    return kDX7Ok;
}
