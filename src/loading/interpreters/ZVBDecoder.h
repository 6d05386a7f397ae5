// Reads the container of a behaviour stream: four header records (2000 the
// magic text "ZEVRO", 2001 flags, 2002 the format version, which must be 2,
// 2003 a value read and ignored), then the body record 6000, which runs to
// the stream's end. A body starting "<?xm" is the plain document; any other
// is: a word, "ZVRO", a word, the document's size U, then a zlib stream of U
// bytes. The body length field and the end record that may follow are not
// used: streams stored inside presentations carry neither as written here.
//
// Failures raise CZVExceptionClass: the header's code for a wrong or short
// header, 0x80044847 for a body record of another tag, the body's code for a
// damaged or short body, an impossible size, or a document above the cap.
#pragma once

#include <cstdint>
#include <string>

class CDataInputStream;

class ZVBDecoder {
public:
    static void ReadHeader(CDataInputStream& in);
    // The document as 8-bit text (a NUL follows it in the string's storage).
    static std::string ReadBody(CDataInputStream& in);
    // The compressed body after its first four bytes.
    static std::string ReadCompressedBody(CDataInputStream& in);
};
