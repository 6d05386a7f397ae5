// The media-file body walker's input: typed little-endian reads bounded by a
// byte budget, served from a read-ahead window over the source stream.
//
// The walker gives every container and every record payload its budget; an
// exact read that would pass the budget, or that the source cannot complete,
// raises CIOException. The window never asks the source for more than the
// budget allows, so a walk never pulls bytes from beyond the records it is
// reading. Payload readers receive this object as their typed stream: its
// plain Read behaves as a metered section stream does (at most the budget is
// delivered, and the budget falls by what was asked).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "foundation/bytes/DataStream.h"

class CRecordInput final : public CDataInputStream {
public:
    static constexpr uint32_t kWindowBytes = 64 * 1024;

    // The source is not owned and must outlive this object.
    explicit CRecordInput(CInputStream* source);
    CRecordInput(const CRecordInput&) = delete;
    CRecordInput& operator=(const CRecordInput&) = delete;

    uint64_t GetBudget() const { return m_Budget; }
    void SetBudget(uint64_t budget) { m_Budget = budget; }
    // Bytes handed out or skipped since construction.
    uint64_t GetConsumed() const { return m_Pulled - Buffered(); }
    // Raises CIOException unless count bytes fit in the budget.
    void CheckFits(uint64_t count) const { ThrowIOExceptionIf(count > m_Budget); }

    template <class T>
    T Get()
    {
        static_assert(std::is_arithmetic_v<T>);
        if (Buffered() >= sizeof(T) && m_Budget >= sizeof(T)) [[likely]] {
            T value = Load<T>(m_Pos);
            m_Pos += sizeof(T);
            m_Budget -= sizeof(T);
            return value;
        }
        uint8_t bytes[sizeof(T)];
        GetBytes(bytes, sizeof(T));
        return Load<T>(bytes);
    }
    // The next count bytes, straight from the window, when the window holds
    // them all and the budget allows them; null otherwise. Advance takes them.
    const uint8_t* Peek(uint64_t count) const { return Buffered() >= count && m_Budget >= count ? m_Pos : nullptr; }
    void Advance(uint64_t count)
    {
        m_Pos += count;
        m_Budget -= count;
    }
    // A little-endian value at bytes.
    template <class T>
    static T LoadAt(const uint8_t* bytes)
    {
        return Load<T>(bytes);
    }
    void GetBytes(void* out, uint64_t count);
    void Skip(uint64_t count);
    // Appends count UTF-16 units to out. The count is checked against the
    // budget first, and memory grows only with the units actually read.
    void GetUnits(std::u16string& out, uint64_t count);
    // Reads count UTF-16 units into caller memory.
    void GetUnits(char16_t* out, uint64_t count);

    using CDataInputStream::Read;
    int32_t Read(void* buffer, int32_t count) override;
    void ReadExact(void* buffer, int32_t count) override;
    CDataInputStream& Read(uint16_t& value) override { return Assign(value); }
    CDataInputStream& Read(int8_t& value) override { return Assign(value); }
    CDataInputStream& Read(uint8_t& value) override { return Assign(value); }
    CDataInputStream& Read(int16_t& value) override { return Assign(value); }
    CDataInputStream& Read(int32_t& value) override { return Assign(value); }
    CDataInputStream& Read(uint32_t& value) override { return Assign(value); }
    CDataInputStream& Read(float& value) override { return Assign(value); }
    // Media files hold no 64-bit values: refused, as the heap data stream does.
    CDataInputStream& Read(int64_t& value) override;
    bool IsOpen() override { return m_Budget > 0; }
    // The source belongs to the caller of the walk.
    void Close() override {}
    std::unique_ptr<CDataInputStream> Create() override { return std::make_unique<CHeapDataInputStream>(); }
    std::unique_ptr<CDataInputStream> Create(CInputStream* source) override
    {
        return std::make_unique<CHeapDataInputStream>(source);
    }

private:
    template <class T>
    static T Load(const uint8_t* bytes)
    {
        using Unsigned = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, int32_t, T>>;
        static_assert(sizeof(Unsigned) == sizeof(T));
        Unsigned raw = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&raw, bytes, sizeof(raw));
        } else {
            for (size_t i = 0; i < sizeof(T); ++i)
                raw = static_cast<Unsigned>(raw | static_cast<Unsigned>(static_cast<Unsigned>(bytes[i]) << (8 * i)));
        }
        return std::bit_cast<T>(raw);
    }
    template <class T>
    CDataInputStream& Assign(T& value)
    {
        value = Get<T>();
        return *this;
    }

    size_t Buffered() const { return static_cast<size_t>(m_End - m_Pos); }
    // Copies up to count bytes to out, refilling the window no further than
    // allowance bytes ahead; fewer than count only when the source has ended.
    size_t Deliver(uint8_t* out, uint64_t count, uint64_t allowance);
    size_t Discard(uint64_t count);
    // One read of the source into out; 0 at its end.
    size_t Pull(uint8_t* out, uint64_t count);

    CInputStream* m_From;
    std::unique_ptr<uint8_t[]> m_Window;
    const uint8_t* m_Pos;
    const uint8_t* m_End;
    uint64_t m_Budget = 0;
    uint64_t m_Pulled = 0;
};
