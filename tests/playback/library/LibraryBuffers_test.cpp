/*
 * Checks how the library caches components by the id of their shared buffer, and how a content map
 * on top of that lets equal buffers be shared. A component enters the cache through CacheBuffer,
 * with or without deduplication, may be moved to another id, and leaves through a release or with
 * the library. Handle share counts, the buffer's event host, the live component count and the
 * recorded releases show who still holds what after each step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../LibraryDoubles.h"
#include "components/model/Model.h"
#include "components/model/ModelBuffer.h"
#include "foundation/RecordingLog.h"
#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"

namespace {

class LibraryBuffersTest : public LibraryTest {
protected:
    // A component of the type with a buffer of the bytes, held by a handle.
    ZVSharedPtr<CAsset> Holding(int32_t typeCode, std::vector<uint8_t> bytes, const char16_t* name = u"c")
    {
        // Set before Make, which is given just the type and the name, so the bytes reach the new
        // component through the factory.
        m_Factory.bytes = std::move(bytes);
        return ZVSharedPtr<CAsset>(Make(typeCode, name));
    }
    // Dereferences the shared buffer, so it suits component types that own one, such as models and
    // images, and not groups.
    static CGUID IdOf(const ZVSharedPtr<CAsset>& component) { return *component->GetSharedBuffer()->GetUniqueID(); }
};

TEST_F(LibraryBuffersTest, ASecondCacheUnderOneIdKeepsTheFirstAndIsLogged)
{
    CScopedRecordingLog log;
    ZVSharedPtr<CAsset> first = Holding(kTypeModel, {1, 2, 3}, u"first");
    ZVSharedPtr<CAsset> second = Holding(kTypeModel, {4, 5, 6}, u"second");
    const CGUID id = IdOf(first);

    EXPECT_TRUE(Library().CacheBuffer(first, id, false));
    // One share is the test's own handle, the other is the cache entry.
    EXPECT_EQ(first.GetShareCount(), 2);
    EXPECT_EQ(first->GetSharedBuffer()->GetEventHost(), &Library());
    EXPECT_TRUE(log.GetEntries().empty());

    // Same id, other component: the call answers false and leaves the second untouched, with one
    // share and no event host.
    EXPECT_FALSE(Library().CacheBuffer(second, id, false));
    EXPECT_EQ(Library().FindCachedBuffer(id).Get(), first.Get());
    EXPECT_EQ(second.GetShareCount(), 1);
    EXPECT_EQ(second->GetSharedBuffer()->GetEventHost(), nullptr);
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].text, u"LIBRARY: CacheBuffer: A buffer with the specified ID already exists.");
    EXPECT_EQ(log.GetEntries()[0].category, uint32_t{LOG_LIBRARY});
    EXPECT_EQ(log.GetEntries()[0].level, 1);

    // An empty handle is an error and throws, unlike a taken id, which is reported by the return
    // value.
    EXPECT_EQ(ThrownCode([&] { Library().CacheBuffer(ZVSharedPtr<CAsset>(), id, false); }), 0x800432C8u);
}

// The second component is cached with deduplication after the first.
TEST_F(LibraryBuffersTest, EqualContentIsSharedExceptForBehaviours)
{
    // Sharing needs equal bytes, a type that takes part, and a first buffer that was itself cached
    // with deduplication. In the last case the bytes 1, 2, 3 match, but the first buffer never got
    // a content id, so the second finds nothing to share.
    struct Case {
        const char* name;
        int32_t typeCode;
        std::vector<uint8_t> firstBytes, secondBytes;
        bool firstDeduplicated;
        bool shared;
    } cases[] = {
        {"models of equal geometry", kTypeModel, {1, 2, 3}, {1, 2, 3}, true, true},
        {"images of equal pixels", kTypeImage, {9, 9}, {9, 9}, true, true},
        {"models of other geometry", kTypeModel, {1, 2, 3}, {1, 2, 4}, true, false},
        {"behaviours of equal text", kTypeBehavior, {7, 7}, {7, 7}, true, false},
        {"the first cached without deduplication", kTypeModel, {1, 2, 3}, {1, 2, 3}, false, false},
    };
    for (const Case& c : cases) {
        CTestPresentation presentation;
        CLibrary& library = *presentation.GetLibrary();
        ZVSharedPtr<CAsset> first = Holding(c.typeCode, c.firstBytes);
        ZVSharedPtr<CAsset> second = Holding(c.typeCode, c.secondBytes);
        // Both ids are read before caching. Deduplication can swap the second component's buffer
        // for the first's, and IdOf(second) would then answer with the first's id.
        const CGUID firstId = IdOf(first), secondId = IdOf(second);
        CSharedBuffer* firstBuffer = first->GetSharedBuffer();

        EXPECT_TRUE(library.CacheBuffer(first, firstId, c.firstDeduplicated)) << c.name;
        EXPECT_TRUE(library.CacheBuffer(second, secondId, true)) << c.name;

        // The pointer was taken before either call, so equality also shows which buffer survives:
        // the first one cached.
        EXPECT_EQ(second->GetSharedBuffer() == firstBuffer, c.shared) << c.name;
        // Each stays cached under its own id.
        EXPECT_EQ(library.FindCachedBuffer(secondId).Get(), second.Get()) << c.name;
        if (c.shared) {
            EXPECT_EQ(library.FindBufferByContentId(*firstBuffer->GetContentID()).Get(), first.Get()) << c.name;
        }
        if (!c.firstDeduplicated) {
            EXPECT_TRUE(firstBuffer->GetContentID()->IsNull()) << c.name;
        }
        // Behaviours are kept out of the content map even when deduplication is asked for, so
        // equal ones cannot meet there.
        if (c.typeCode == kTypeBehavior) {
            EXPECT_EQ(library.GetContentMap().GetCount(), 0) << c.name;
        }
    }
}

// Real models: the digest of equal geometry is equal.
TEST_F(LibraryBuffersTest, ModelsOfEqualGeometryShareOneBuffer)
{
    const int32_t indices[] = {0, 1, 2};
    const CModelVertex vertices[] = {{CVector3(0, 0, 0), CVector3(0, 0, 1), CVector2(0, 0)},
                                     {CVector3(1, 0, 0), CVector3(0, 0, 1), CVector2(1, 0)},
                                     {CVector3(0, 1, 0), CVector3(0, 0, 1), CVector2(0, 1)}};
    // Each call builds a new model with a new buffer from the same arrays, so the two start with
    // equal content in separate buffers.
    auto model = [&] {
        auto made = new CModel();
        made->Initialize(Host());
        auto buffer = ZVSharedPtr<CModelBuffer>(new CModelBuffer());
        buffer->SetGeometry(3, indices, 3, vertices);
        made->SetBuffer(buffer);
        return ZVSharedPtr<CAsset>(made);
    };
    ZVSharedPtr<CAsset> first = model(), second = model();
    // Rules out that the buffers were one from the start. The equality below is then the work of
    // the second CacheBuffer call.
    EXPECT_NE(first->GetSharedBuffer(), second->GetSharedBuffer());
    EXPECT_TRUE(Library().CacheBuffer(first, IdOf(first), true));
    EXPECT_TRUE(Library().CacheBuffer(second, IdOf(second), true));
    EXPECT_EQ(first->GetSharedBuffer(), second->GetSharedBuffer());
    EXPECT_EQ(first->GetSharedBuffer()->GetEventHost(), &Library());
}

TEST_F(LibraryBuffersTest, ACachedBufferIsReleasedOnlyWhenNobodyElseHoldsIt)
{
    ZVSharedPtr<CAsset> component = Holding(kTypeModel, {1, 2, 3});
    const CGUID id = IdOf(component);
    Library().CacheBuffer(component, id, true);
    // Copied by value, because the buffer that holds this id is gone by the time the map is asked
    // about it again.
    const CGUID contentId = *component->GetSharedBuffer()->GetContentID();
    EXPECT_TRUE(Library().GetContentMap().Contains(contentId));

    Library().ReleaseCachedBuffer(id);  // the test still holds the component
    EXPECT_EQ(Library().FindCachedBuffer(id).Get(), component.Get());
    EXPECT_TRUE(m_Releases.released.empty());

    // Leaves the cache as the last holder. The live count is read after this line, so the drop by
    // one below belongs to the release and not to the handle.
    component = ZVSharedPtr<CAsset>();
    const int live = CHolderComponent::s_Live;
    Library().ReleaseCachedBuffer(id);
    EXPECT_TRUE(Library().FindCachedBuffer(id).IsEmpty());
    EXPECT_FALSE(Library().GetContentMap().Contains(contentId));
    EXPECT_EQ(CHolderComponent::s_Live, live - 1);
    ASSERT_EQ(m_Releases.released.size(), 1u);
    // The release is reported with the kind of buffer and the id it was cached under.
    EXPECT_EQ(m_Releases.released[0], std::make_pair(int32_t{kBufferKindModel}, id));
    Library().ReleaseCachedBuffer(id);  // nothing cached: nothing happens
}

TEST_F(LibraryBuffersTest, ABufferMovesToANewIdReplacingWhatWasThere)
{
    ZVSharedPtr<CAsset> moving = Holding(kTypeModel, {1});
    ZVSharedPtr<CAsset> replaced = Holding(kTypeModel, {2});
    const CGUID oldId(1, 0, 0, 0), newId(2, 0, 0, 0), freeId(3, 0, 0, 0);
    Library().CacheBuffer(moving, oldId, false);
    Library().CacheBuffer(replaced, newId, false);

    // The component under id 1 takes over id 2. The one ousted from id 2 has its buffer renumbered
    // to 1 and is held by the test alone, so nothing is cached under 1 any more.
    Library().ReplaceBufferId(oldId, newId);
    EXPECT_TRUE(Library().FindCachedBuffer(oldId).IsEmpty());
    EXPECT_EQ(Library().FindCachedBuffer(newId).Get(), moving.Get());
    EXPECT_EQ(*replaced->GetSharedBuffer()->GetUniqueID(), oldId);
    EXPECT_EQ(replaced.GetShareCount(), 1);

    Library().ReplaceBufferId(newId, freeId);
    // Moving an id onto itself must not drop the entry, as it would if the target were cleared
    // before the move.
    Library().ReplaceBufferId(freeId, freeId);
    Library().ReplaceBufferId(oldId, newId);  // old id not cached
    EXPECT_EQ(Library().GetCachedBuffers().size(), 1u);
    EXPECT_EQ(Library().FindCachedBuffer(freeId).Get(), moving.Get());
}

TEST_F(LibraryBuffersTest, ADuplicateIsFoundByContentAndAStaleEntryIsRenewed)
{
    ZVSharedPtr<CAsset> cached = Holding(kTypeImage, {5, 5, 5});
    ZVSharedPtr<CAsset> equal = Holding(kTypeImage, {5, 5, 5});
    ZVSharedPtr<CAsset> other = Holding(kTypeImage, {6});
    ZVSharedPtr<CAsset> found;
    // A null buffer is answered with false here and does not throw.
    EXPECT_FALSE(Library().FindDuplicateBuffer(nullptr, found));

    // Content not seen yet: entered for the buffer asking.
    CSharedBuffer* cachedBuffer = cached->GetSharedBuffer();
    EXPECT_FALSE(Library().FindDuplicateBuffer(cachedBuffer, found));
    const CGUID contentId = *cachedBuffer->GetContentID();
    // The content map leads from a content id to a buffer's unique id, not to a component, so a
    // hit still has to be looked up in the cache.
    EXPECT_EQ(Library().GetContentMap().Lookup(contentId), IdOf(cached));

    // Entered, but that buffer is not cached: the entry goes to the asker.
    EXPECT_FALSE(Library().FindDuplicateBuffer(equal->GetSharedBuffer(), found));
    EXPECT_EQ(Library().GetContentMap().Lookup(contentId), IdOf(equal));
    EXPECT_TRUE(found.IsEmpty());

    // Cached without deduplication, yet it can be found: the call above had already entered this
    // buffer in the content map, and now the cache has its id too.
    Library().CacheBuffer(equal, IdOf(equal), false);
    EXPECT_TRUE(Library().FindDuplicateBuffer(cachedBuffer, found));
    EXPECT_EQ(found.Get(), equal.Get());
    EXPECT_FALSE(Library().FindDuplicateBuffer(other->GetSharedBuffer(), found));
    // A null content id matches nothing, which matters because buffers cached without
    // deduplication carry one.
    EXPECT_TRUE(Library().FindBufferByContentId(CGUID()).IsEmpty());

    // The buffers' own question, as the event host.
    IBufferEventHost& host = Library();
    CSharedBuffer* shared = nullptr;
    EXPECT_TRUE(host.FindDuplicateBuffer(*cachedBuffer, shared));
    EXPECT_EQ(shared, equal->GetSharedBuffer());
    // The bytes equal those of the cached image, but a behaviour gets no duplicate, and the
    // pointer set by the previous call is reset to null.
    ZVSharedPtr<CAsset> behavior = Holding(kTypeBehavior, {5, 5, 5});
    EXPECT_FALSE(host.FindDuplicateBuffer(*behavior->GetSharedBuffer(), shared));
    EXPECT_EQ(shared, nullptr);
}

// Components outlive the library when others hold them; their buffers then
// no longer call it. The rest go with it.
TEST_F(LibraryBuffersTest, TheLibraryLetsGoOfItsCacheWhenItGoes)
{
    const int live = CHolderComponent::s_Live;
    ZVSharedPtr<CAsset> kept = Holding(kTypeModel, {1});
    {
        CTestPresentation presentation;
        presentation.GetLibrary()->CacheBuffer(kept, IdOf(kept), false);
        // The temporary handle ends with this statement, so the cache alone keeps this component
        // alive.
        presentation.GetLibrary()->CacheBuffer(Holding(kTypeModel, {2}), CGUID(2, 0, 0, 0), false);
        presentation.GetLibrary()->AddSourceAsset(Make(kTypeGroup, u"source"));
        // The three are the kept model, the model held by the cache and the group owned as a
        // source. After the scope just the kept one is left.
        EXPECT_EQ(CHolderComponent::s_Live, live + 3);
    }
    EXPECT_EQ(CHolderComponent::s_Live, live + 1);
    EXPECT_EQ(kept.GetShareCount(), 1);
    EXPECT_EQ(kept->GetSharedBuffer()->GetEventHost(), nullptr);
}

// A text that made its image unique files a copy sharing the new image.
TEST_F(LibraryBuffersTest, ACopyWithAnImageOfItsOwnIsFiledUnderTheImagesId)
{
    ZVSharedPtr<CAsset> copy = Holding(kTypeImage, {3, 3});
    const CGUID id = IdOf(copy);
    EXPECT_EQ(Library().FileUniqueBuffer(copy), id);
    EXPECT_EQ(Library().FindCachedBuffer(id).Get(), copy.Get());
    // Filing gives the buffer no content id and no content map entry, so later buffers are not
    // matched against it.
    EXPECT_TRUE(copy->GetSharedBuffer()->GetContentID()->IsNull());
    EXPECT_EQ(Library().GetContentMap().GetCount(), 0);
    // A null id means nothing was filed: here the id is already cached, and below there is a group
    // without a buffer and an empty handle.
    EXPECT_TRUE(Library().FileUniqueBuffer(copy).IsNull());
    EXPECT_TRUE(Library().FileUniqueBuffer(Holding(kTypeGroup, {})).IsNull());
    EXPECT_TRUE(Library().FileUniqueBuffer(ZVSharedPtr<CAsset>()).IsNull());
}

}  // namespace
