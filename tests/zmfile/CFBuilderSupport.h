// Reads builder-made ".zm" bytes into a canonical-form tree, for the tree
// builder's tests and fuzz seeds, and writes buffer payloads into files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/StreamDoubles.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/values/GuidGenerator.h"
#include "zmfile/OutcomeOf.h"
#include "zmfile/reader/CFBuilder.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/reader/ZVFileParser.h"

namespace buildertest {

struct CBuildResult {
    // "ok", "io", "canonical", or a CZVExceptionClass code ("0x80004005").
    std::string outcome;
    std::unique_ptr<CCFNode> root;
    // The builder's root after the parse, before any take: null after a failure.
    bool rootLeftAfterFailure = false;
};

inline CBuildResult BuildTree(const std::vector<uint8_t>& bytes, ILoadProgress* progress = nullptr,
                              int64_t mergedParamLimit = CFBuilder::kDefaultMergedParamLimit,
                              IFinishedComponentSink* sink = nullptr)
{
    // Numbered ids become GUIDs from a sequence, so trees compare exactly.
    CSequentialGuidGenerator generator;
    CScopedGuidGenerator installed(generator);
    CBytesSource source(bytes);
    CDataInputStream stream(&source.stream);
    CTagRegistry tags;
    CFBuilder builder(tags, progress, mergedParamLimit);
    builder.SetComponentSink(sink);
    CBuildResult result;
    result.outcome = OutcomeOf([&] {
        ZVFileParser parser;
        parser.ReadHeader(stream);
        parser.Parse(stream, builder);
    });
    result.root = builder.TakeRoot();
    result.rootLeftAfterFailure = result.outcome != "ok" && result.root != nullptr;
    return result;
}

}  // namespace buildertest
