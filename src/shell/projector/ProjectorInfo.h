// The program information of a projector: its name, author and description,
// kept in the trailer at the end of the file.
#pragma once

#include "foundation/bytes/Stream.h"
#include "foundation/text/CString.h"
#include "shell/projector/BackwardReader.h"

inline constexpr uint32_t kProjectorFormatVersion = 2;
inline constexpr char kProjectorSignature[4] = {'Z', 'V', 'R', 'O'};

class CProjectorInfo {
public:
    CString name;
    CString author;
    CString description;

    // From the end of the stream: false when the signature is missing or the
    // version is later than ours (nothing is allocated then); a cut trailer,
    // or a count reaching before the start, raises CIOException. The reader
    // is left at the start of the trailer.
    bool ReadTrailer(CBackwardReader& reader);
    // Name, Description, Author, each followed by its length in UTF-16 units,
    // then the reserved 0, the version and the signature.
    void WriteTrailer(COutputStream& output) const;
};
