// The system's one text type: UTF-16 text in a reference-counted block that
// copies share until one of them changes (copy on write).
//
// Lengths count 16-bit characters. -2 means "up to the terminator" as a length
// argument and "not found" as a search result. 8-bit input is widened byte by
// byte with sign extension (0xE9 becomes U+FFE9); the narrow form keeps the low
// byte of each character, so 8-bit text survives a round trip unchanged. The
// ANSI form is UTF-8 on this platform.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/errors/ClassInfo.h"
#include "foundation/text/WideFormat.h"

constexpr int32_t kToTerminator = -2;  // as a length: up to the terminating zero
constexpr int32_t kNotFound = -2;      // as a search result

class CString {
public:
    CString();
    CString(const char16_t* text, int32_t length = kToTerminator);
    CString(const char* text, int32_t length = kToTerminator);  // narrow: sign-extended bytes
    explicit CString(char c);
    explicit CString(char16_t c);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString(const char16_t* a, int32_t lengthA, const char16_t* b, int32_t lengthB);
    explicit CString(const std::u16string& text);
    ~CString();

    // The ANSI constructor: 8-bit text in the host code page (UTF-8). A byte
    // that is not UTF-8 is kept (Utf8ToUtf16KeepingBytes): GetAnsiText gives
    // the same bytes back, so a name from the host names the same file.
    static CString FromAnsi(const char* text);

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char16_t* text);
    CString& operator=(const char* text);
    void Assign(const char16_t* text, int32_t length = kToTerminator);
    void AssignNarrow(const char* text, int32_t length = kToTerminator);

    void Append(const char16_t* text, int32_t count = kToTerminator);
    void AppendWide(const char16_t* text, int32_t count = kToTerminator);
    void AppendNarrow(const char* text, int32_t count = kToTerminator);
    void AppendWideChar(char16_t c);
    CString& operator+=(const CString& other);
    friend CString operator+(const CString& a, const CString& b);

    void Insert(int32_t index, const char16_t* text, int32_t count = kToTerminator);
    void Delete(int32_t index, int32_t count = kToTerminator);
    void SetLength(int32_t length);
    void MakeUnique();
    void MakeUpper();
    void MakeLower();
    void TrimLeft();
    void TrimRight();
    int32_t Replace(const CString& oldText, const CString& newText);
    void Release();

    // Replaces the text by the formatted result (Windows wide-printf rules).
    template <class... Args>
    void Format(const char16_t* format, const Args&... args)
    {
        AssignFormatted(FormatWide(format, args...));
    }
    template <class... Args>
    static CString Formatted(const char16_t* format, const Args&... args)
    {
        CString s;
        s.Format(format, args...);
        return s;
    }

    int32_t GetLength() const { return static_cast<int32_t>(Header()->byteSize / 2 - 1); }
    bool IsEmpty() const { return GetLength() == 0; }
    // The text itself, zero-terminated, valid until this object next changes.
    const char16_t* GetText() const { return m_Text; }
    char16_t GetAt(int32_t index) const;  // raises the generic failure out of range
    char16_t operator[](int32_t index) const { return GetAt(index); }
    CString Mid(int32_t start, int32_t count = kToTerminator) const;
    int32_t Find(const CString& pattern) const;
    int32_t FindFrom(const CString& pattern, int32_t start) const;
    int32_t ReverseFind(const CString& pattern) const;
    int32_t ReverseFindChar(char c) const;
    const char* GetNarrowText() const;
    const char* GetAnsiText() const;
    std::u16string ToU16String() const { return std::u16string(m_Text, static_cast<size_t>(GetLength())); }
    std::string ToUtf8() const { return GetAnsiText(); }

    bool EqualsText(const char16_t* text, int32_t length, bool caseSensitive) const;
    bool EqualsCase(const CString& other) const;
    bool EqualsWide(const char16_t* text) const;
    bool EqualsNarrow(const char* text) const;
    bool operator==(const CString& other) const { return EqualsCase(other); }
    bool operator<(const CString& other) const;

    // Reference count of the shared block (0 for the empty text); for tests.
    int32_t GetShareCount() const;
    // Bytes the block holds for text and terminator; for tests.
    int32_t GetCapacity() const;
    static const char16_t* EmptyText();

private:
    struct BlockHeader {
        uint32_t marker;
        std::atomic<int32_t> refCount;  // strings cross threads inside messages
        uint32_t byteSize;              // 2 x length + 2
    };

    BlockHeader* Header() const { return reinterpret_cast<BlockHeader*>(const_cast<char16_t*>(m_Text)) - 1; }
    static uint32_t CapacityFor(uint32_t byteSize);
    static char16_t* NewBlock(int32_t length);
    void ReleaseText();
    void FreeCaches() const;
    void AssignFormatted(const std::u16string& text);

    // The 8-bit forms this object handed out, made together on the first
    // request: few strings are ever asked for one, and every string in a
    // presentation's values would otherwise carry two empty pointers.
    struct TextCaches {
        char* narrow = nullptr;
        char* ansi = nullptr;
    };
    TextCaches& Caches() const;

    char16_t* m_Text;
    mutable TextCaches* m_Caches = nullptr;
    [[no_unique_address]] CInstanceCounter<g_ClassInfo_CString, CString> m_Instance;
};

// Free helpers that stand beside the class.
constexpr uint32_t kAnsiCodePage = 0;
constexpr uint32_t kUtf8CodePage = 65001;
// Converts the whole text including its terminator; null when a pointer is
// null, the code page is unknown or the buffer is too small.
char* WideToMultiByteText(char* out, const char16_t* text, int32_t bufferSize, uint32_t codePage);
std::u16string AnsiToWide(const char* text);
void WidenAsciiText(const char* text, int32_t count, char16_t* out);
char16_t* CopyWideText(const char16_t* source, int32_t count, char16_t* out);

// A temporary UTF-16 copy of a text, 8-bit input widened with sign extension.
class CWideBuffer {
public:
    CWideBuffer(const char* text, int32_t length = kToTerminator);
    CWideBuffer(const char16_t* text, int32_t length = kToTerminator);
    const char16_t* GetText() const { return m_Text.c_str(); }
    int32_t GetLength() const { return static_cast<int32_t>(m_Text.size()); }

private:
    std::u16string m_Text;
};
