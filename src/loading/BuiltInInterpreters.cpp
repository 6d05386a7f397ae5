/*
 * Fills a registry with the built-in media rows, each tying an extension and a MIME type to a
 * component type and a creator. Rows may repeat a key, and their order settles which one answers.
 */
#include "foundation/values/ComponentTypes.h"
#include "loading/StaticRegistry.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "loading/interpreters/MP3Interpreter.h"
#include "loading/interpreters/VideoFileInterpreter.h"
#include "loading/interpreters/ZVBInterpreter.h"

namespace {

// One creator object per row, as every row of a registry names its own.
template <class Interpreter, int Row>
IInterpreterCreator* RowCreator()
{
    // One static exists per template instantiation, so the row number alone keeps two rows of the
    // same interpreter apart.
    static CInterpreterCreator<Interpreter> creator;
    return &creator;
}

}  // namespace

// The order matters: the first row of a MIME type or an extension serves it.
void RegisterBuiltInInterpreters(CICEStaticRegistry& registry)
{
    registry.Register(u"", kBehaviorMimeType, kTypeBehavior, &GetZVBInterpreterCreator());
    registry.Register(u"AVI", u"video/avi", kTypeVideo, RowCreator<CVideoFileInterpreter, 2>());
    registry.Register(u"MPEG", u"video/mpeg", kTypeVideo, RowCreator<CVideoFileInterpreter, 3>());
    registry.Register(u"MPG", u"video/mpg", kTypeVideo, RowCreator<CVideoFileInterpreter, 4>());
    // QT and MOV share a MIME type: this row serves video/quicktime, and the next is reached by
    // its extension.
    registry.Register(u"QT", u"video/quicktime", kTypeVideo, RowCreator<CVideoFileInterpreter, 5>());
    registry.Register(u"MOV", u"video/quicktime", kTypeVideo, RowCreator<CVideoFileInterpreter, 6>());
    registry.Register(u"MPE", u"video/mpe", kTypeVideo, RowCreator<CVideoFileInterpreter, 7>());
    registry.Register(u"ASF", u"video/x-ms-asf", kTypeVideo, RowCreator<CVideoFileInterpreter, 8>());
    registry.Register(u"WMV", u"video/x-ms-wmv", kTypeVideo, RowCreator<CVideoFileInterpreter, 9>());
    // MPEG above already serves video/mpeg, so this row adds only the extension.
    registry.Register(u"M1V", u"video/mpeg", kTypeVideo, RowCreator<CVideoFileInterpreter, 10>());
    registry.Register(u"MP3", u"audio/mpeg3", kTypeMusic, RowCreator<CMP3Interpreter, 11>());
    // The row above serves the MP3 extension; this one adds a second MIME type.
    registry.Register(u"MP3", u"audio/x-mpeg-3", kTypeMusic, RowCreator<CMP3Interpreter, 12>());
    registry.Register(u"MP2", u"audio/mpeg", kTypeMusic, RowCreator<CMP3Interpreter, 13>());
    registry.Register(u"MP2", u"audio/x-mpeg", kTypeMusic, RowCreator<CMP3Interpreter, 14>());
}
