// The still image component. Least form: it carries the image properties in
// its memento; decoding and showing pixels come with the image media work.
#pragma once

#include "components/ImageBase.h"

class CImage : public CImageBase {
public:
    CImage();
};
