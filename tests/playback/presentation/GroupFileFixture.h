// A ".zm" file of one group named "Piece", to load into an asset of a
// running presentation; its root says of what type it is.
#pragma once

#include <string>
#include <vector>

#include "../aspects/SlidesFixture.h"
#include "loading/LoadFixtures.h"

namespace groupfile {

// The root's properties that name the file's old root and its time parent.
constexpr int32_t kRootTimeParentId = 146;
constexpr int32_t kRootPresentationId = 148;

inline const CGUID& OldRoot()
{
    static const CGUID id = loadtest::Id(500);
    return id;
}

inline std::string GroupFile(int32_t rootType)
{
    const CGUID oldRootRef = loadtest::Id(501);
    const CGUID source = loadtest::Id(502);
    auto root = loadtest::PresentationTree(0);
    root->SetProperty(kRootPresentationId, CCFValueHolder(OldRoot()));
    root->SetProperty(kRootTimeParentId, CCFValueHolder(oldRootRef));
    root->SetProperty(kCFPropClassCode, CCFValueHolder(rootType));
    CCFNode& list = *root->GetChild(1);
    // The new root's record comes first.
    CCFNode& group = loadtest::AddComponent(list, kTypeGroup, OldRoot());
    group.SetProperty(kCFPropSourceId, CCFValueHolder(source));
    CCFNode& place = slidesfixture::Child(group, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(oldRootRef));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(oldRootRef));
    slidesfixture::SlideState(place, 0, 0x7FFFFFFE);
    loadtest::AddComponent(list, kTypeGroup, source)
        .SetProperty(slidesfixture::kCFPropName, slidesfixture::Text(u"Piece"));
    const std::vector<uint8_t> bytes = loadtest::WriteFile(*root);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace groupfile
