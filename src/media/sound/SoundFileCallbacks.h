// How the sound library reads a stream's bytes: through five functions its
// user registers, never by opening a file itself. A stream is opened by a
// name (an address the user chooses), which the open function turns into a
// 32-bit handle; the other functions take that handle.
#pragma once

#include <cstdint>

using SoundFileHandle = int32_t;

// The modes of the seek function: from the start, from the position, from the end.
constexpr int8_t kSoundSeekBegin = 0;
constexpr int8_t kSoundSeekCurrent = 1;
constexpr int8_t kSoundSeekEnd = 2;

struct CSoundFileCallbacks {
    SoundFileHandle (*open)(const void* name) = nullptr;
    void (*close)(SoundFileHandle handle) = nullptr;
    // The bytes read, 0 at the end.
    int32_t (*read)(void* buffer, int32_t size, SoundFileHandle handle) = nullptr;
    // 0 when the position was taken.
    int32_t (*seek)(SoundFileHandle handle, int32_t position, int8_t mode) = nullptr;
    int32_t (*tell)(SoundFileHandle handle) = nullptr;

    bool IsComplete() const { return open && close && read && seek && tell; }
};

// A decoder's view of one opened stream. Every read asks the user for at most
// kMaxRead bytes, below what a progressive download serves at once.
class CSoundFileReader {
public:
    static constexpr int32_t kMaxRead = 8192;

    CSoundFileReader(const CSoundFileCallbacks& callbacks, SoundFileHandle handle)
        : m_Callbacks(callbacks), m_Handle(handle)
    {
    }

    // One read of at most kMaxRead bytes; 0 at the end. Answers outside
    // 0..count are taken as the end.
    int32_t ReadSome(void* buffer, int32_t count)
    {
        if (count <= 0)
            return 0;
        const int32_t asked = count < kMaxRead ? count : kMaxRead;
        const int32_t read = m_Callbacks.read(buffer, asked, m_Handle);
        return read > 0 && read <= asked ? read : 0;
    }
    // Reads until count bytes came or the source ended; the bytes read.
    int32_t ReadFull(void* buffer, int32_t count)
    {
        int32_t total = 0;
        while (total < count) {
            const int32_t read = ReadSome(static_cast<uint8_t*>(buffer) + total, count - total);
            if (read == 0)
                break;
            total += read;
        }
        return total;
    }
    // Seeks from the end go where their offsets say once the size is known
    // (HasReliableEnd), also on a source that lands on its last byte.
    bool Seek(int32_t position, int8_t mode)
    {
        if (mode == kSoundSeekEnd && m_SizeByLastByte) {
            position += m_Size;
            mode = kSoundSeekBegin;
        }
        if (SeekSource(position, mode))
            return true;
        // The end itself, which such a source refuses: onto its last byte and past it.
        uint8_t last = 0;
        return mode == kSoundSeekBegin && m_SizeByLastByte && position == m_Size &&
               SeekSource(m_Size - 1, kSoundSeekBegin) && ReadSome(&last, 1) == 1;
    }
    // True when the stream's size is known: a seek to the end lands where it
    // says (a file, memory), or it lands on a last byte after which nothing
    // comes (a completed download lands there whatever the offset). A
    // download still under way knows no end: every seek from there lands past
    // its bytes, and decoders must not look there. Leaves the position at 0.
    bool HasReliableEnd()
    {
        m_SizeByLastByte = false;
        m_Size = -1;
        if (SeekSource(0, kSoundSeekEnd)) {
            const int32_t end = Tell();
            if (end > 0 && SeekSource(-1, kSoundSeekEnd) && Tell() == end - 1) {
                m_Size = end;
            } else if (end > 0 && end < INT32_MAX && Tell() == end) {
                uint8_t probe[2] = {};
                if (ReadSome(probe, 2) == 1 && ReadSome(probe, 1) == 0) {
                    m_Size = end + 1;
                    m_SizeByLastByte = true;
                }
            }
        }
        return SeekSource(0, kSoundSeekBegin) && m_Size > 0;
    }
    int32_t Tell() { return m_Callbacks.tell(m_Handle); }
    SoundFileHandle GetHandle() const { return m_Handle; }

private:
    bool SeekSource(int32_t position, int8_t mode) { return m_Callbacks.seek(m_Handle, position, mode) == 0; }

    CSoundFileCallbacks m_Callbacks;
    SoundFileHandle m_Handle;
    int32_t m_Size = -1;
    bool m_SizeByLastByte = false;
};
