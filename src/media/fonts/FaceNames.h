// Names of a face as the font catalogue files it.
#pragma once

#include "foundation/text/CString.h"

struct FT_FaceRec_;

// The family name from the face's naming table in its own script: a Windows
// family record, US English first, converted from the record's encoding
// (UTF-16, Big5 or GBK); Unicode-platform records when there is none. Empty
// when the table holds no such record or it does not convert.
CString GetNativeFamilyName(FT_FaceRec_* face);

// The name the catalogue files a face under: its family text, then a blank
// and the style name unless that is empty or "regular" (in any case). The
// family text is the native family name for faces with a Unicode map, and for
// faces with a Big5 or GBK map; the stock family name for symbol faces and
// when the native name is empty or holds "?"; the file name when even that
// is empty or holds "?".
CString GetCatalogueFaceName(FT_FaceRec_* face, const CString& fileName);
