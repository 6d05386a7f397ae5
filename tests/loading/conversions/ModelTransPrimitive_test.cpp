/*
 * Checks which model class CModelTrans::NewPrimitive builds for a kind word, and that words it
 * cannot build raise an error.
 */
#include <gtest/gtest.h>

#include "components/model/PrimitiveModels.h"
#include "foundation/ThrownCode.h"
#include "loading/conversions/ModelTrans.h"

namespace {

template <class Kind>
bool Is(const std::unique_ptr<CModel>& model)
{
    // A null model also gives false here, so an empty result fails the check instead of crashing
    // it.
    return dynamic_cast<Kind*>(model.get()) != nullptr;
}

TEST(ModelTransPrimitive, EachKindWordMakesItsPrimitive)
{
    EXPECT_TRUE(Is<CSphereModel>(CModelTrans::NewPrimitive(0x20000001)));
    EXPECT_TRUE(Is<CBoxModel>(CModelTrans::NewPrimitive(0x20000002)));
    EXPECT_TRUE(Is<CPlaneModel>(CModelTrans::NewPrimitive(0x20000004)));
    EXPECT_TRUE(Is<CCylinderModel>(CModelTrans::NewPrimitive(0x20000010)));
    EXPECT_TRUE(Is<CConeModel>(CModelTrans::NewPrimitive(0x20000020)));
    // Both refusals carry the code 0x80004005, and only the text tells them apart, so the whole
    // message is compared.
    EXPECT_EQ(ThrownFailure([] { CModelTrans::NewPrimitive(0x20000040); }),
              "0x80004005: a primitive kind without a generator");
    EXPECT_EQ(ThrownFailure([] { CModelTrans::NewPrimitive(0x20000008); }), "0x80004005: an unknown primitive kind");
}

}  // namespace
