/*
 * Wraps libjpeg for writing to a growing vector and for reading from memory or a stream. The
 * library reports failure through an error exit that must not return, so calls that can fail run
 * inside Guarded, where a longjmp turns the failure into false and the caller then throws an
 * ordinary exception. C++ exceptions must not cross the library's frames, so callbacks turn them
 * into an error exit or an end of data. A reader is used in order: ReadHeader, then either Decode
 * or StartBgrxRows, one ReadRow per line and FinishRows.
 */
#include "zmfile/image/JpegCodec.h"

#include <jerror.h>

#include <new>

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"

namespace {

// A progressive stream can demand a pass over the whole image per scan;
// real images have a handful, so many more means hostile data.
constexpr int kMaxScans = 500;
// The library's own working memory (coefficient buffers of progressive
// streams): beyond this it fails rather than allocate.
constexpr long kMaxLibraryMemory = 512L << 20;

using ErrorExit = CJpegStreamReader::ErrorExit;

// Runs body with the error exit aimed here; false when libjpeg failed. body
// must keep no object with a destructor: the jump skips its frame.
template <class Body>
bool Guarded(ErrorExit& error, Body&& body)
{
    // The jump target is valid only while this frame is alive. A library call made after Guarded
    // has returned would, on error, jump into a dead frame, so each new group of calls needs its
    // own Guarded.
    if (setjmp(error.jump))
        return false;
    body();
    return true;
}

void OnJpegError(j_common_ptr info)
{
    // The cast from the library's error manager back to ErrorExit holds only while manager sits at
    // the very start of that struct.
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// Replaces the default handler, which prints to standard error; warnings on damaged data pass
// silently.
void OnJpegMessage(j_common_ptr) {}

void InstallErrorExit(ErrorExit& error)
{
    // Fills in the whole manager, so the two overrides must come after it. This has to run before
    // the library object is created, since creation can already fail.
    jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = OnJpegMessage;
}

// --- encoding --------------------------------------------------------------

struct VectorDestination {
    // Must stay the first member: the callbacks receive a pointer to it and cast that to the whole
    // struct.
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* out;
};

// Makes the vector's size at least wanted; false when memory ran out.
bool Grow(std::vector<uint8_t>& out, size_t wanted)
{
    // The caller is a library callback, so running out of memory is returned as false and becomes
    // an error exit there.
    try {
        out.resize(wanted);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void OfferSpace(j_compress_ptr info, size_t used)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    std::vector<uint8_t>& out = *destination->out;
    // Resizing may move the vector's storage, so the library's pointer is set again after each
    // growth.
    destination->manager.next_output_byte = out.data() + used;
    destination->manager.free_in_buffer = out.size() - used;
}

void StartDestination(j_compress_ptr info)
{
    std::vector<uint8_t>& out = *reinterpret_cast<VectorDestination*>(info->dest)->out;
    const size_t used = out.size();
    // Bytes already in the vector are kept and the stream goes after them. A vector of 64 bytes
    // grows to 100064 and offers 100000 from offset 64; one of 250000 grows to 500000.
    if (!Grow(out, used + (used < 100000 ? 100000 : used)))
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    OfferSpace(info, used);
}

// Called when the space offered is full: double it.
boolean GrowDestination(j_compress_ptr info)
{
    std::vector<uint8_t>& out = *reinterpret_cast<VectorDestination*>(info->dest)->out;
    // The library calls this when the offered space is completely filled, so the vector's size
    // equals the bytes in use, and the manager's counters need not be read.
    const size_t used = out.size();
    if (!Grow(out, used * 2))
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    OfferSpace(info, used);
    return TRUE;
}

void EndDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    // Cuts off the space that was offered but not used: a size of 200128 with 50000 free ends as
    // 150128 bytes.
    destination->out->resize(destination->out->size() - destination->manager.free_in_buffer);
}

// --- decoding ---------------------------------------------------------------

void StartSource(j_decompress_ptr) {}

// The data is all in memory: more is asked for only past its end. Hand over
// an end-of-image marker, as often as asked, so that the library stops.
boolean EndOfData(j_decompress_ptr info)
{
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<CJpegStreamReader::Source*>(info->src);
    // A warning, unlike an error, lets decoding go on, so a truncated image keeps the rows it had.
    WARNMS(info, JWRN_JPEG_EOF);
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = sizeof kEndOfImage;
    // From here the manager's byte count refers to the marker and no longer to the caller's data;
    // GetConsumed and SkipData rely on this flag to know it.
    source->ended = true;
    return TRUE;
}

// The next chunk of the stream; an end, a failure or a read the stream
// cannot have made ends the data with an end-of-image marker, for good.
boolean FillFromStream(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<CJpegStreamReader::Source*>(info->src);
    constexpr int32_t kChunk = CJpegStreamReader::kJpegStreamChunk;
    int32_t got = 0;
    if (!source->ended) {
        // Nothing may unwind through the library.
        try {
            got = source->stream->Read(source->chunk, kChunk);
        } catch (...) {
            got = 0;
        }
    }
    // Once ended is set, got stays 0 and the stream is not read again.
    if (got <= 0 || got > kChunk)
        return EndOfData(info);
    source->manager.next_input_byte = source->chunk;
    source->manager.bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

void SkipData(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& manager = *info->src;
    auto* source = reinterpret_cast<CJpegStreamReader::Source*>(info->src);
    if (count <= 0)
        return;
    // A skip may span several chunks: with 100 bytes buffered and 5000 to skip, 4900 remain after
    // the refill. An exact fit leaves the loop with an empty buffer, which the library refills on
    // its next read.
    while (static_cast<unsigned long>(count) > manager.bytes_in_buffer) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        manager.next_input_byte += manager.bytes_in_buffer;
        manager.bytes_in_buffer = 0;
        manager.fill_input_buffer(info);
        if (source->ended)
            return;  // the end marker stays to be read
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= static_cast<size_t>(count);
}

void EndSource(j_decompress_ptr) {}

void LimitScans(j_common_ptr info)
{
    // The library calls the monitor repeatedly while it works, so the limit takes effect during a
    // long decode. Scan 501 is the first refused, and the error exit surfaces as kErrorJpegCodec.
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        info->err->error_exit(info);
}

}  // namespace

void AppendJpegStream(std::vector<uint8_t>& out, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t pixelStride, int32_t firstChannel, int32_t components, int32_t quality)
{
    // The channels taken must lie within one pixel: with a stride of 4, three components from
    // channel 0 fit, and so does one component from channel 3.
    ZV_CHECK(pixels != nullptr && width > 0 && height > 0 && (components == 1 || components == 3) &&
                 firstChannel >= 0 && firstChannel + components <= pixelStride,
             kErrorGeneric, "JPEG pixels of no shape");
    // Declared outside the guarded body, because a jump would skip its destructor and leak the
    // row.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * static_cast<size_t>(components));
    jpeg_compress_struct info{};
    ErrorExit error{};
    InstallErrorExit(error);
    info.err = &error.manager;
    VectorDestination destination{};
    destination.out = &out;
    destination.manager.init_destination = StartDestination;
    destination.manager.empty_output_buffer = GrowDestination;
    destination.manager.term_destination = EndDestination;

    jpeg_compress_struct* cinfo = &info;
    JSAMPLE* rowData = row.data();
    const size_t stride = static_cast<size_t>(pixelStride);
    const bool written = Guarded(error, [=, &destination] {
        jpeg_create_compress(cinfo);
        // Set after creation, which clears the struct apart from the error manager and client
        // data.
        cinfo->dest = &destination.manager;
        cinfo->image_width = static_cast<JDIMENSION>(width);
        cinfo->image_height = static_cast<JDIMENSION>(height);
        cinfo->input_components = components;
        // RGB here names byte positions, whatever colours they hold. Decode asks for the same
        // space, so the bytes come back in the same places.
        cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(cinfo);
        // Must follow jpeg_set_defaults, which needs the input colour space and installs a default
        // quality of its own.
        jpeg_set_quality(cinfo, quality, TRUE);
        jpeg_start_compress(cinfo, TRUE);
        while (cinfo->next_scanline < cinfo->image_height) {
            // Rows are taken as contiguous, top first in memory order, with no padding between
            // them.
            const uint8_t* source = pixels + size_t{cinfo->next_scanline} * static_cast<size_t>(width) * stride;
            for (int32_t x = 0; x < width; ++x, source += stride) {
                for (int32_t c = 0; c < components; ++c)
                    rowData[x * components + c] = source[firstChannel + c];
            }
            JSAMPROW rows[1] = {rowData};
            jpeg_write_scanlines(cinfo, rows, 1);
        }
        jpeg_finish_compress(cinfo);
    });
    // Runs on success and on failure alike, before the throw, so the library's memory is released
    // either way.
    jpeg_destroy_compress(&info);
    if (!written)
        ZV_THROW(kErrorJpegCodec, "libjpeg could not write the image");
}

CJpegStreamReader::CJpegStreamReader(const uint8_t* data, size_t size)
{
    m_Source.manager.next_input_byte = data;
    // The bytes are read in place and not copied, so they must outlive the reader.
    m_Source.manager.bytes_in_buffer = size;
    m_Source.manager.fill_input_buffer = EndOfData;
    m_Source.size = size;
    Start();
}

CJpegStreamReader::CJpegStreamReader(CInputStream& in) : m_Chunk(kJpegStreamChunk)
{
    m_Source.manager.fill_input_buffer = FillFromStream;
    // The stream is borrowed and must outlive the reader. Reading in chunks may take bytes beyond
    // the end of the JPEG from it.
    m_Source.stream = &in;
    m_Source.chunk = m_Chunk.data();
    Start();
}

void CJpegStreamReader::Start()
{
    InstallErrorExit(m_Error);
    m_Info.err = &m_Error.manager;
    m_Source.manager.init_source = StartSource;
    m_Source.manager.skip_input_data = SkipData;
    m_Source.manager.resync_to_restart = jpeg_resync_to_restart;
    m_Source.manager.term_source = EndSource;
    m_Progress.progress_monitor = LimitScans;

    jpeg_decompress_struct* info = &m_Info;
    Source* source = &m_Source;
    jpeg_progress_mgr* progress = &m_Progress;
    const bool created = Guarded(m_Error, [info, source, progress] {
        jpeg_create_decompress(info);
        // The source, the progress monitor and the memory limit are attached after creation, which
        // resets these fields.
        info->src = &source->manager;
        info->progress = progress;
        info->mem->max_memory_to_use = kMaxLibraryMemory;
    });
    if (!created) {
        // The destructor does not run for a constructor that throws, so whatever creation
        // allocated is released here.
        jpeg_destroy_decompress(&m_Info);
        ZV_THROW(kErrorJpegCodec, "libjpeg could not start");
    }
}

CJpegStreamReader::~CJpegStreamReader()
{
    jpeg_destroy_decompress(&m_Info);
}

JpegStreamInfo CJpegStreamReader::ReadHeader()
{
    JpegStreamInfo result;
    JpegStreamInfo* out = &result;
    jpeg_decompress_struct* info = &m_Info;
    const bool read = Guarded(m_Error, [info, out] {
        // TRUE demands an actual image: a stream that holds only tables is an error.
        jpeg_read_header(info, TRUE);
        out->width = info->image_width;
        out->height = info->image_height;
        out->components = info->num_components;
    });
    if (!read)
        ZV_THROW(kErrorJpegCodec, "a damaged JPEG header");
    return result;
}

void CJpegStreamReader::Decode(int32_t outComponents, uint8_t* pixels, size_t pixelBytes, int32_t pixelStride,
                               int32_t firstChannel)
{
    ZV_CHECK(pixels != nullptr && (outComponents == 1 || outComponents == 3) && firstChannel >= 0 &&
                 firstChannel + outComponents <= pixelStride,
             kErrorGeneric, "JPEG output of an impossible layout");
    const size_t width = m_Info.image_width;
    const size_t stride = static_cast<size_t>(pixelStride);
    // Relies on the size ReadHeader left in m_Info. The product is taken in 64 bits and compared
    // with the caller's memory before a row is written.
    ZV_CHECK(width > 0 && uint64_t{m_Info.image_height} * width * stride <= pixelBytes, kErrorGeneric,
             "JPEG pixels larger than their memory");
    std::vector<JSAMPLE> row(width * static_cast<size_t>(outComponents));

    jpeg_decompress_struct* info = &m_Info;
    JSAMPLE* rowData = row.data();
    const size_t channel = static_cast<size_t>(firstChannel);
    const bool decoded = Guarded(m_Error, [=] {
        // The output space must be chosen between reading the header and starting the
        // decompression.
        info->out_color_space = outComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_start_decompress(info);
        // The bounds were computed from the header's width, so a different output layout has to
        // stop before the first row is stored.
        if (info->output_width != width || info->output_components != outComponents)
            info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
        while (info->output_scanline < info->output_height) {
            const size_t y = info->output_scanline;
            JSAMPROW rows[1] = {rowData};
            if (jpeg_read_scanlines(info, rows, 1) != 1)
                info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
            // Only the chosen channels are written, which lets one call fill channels 0 to 2 and
            // another reader fill channel 3 of the same pixels. Rows stored before a failure stay
            // in the memory.
            uint8_t* target = pixels + y * width * stride + channel;
            for (size_t x = 0; x < width; ++x, target += stride) {
                for (int32_t c = 0; c < outComponents; ++c)
                    target[c] = rowData[x * static_cast<size_t>(outComponents) + static_cast<size_t>(c)];
            }
        }
        jpeg_finish_decompress(info);
    });
    if (!decoded)
        ZV_THROW(kErrorJpegCodec, "damaged JPEG data");
}

JpegOutputInfo CJpegStreamReader::StartBgrxRows()
{
    JpegOutputInfo result;
    JpegOutputInfo* out = &result;
    jpeg_decompress_struct* info = &m_Info;
    const bool started = Guarded(m_Error, [info, out] {
        // After the header the library proposes RGB for colour files, which is switched to
        // blue-first four-byte pixels. Grey and CMYK proposals are left alone, so the caller must
        // look at the returned colour space before it sizes a row.
        if (info->out_color_space == JCS_RGB)
            info->out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(info);
        // Output dimensions and component count are settled by the start call, so they are read
        // after it.
        out->width = info->output_width;
        out->height = info->output_height;
        out->components = info->output_components;
        out->colorSpace = info->out_color_space;
    });
    if (!started)
        ZV_THROW(kErrorJpegCodec, "damaged JPEG data");
    return result;
}

void CJpegStreamReader::ReadRow(uint8_t* row)
{
    jpeg_decompress_struct* info = &m_Info;
    const bool read = Guarded(m_Error, [info, row] {
        JSAMPROW rows[1] = {row};
        // The row must have room for output width times components. Asking for a line past the
        // last one yields 0 and therefore fails.
        if (jpeg_read_scanlines(info, rows, 1) != 1)
            info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    });
    if (!read)
        ZV_THROW(kErrorJpegCodec, "damaged JPEG data");
}

void CJpegStreamReader::FinishRows()
{
    jpeg_decompress_struct* info = &m_Info;
    // The library treats finishing before all rows have been read as an error, so this belongs
    // after the last ReadRow.
    if (!Guarded(m_Error, [info] { jpeg_finish_decompress(info); }))
        ZV_THROW(kErrorJpegCodec, "damaged JPEG data");
}

size_t CJpegStreamReader::GetConsumed() const
{
    // For a source of 1000 bytes in memory with 200 still buffered the answer is 800. Once the end
    // marker has been handed over, the buffered count describes that marker, so the whole size is
    // reported.
    return m_Source.ended ? m_Source.size : m_Source.size - m_Source.manager.bytes_in_buffer;
}
