/*
 * Implements copy-on-write UTF-16 strings on reference-counted blocks. A string points straight at
 * its characters; the count and byte size sit just before them, so the length is read from the
 * header and the allocated size is recomputed from it. Copying a string only adds a reference,
 * while assigning, appending and inserting go through SetLength, which gives a non-empty text a
 * block of its own before characters are written. The 8-bit forms are cached per object, not per
 * block, and are dropped when the text changes.
 */
#include "foundation/text/CString.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/TextConvert.h"

namespace {

// Short texts (names, ids, keys) are most of the strings made: their blocks
// are pool cells, longer ones come from the heap, which can grow them in place.
constexpr size_t kLargestPooledBlock = 64;
// Every size that IsPooledBlock accepts must fit a pool cell, or AllocateBlock would ask the pool
// for more than it can serve.
static_assert(kLargestPooledBlock <= CSmallObjectPool::kLargestCell);

// The size alone decides where a block lives, so a block must be freed with the same byte count it
// was allocated with. With the 12-byte header, 14 characters (30 bytes, capacity 32) make 44 bytes
// and are pooled; 15 characters (capacity 64) make 76 and go to the heap.
bool IsPooledBlock(size_t bytes)
{
    return bytes <= kLargestPooledBlock;
}

void* AllocateBlock(size_t bytes)
{
    void* memory = IsPooledBlock(bytes) ? CSmallObjectPool::AllocateShared(bytes) : std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void FreeBlock(void* memory, size_t bytes)
{
    if (IsPooledBlock(bytes))
        CSmallObjectPool::FreeShared(memory, bytes);
    else
        std::free(memory);
}

// The block moves when its capacity changes; its header and text go along.
void* ResizeBlock(void* memory, size_t oldBytes, size_t newBytes)
{
    // realloc is only valid when the old block came from the heap and the new one belongs there
    // too; a change that touches the pool on either side is done by allocate, copy and free.
    if (!IsPooledBlock(oldBytes) && !IsPooledBlock(newBytes)) {
        void* moved = std::realloc(memory, newBytes);
        // A failed realloc leaves the old block untouched, so the string that owns it is still
        // whole when the exception leaves.
        if (!moved)
            throw std::bad_alloc();
        return moved;
    }
    void* moved = AllocateBlock(newBytes);
    std::memcpy(moved, memory, oldBytes < newBytes ? oldBytes : newBytes);
    // Freed only after the new block exists and is filled: if AllocateBlock throws, the old text
    // is still there.
    FreeBlock(memory, oldBytes);
    return moved;
}

constexpr uint32_t kBlockMarker = 0xF00D;
// Gives 1073741822 characters; 2 x that + 2 is 2147483646 bytes.
constexpr int32_t kMaxLength = (INT32_MAX - 2) / 2;  // 2 x length + 2 must fit 32 bits

// Has the same layout as a BlockHeader followed by its text, so Header() works on the empty text
// as well: a byteSize of 2 yields length 0 without a special case.
struct EmptyBlock {
    uint32_t marker;
    std::atomic<int32_t> refCount;
    uint32_t byteSize;
    char16_t text[2];
};
// Every empty string points here; the block is never freed and its count is
// never read.
EmptyBlock g_EmptyBlock{kBlockMarker, {0}, 2, {0, 0}};

// Counts up to the terminator and refuses lengths past kMaxLength before the cast to 32 bits could
// change the value. Null counts as length 0.
int32_t TextLength(const char16_t* text)
{
    size_t n = WideTextLength(text);
    if (n > static_cast<size_t>(kMaxLength))
        ZV_THROW(kErrorGeneric);
    return static_cast<int32_t>(n);
}

int32_t NarrowLength(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > static_cast<size_t>(kMaxLength))
        ZV_THROW(kErrorGeneric);
    return static_cast<int32_t>(n);
}

// The step through signed char makes the sign extension the same where plain char is unsigned:
// byte 0xE9 is -23 and becomes 0xFFE9 on every platform.
char16_t Widen(char c)
{
    return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c)));
}

// Folds A to Z only, by the fixed distance of 32 ('A' 65 to 'a' 97); accented and non-Latin
// letters stay as they are.
char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Tab, line feed, carriage return and space; other blanks such as the no-break space are kept by
// the trim methods.
bool IsTrimmed(char16_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

}  // namespace

// ---------------------------------------------------------------------------
// Blocks

uint32_t CString::CapacityFor(uint32_t byteSize)
{
    // Each step returns more than byteSize, even on a boundary: 16 gives 32, 32 gives 64, 64 gives
    // 128 and 2048 gives 4096. The result must depend on byteSize alone, because ReleaseText and
    // SetLength recompute a block's allocated size from its header instead of storing it.
    if (byteSize < 16)
        return 16;
    if (byteSize < 32)
        return 32;
    if (byteSize < 2048)
        return (byteSize + 64) & ~63u;
    return (byteSize + 4096) & ~4095u;
}

// Returns a block with one reference, owned by the caller, with the terminator set and the
// characters before it uninitialized. Callers pass a length above 0: ReleaseText takes a text of
// length 0 for the static empty block and would not free it.
char16_t* CString::NewBlock(int32_t length)
{
    if (length < 0 || length > kMaxLength)
        ZV_THROW(kErrorGeneric);
    uint32_t byteSize = static_cast<uint32_t>(length) * 2 + 2;
    void* memory = AllocateBlock(sizeof(BlockHeader) + CapacityFor(byteSize));
    auto* header = new (memory) BlockHeader{kBlockMarker, {1}, byteSize};
    auto* text = reinterpret_cast<char16_t*>(header + 1);
    text[length] = 0;
    return text;
}

const char16_t* CString::EmptyText()
{
    return g_EmptyBlock.text;
}

// Const because the caches are mutable. The two buffers come from malloc and the struct from new,
// hence the two ways of freeing; the pointer is reset, so a second call does nothing.
void CString::FreeCaches() const
{
    if (!m_Caches)
        return;
    std::free(m_Caches->narrow);
    std::free(m_Caches->ansi);
    delete std::exchange(m_Caches, nullptr);
}

CString::TextCaches& CString::Caches() const
{
    if (!m_Caches)
        m_Caches = new TextCaches();
    return *m_Caches;
}

void CString::ReleaseText()
{
    if (GetLength() != 0) {
        BlockHeader* header = Header();
        // Whoever takes the count from 1 to 0 frees the block. Release ordering publishes this
        // owner's accesses, and acquire lets the last owner see those of the others before the
        // memory goes away.
        if (header->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The size has to be read before the header is destroyed.
            const size_t bytes = sizeof(BlockHeader) + CapacityFor(header->byteSize);
            header->~BlockHeader();
            FreeBlock(header, bytes);
        }
    }
    m_Text = g_EmptyBlock.text;
}

// Back to the empty text, dropping the cached 8-bit forms too; ReleaseText alone leaves them in
// place.
void CString::Release()
{
    ReleaseText();
    FreeCaches();
}

int32_t CString::GetShareCount() const
{
    return GetLength() == 0 ? 0 : Header()->refCount.load();
}

// Five characters take 12 bytes with the terminator and report 16; the empty text reports the 2
// bytes of its terminator.
int32_t CString::GetCapacity() const
{
    return GetLength() == 0 ? 2 : static_cast<int32_t>(CapacityFor(Header()->byteSize));
}

// ---------------------------------------------------------------------------
// Construction

CString::CString() : m_Text(g_EmptyBlock.text) {}

// The text pointer must refer to the empty block before Assign runs, since SetLength reads the
// current length through it.
CString::CString(const char16_t* text, int32_t length) : m_Text(g_EmptyBlock.text)
{
    Assign(text, length);
}

CString::CString(const char* text, int32_t length) : m_Text(g_EmptyBlock.text)
{
    AssignNarrow(text, length);
}

CString::CString(char c) : m_Text(g_EmptyBlock.text)
{
    AppendWideChar(Widen(c));
}

CString::CString(char16_t c) : m_Text(g_EmptyBlock.text)
{
    AppendWideChar(c);
}

CString::CString(const std::u16string& text) : m_Text(g_EmptyBlock.text)
{
    // Checked while still a size_t: cast to 32 bits first, a huge size could turn negative or come
    // out as a small, valid-looking length.
    if (text.size() > static_cast<size_t>(kMaxLength))
        ZV_THROW(kErrorGeneric);
    Assign(text.data(), static_cast<int32_t>(text.size()));
}

CString::CString(const CString& other) : m_Text(other.m_Text), m_Instance(other.m_Instance)
{
    // Relaxed is enough: the new reference is made from one that other already holds, so the block
    // cannot be freed meanwhile. The caches are not copied; the new object builds its own on
    // request.
    if (GetLength() != 0)
        Header()->refCount.fetch_add(1, std::memory_order_relaxed);
}

CString::CString(CString&& other) noexcept : m_Text(other.m_Text)
{
    // The reference changes hands, so the count stays as it is. The source becomes a usable empty
    // string and loses its caches, which described the text it gave away.
    other.m_Text = g_EmptyBlock.text;
    other.FreeCaches();
}

// Joins two texts with one allocation; operator+ is built on it. If either side is null or empty,
// the result is simply a copy of the other one.
CString::CString(const char16_t* a, int32_t lengthA, const char16_t* b, int32_t lengthB) : m_Text(g_EmptyBlock.text)
{
    if (lengthA == kToTerminator)
        lengthA = TextLength(a);
    if (lengthA <= 0 || !a) {
        Assign(b, lengthB);
        return;
    }
    if (lengthB == kToTerminator)
        lengthB = TextLength(b);
    if (lengthB <= 0 || !b) {
        Assign(a, lengthA);
        return;
    }
    if (static_cast<int64_t>(lengthA) + lengthB > kMaxLength)
        ZV_THROW(kErrorGeneric);
    m_Text = NewBlock(lengthA + lengthB);
    std::memcpy(m_Text, a, static_cast<size_t>(lengthA) * 2);
    std::memcpy(m_Text + lengthA, b, static_cast<size_t>(lengthB) * 2);
}

CString::~CString()
{
    ReleaseText();
    FreeCaches();
}

// Decodes UTF-8, unlike the const char* constructor, which widens each byte by itself: bytes C3 A9
// become the single character U+00E9 here, but U+FFC3 U+FFA9 there.
CString CString::FromAnsi(const char* text)
{
    std::u16string wide = AnsiToWide(text);
    return CString(wide);
}

// ---------------------------------------------------------------------------
// Assignment

CString& CString::operator=(const CString& other)
{
    // Strings that already share a block need no counting, which also covers self-assignment; only
    // the caches are dropped then.
    if (m_Text != other.m_Text) {
        if (other.GetLength() != 0)
            other.Header()->refCount.fetch_add(1, std::memory_order_relaxed);
        ReleaseText();
        m_Text = other.m_Text;
    }
    FreeCaches();
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        // Our old reference is given up before the pointer is taken over, otherwise its block
        // would never be freed.
        ReleaseText();
        m_Text = other.m_Text;
        other.m_Text = g_EmptyBlock.text;
        other.FreeCaches();
    }
    FreeCaches();
    return *this;
}

CString& CString::operator=(const char16_t* text)
{
    Assign(text, kToTerminator);
    return *this;
}

CString& CString::operator=(const char* text)
{
    AssignNarrow(text, kToTerminator);
    return *this;
}

void CString::Assign(const char16_t* text, int32_t length)
{
    if (text == m_Text && text != g_EmptyBlock.text) {
        FreeCaches();
        return;
    }
    // Null and negative lengths other than kToTerminator both mean the empty text.
    if (!text)
        length = 0;
    else if (length == kToTerminator)
        length = TextLength(text);
    if (length < 0)
        length = 0;
    // The text may lie inside our own block (a tail of it): copy it first.
    if (GetLength() != 0 && text >= m_Text && text < m_Text + GetLength()) {
        std::u16string copy(text, static_cast<size_t>(length));
        SetLength(length);
        if (length > 0)
            std::memcpy(m_Text, copy.data(), static_cast<size_t>(length) * 2);
    } else {
        SetLength(length);
        if (length > 0)
            std::memcpy(m_Text, text, static_cast<size_t>(length) * 2);
    }
    FreeCaches();
}

void CString::AssignNarrow(const char* text, int32_t length)
{
    if (!text)
        length = 0;
    else if (length == kToTerminator)
        length = NarrowLength(text);
    if (length < 0)
        length = 0;
    // Makes room for exactly length characters; WidenAsciiText then fills them and rewrites the
    // terminator behind them.
    SetLength(length);
    if (length > 0)
        WidenAsciiText(text, length, m_Text);
    FreeCaches();
}

void CString::AssignFormatted(const std::u16string& text)
{
    if (text.size() > static_cast<size_t>(kMaxLength))
        ZV_THROW(kErrorGeneric);
    Assign(text.data(), static_cast<int32_t>(text.size()));
}

// ---------------------------------------------------------------------------
// Growth and editing

void CString::Append(const char16_t* text, int32_t count)
{
    // An empty string has no block to grow, so appending to it is an assignment.
    if (GetLength() == 0) {
        Assign(text, count);
        return;
    }
    if (!text)
        return;
    // Remembered before SetLength, which may move the block: text would then point at the old
    // memory, and the copy has to read from the new m_Text instead.
    bool ownText = text == m_Text;
    if (count == kToTerminator)
        count = TextLength(text);
    if (count <= 0) {
        FreeCaches();
        return;
    }
    int32_t oldLength = GetLength();
    // Added in 64 bits because count comes from the caller and may be as large as INT32_MAX, where
    // a 32-bit sum would overflow.
    if (static_cast<int64_t>(oldLength) + count > kMaxLength)
        ZV_THROW(kErrorGeneric);
    if (!ownText && text > m_Text && text < m_Text + oldLength) {
        AppendWide(text, count);  // a tail of our own text: needs a copy
        return;
    }
    SetLength(oldLength + count);
    // Appending the string to itself reads from the resized block.
    std::memmove(m_Text + oldLength, ownText ? m_Text : text, static_cast<size_t>(count) * 2);
    FreeCaches();
}

void CString::AppendWide(const char16_t* text, int32_t count)
{
    if (!text)
        return;
    if (count == kToTerminator)
        count = TextLength(text);
    if (count <= 0)
        return;
    // The private copy lies outside our block, so Append cannot take it for a tail of its own text
    // and come back here.
    std::u16string copy(text, static_cast<size_t>(count));
    Append(copy.data(), count);
}

void CString::AppendNarrow(const char* text, int32_t count)
{
    if (!text)
        return;
    if (count == kToTerminator)
        count = NarrowLength(text);
    if (count <= 0)
        return;
    // Widened into a separate buffer, so the source bytes have been read before the string
    // changes.
    std::u16string wide(static_cast<size_t>(count), u'\0');
    WidenAsciiText(text, count, wide.data());
    Append(wide.data(), count);
}

void CString::AppendWideChar(char16_t c)
{
    int32_t length = GetLength();
    // The old length is kept as the index of the new character, overwriting the former terminator;
    // SetLength has written a new one behind it. At kMaxLength it raises before anything is
    // changed.
    SetLength(length + 1);
    m_Text[length] = c;
    FreeCaches();
}

CString& CString::operator+=(const CString& other)
{
    // Shares the other string's block instead of copying its characters.
    if (GetLength() == 0)
        return *this = other;
    if (other.GetLength() != 0)
        Append(other.m_Text, other.GetLength());
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_Text, a.GetLength(), b.m_Text, b.GetLength());
}

void CString::Insert(int32_t index, const char16_t* text, int32_t count)
{
    if (!text)
        return;
    if (count == kToTerminator)
        count = TextLength(text);
    int32_t length = GetLength();
    // A position outside 0 to length is ignored without an error; index equal to length appends.
    if (count <= 0 || index < 0 || index > length)
        return;
    if (length == 0) {
        Assign(text, count);
        return;
    }
    if (static_cast<int64_t>(length) + count > kMaxLength)
        ZV_THROW(kErrorGeneric);
    // Our own text would move under the copy: take a private copy first.
    std::u16string copy;
    if (text >= m_Text && text <= m_Text + length) {
        copy.assign(text, static_cast<size_t>(count));
        text = copy.data();
    }
    SetLength(length + count);
    // The tail moves up first, then the gap is filled. Inserting "XY" at 1 into "abc" moves "bc"
    // from 1 to 3 and writes "XY" at 1, giving "aXYbc". memmove is needed because the two ranges
    // may overlap.
    std::memmove(m_Text + index + count, m_Text + index, static_cast<size_t>(length - index) * 2);
    std::memcpy(m_Text + index, text, static_cast<size_t>(count) * 2);
    FreeCaches();
}

void CString::Delete(int32_t index, int32_t count)
{
    int32_t length = GetLength();
    if (index < 0 || index >= length)
        return;
    if (count == kToTerminator)
        count = length - index;
    if (count <= 0)
        return;
    if (count > length - index)
        count = length - index;
    // The characters are about to move inside the block, so it must not be shared any longer;
    // otherwise the other owners would see the edit.
    MakeUnique();
    // Closes the gap, then SetLength cuts the end and sets the terminator. Delete(1, 2) on
    // "abcdef" moves the 3 characters "def" to 1 and leaves "adef". Deleting everything ends at
    // the shared empty block.
    std::memmove(m_Text + index, m_Text + index + count, static_cast<size_t>(length - index - count) * 2);
    SetLength(length - count);
}

void CString::MakeUnique()
{
    int32_t length = GetLength();
    // The acquire load pairs with the decrement in ReleaseText: when it reads 1, the former owners
    // are done with the block and it may be written in place.
    if (length != 0 && Header()->refCount.load(std::memory_order_acquire) > 1) {
        char16_t* fresh = NewBlock(length);
        std::memcpy(fresh, m_Text, static_cast<size_t>(length) * 2);
        // Released only after the copy, since another owner may drop its reference in the meantime
        // and leave ours the last one that keeps the source alive.
        ReleaseText();
        m_Text = fresh;
    }
    FreeCaches();
}

// Central step of most edits: afterwards a non-empty text is unshared, n characters long and
// terminated. Characters added by growth are uninitialized, so the caller must fill them. A
// negative n is ignored, and 0 returns to the empty block.
void CString::SetLength(int32_t n)
{
    if (n < 0)
        return;
    if (n > kMaxLength)
        ZV_THROW(kErrorGeneric);
    int32_t length = GetLength();
    if (n == 0) {
        Release();
        return;
    }
    if (length == 0) {
        m_Text = NewBlock(n);
    } else if (n == length) {
        // Even with the length unchanged the block is made unique, because callers write into it
        // next.
        MakeUnique();
    } else if (Header()->refCount.load(std::memory_order_acquire) <= 1) {
        uint32_t newSize = static_cast<uint32_t>(n) * 2 + 2;
        BlockHeader* header = Header();
        // Growing from 7 to 14 characters (16 to 30 bytes) stays within capacity 32 and keeps the
        // block; 15 characters need 32 bytes, so capacity 64 and a move. Shrinking moves as well,
        // so that the allocated size keeps matching CapacityFor.
        if (CapacityFor(newSize) != CapacityFor(header->byteSize)) {
            void* moved = ResizeBlock(header, sizeof(BlockHeader) + CapacityFor(header->byteSize),
                                      sizeof(BlockHeader) + CapacityFor(newSize));
            header = static_cast<BlockHeader*>(moved);
            m_Text = reinterpret_cast<char16_t*>(header + 1);
        }
        // Written only after the move, which still needs the old size to find the old block's
        // capacity.
        header->byteSize = newSize;
    } else {
        // Other owners keep the old block. The new one takes as much of the text as fits, and our
        // reference is given up last.
        char16_t* fresh = NewBlock(n);
        std::memcpy(fresh, m_Text, static_cast<size_t>(n < length ? n : length) * 2);
        ReleaseText();
        m_Text = fresh;
    }
    m_Text[n] = 0;
    FreeCaches();
}

// Changes a to z only. Writing in place is allowed because MakeUnique has detached the text and
// dropped the caches.
void CString::MakeUpper()
{
    MakeUnique();
    for (int32_t i = 0, n = GetLength(); i < n; ++i)
        if (m_Text[i] >= u'a' && m_Text[i] <= u'z')
            m_Text[i] = static_cast<char16_t>(m_Text[i] - 32);
}

void CString::MakeLower()
{
    MakeUnique();
    for (int32_t i = 0, n = GetLength(); i < n; ++i)
        m_Text[i] = FoldAscii(m_Text[i]);
}

void CString::TrimLeft()
{
    int32_t length = GetLength();
    int32_t skip = 0;
    while (skip < length && IsTrimmed(m_Text[skip]))
        ++skip;
    // For a text of blanks only, skip equals the length and Delete leaves the empty string.
    if (skip > 0)
        Delete(0, skip);
}

void CString::TrimRight()
{
    int32_t length = GetLength();
    int32_t keep = length;
    while (keep > 0 && IsTrimmed(m_Text[keep - 1]))
        --keep;
    if (keep < length)
        SetLength(keep);
}

int32_t CString::Replace(const CString& oldText, const CString& newText)
{
    // An empty pattern would match forever at the same place: nothing to do.
    if (oldText.GetLength() == 0)
        return 0;
    // Hold our own references: either text may be this very string.
    CString pattern(oldText);
    CString replacement(newText);
    int32_t count = 0;
    int32_t at = Find(pattern);
    while (at != kNotFound) {
        Delete(at, pattern.GetLength());
        Insert(at, replacement.GetText(), replacement.GetLength());
        ++count;
        // Goes on behind the inserted text, so a replacement that contains the pattern is not
        // replaced again: "a" by "aa" turns "aba" into "aabaa" with a count of 2.
        at = FindFrom(pattern, at + replacement.GetLength());
    }
    return count;
}

// ---------------------------------------------------------------------------
// Reading

char16_t CString::GetAt(int32_t index) const
{
    // Index equal to the length is refused too, although the terminator is stored there.
    if (index < 0 || index >= GetLength())
        ZV_THROW(kErrorGeneric);
    return m_Text[index];
}

CString CString::Mid(int32_t start, int32_t count) const
{
    CString result;
    int32_t length = GetLength();
    if (length < 1 || start < 0 || start >= length)
        return result;
    int32_t rest = length - start;
    // Limits the count to what is left: Mid(2, 10) on "hello" gives "llo". kToTerminator is -2, so
    // it passes through this minimum and is turned into rest further down.
    int32_t f = count < rest ? count : rest;
    // The whole text asked for by its count is returned as a shared copy, without a new block.
    if (start == 0 && f == length)
        return *this;
    if (f == kToTerminator)
        f = rest;
    if (f <= 0)
        return result;
    result.Assign(m_Text + start, f);
    return result;
}

// An empty pattern is found at 0 even in an empty text, whereas FindFrom wants a start inside the
// text.
int32_t CString::Find(const CString& pattern) const
{
    if (pattern.GetLength() == 0)
        return 0;
    return FindFrom(pattern, 0);
}

int32_t CString::FindFrom(const CString& pattern, int32_t start) const
{
    int32_t length = GetLength();
    if (pattern.GetLength() == 0)
        return start >= 0 && start < length ? start : kNotFound;
    if (start < 0 || start >= length)
        return kNotFound;
    // Both texts are read as zero-terminated: a zero inside the text ends it.
    const char16_t* p = pattern.m_Text;
    for (const char16_t* s = m_Text + start; *s; ++s) {
        if (*s != p[0])
            continue;
        // The first character already matches; k counts how far the match goes, and reaching the
        // pattern's terminator means it is complete.
        int32_t k = 1;
        while (p[k] && s[k] == p[k])
            ++k;
        if (!p[k])
            return static_cast<int32_t>(s - m_Text);
        // The text ended inside a partial match. A later start would have even fewer characters
        // left than the pattern needs, so the search can stop.
        if (!s[k])
            break;
    }
    return kNotFound;
}

int32_t CString::ReverseFind(const CString& pattern) const
{
    int32_t a = pattern.GetLength();
    int32_t length = GetLength();
    if (a == 0 || length == 0)
        return kNotFound;
    // Starts at the last place where the pattern fits: "ab" in "abab" is tried at 2 first and
    // found there. A longer pattern makes i negative and skips the loop. Whole lengths are
    // compared, so a zero inside either text counts as a character here.
    for (int32_t i = length - a; i >= 0; --i)
        if (std::memcmp(m_Text + i, pattern.m_Text, static_cast<size_t>(a) * 2) == 0)
            return i;
    return kNotFound;
}

int32_t CString::ReverseFindChar(char c) const
{
    char16_t wide = Widen(c);
    for (int32_t i = GetLength() - 1; i >= 0; --i)
        if (m_Text[i] == wide)
            return i;
    return kNotFound;
}

// Built once and owned by this object: the pointer holds until the text changes or the object goes
// away. Copies sharing the block each build their own form.
const char* CString::GetNarrowText() const
{
    TextCaches& caches = Caches();
    if (!caches.narrow) {
        int32_t length = GetLength();
        char* narrow = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
        if (!narrow)
            throw std::bad_alloc();
        // The low byte undoes the sign extension: 0xFFE9 gives 0xE9 again.
        for (int32_t i = 0; i < length; ++i)
            narrow[i] = static_cast<char>(m_Text[i] & 0xFF);
        narrow[length] = 0;
        caches.narrow = narrow;
    }
    return caches.narrow;
}

const char* CString::GetAnsiText() const
{
    TextCaches& caches = Caches();
    if (!caches.ansi) {
        std::string utf8 = Utf16ToUtf8(m_Text, static_cast<size_t>(GetLength()));
        char* ansi = static_cast<char*>(std::malloc(utf8.size() + 1));
        if (!ansi)
            throw std::bad_alloc();
        std::memcpy(ansi, utf8.c_str(), utf8.size() + 1);
        caches.ansi = ansi;
    }
    return caches.ansi;
}

// ---------------------------------------------------------------------------
// Comparison

bool CString::EqualsText(const char16_t* text, int32_t length, bool caseSensitive) const
{
    // Null is treated as the empty text, so it equals an empty string.
    if (!text)
        length = 0;
    else if (length == kToTerminator)
        length = TextLength(text);
    if (length != GetLength())
        return false;
    for (int32_t i = 0; i < length; ++i) {
        char16_t a = m_Text[i], b = text[i];
        if (a != b && (caseSensitive || FoldAscii(a) != FoldAscii(b)))
            return false;
    }
    return true;
}

bool CString::EqualsCase(const CString& other) const
{
    // Strings sharing a block are equal without looking at the characters; the empty block is
    // covered as well.
    return m_Text == other.m_Text || EqualsText(other.m_Text, other.GetLength(), true);
}

bool CString::EqualsWide(const char16_t* text) const
{
    return EqualsText(text, kToTerminator, true);
}

bool CString::EqualsNarrow(const char* text) const
{
    // Widens with the same sign extension as the narrow constructor, so bytes above 0x7F compare
    // equal to a string made from them.
    CWideBuffer wide(text);
    return EqualsText(wide.GetText(), wide.GetLength(), true);
}

bool CString::operator<(const CString& other) const
{
    // Byte order of the little-endian text in memory over the shorter text and
    // its terminator: the low byte of a character counts first.
    int32_t n = GetLength() < other.GetLength() ? GetLength() : other.GetLength();
    // Index n is read too: there the shorter text has its terminator, which puts "ab" before
    // "abc".
    for (int32_t i = 0; i <= n; ++i) {
        char16_t a = m_Text[i], b = other.m_Text[i];
        if (a == b)
            continue;
        // U+0100 sorts before 'A' (0x41), because its low byte 0 is less than 0x41; the high bytes
        // decide only when the low ones are equal.
        unsigned aLow = a & 0xFF, bLow = b & 0xFF;
        if (aLow != bLow)
            return aLow < bLow;
        return (a >> 8) < (b >> 8);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Free helpers

char* WideToMultiByteText(char* out, const char16_t* text, int32_t bufferSize, uint32_t codePage)
{
    if (!out || !text)
        return nullptr;
    // Done before the other checks, so that a failure with room for one byte leaves an empty text
    // in the buffer.
    if (bufferSize > 0)
        out[0] = 0;
    if (codePage != kAnsiCodePage && codePage != kUtf8CodePage)
        return nullptr;
    std::string utf8 = Utf16ToUtf8(text, WideTextLength(text));
    // The terminator must fit as well: a 4-byte result needs a buffer of 5. Text is not cut short
    // to make it fit.
    if (bufferSize <= 0 || utf8.size() + 1 > static_cast<size_t>(bufferSize))
        return nullptr;
    std::memcpy(out, utf8.c_str(), utf8.size() + 1);
    return out;
}

std::u16string AnsiToWide(const char* text)
{
    return text ? Utf8ToUtf16KeepingBytes(text, std::strlen(text)) : std::u16string();
}

// Writes count characters and a terminator, so out needs room for count + 1; a count of 0 or less
// writes only the terminator.
void WidenAsciiText(const char* text, int32_t count, char16_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = Widen(text[i]);
    out[count > 0 ? count : 0] = 0;
}

// The ranges may overlap, hence memmove; out needs room for count + 1 characters.
char16_t* CopyWideText(const char16_t* source, int32_t count, char16_t* out)
{
    if (count > 0)
        std::memmove(out, source, static_cast<size_t>(count) * 2);
    out[count > 0 ? count : 0] = 0;
    return out;
}

CWideBuffer::CWideBuffer(const char* text, int32_t length)
{
    if (!text)
        return;
    if (length == kToTerminator)
        length = NarrowLength(text);
    if (length <= 0)
        return;
    // Sized first because WidenAsciiText writes through the pointer; the terminator it adds falls
    // on the string's own.
    m_Text.resize(static_cast<size_t>(length));
    WidenAsciiText(text, length, m_Text.data());
}

CWideBuffer::CWideBuffer(const char16_t* text, int32_t length)
{
    if (!text)
        return;
    if (length == kToTerminator)
        length = TextLength(text);
    if (length > 0)
        m_Text.assign(text, static_cast<size_t>(length));
}
