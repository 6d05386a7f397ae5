/*
 * Tests the model and material wrappers on a real model whose material the fixture owns. Handing a
 * material to a subset through its wrapper empties that wrapper, while the material itself lives
 * on and is referred to by the subset.
 */
#include "components/wrappers/ModelInterface.h"

#include <memory>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/model/Model.h"
#include "components/model/ModelBuffer.h"
#include "components/node/Material.h"
#include "foundation/ThrownCode.h"

namespace {

class ModelInterfaceTest : public ::testing::Test {
protected:
    ModelInterfaceTest()
    {
        m_Model.Initialize(&m_Host);
        m_Material->Initialize(&m_Host);
    }
    // The fixture's pointer still owns the material and, being declared after the model, is
    // destroyed before it. The model has to let go of its children first, or it would be left with
    // a freed one.
    ~ModelInterfaceTest() override { m_Model.RemoveAllChildren(false); }

    CNullHost m_Host;
    CModel m_Model;
    std::unique_ptr<CMaterial> m_Material = std::make_unique<CMaterial>();
    IModel m_Wrapper{&m_Model};
};

TEST_F(ModelInterfaceTest, AddingASubsetEmptiesTheMaterialWrapper)
{
    IMaterial material(m_Material.get());
    m_Wrapper.AddSubset(&material, 2, 5);
    EXPECT_EQ(material.GetComponent(), nullptr);
    EXPECT_EQ(material.GetMaterial(), nullptr);
    ASSERT_EQ(m_Wrapper.GetSubsetCount(), 1);
    EXPECT_EQ(m_Wrapper.GetSubsetStart(0), 2);
    EXPECT_EQ(m_Model.GetBuffer()->GetSubset(0).Material, m_Material.get());

    // A new wrapper is needed because AddSubset emptied the first. Replacing a subset's material
    // empties the wrapper in the same way.
    IMaterial again(m_Material.get());
    m_Wrapper.SetSubsetMaterial(0, &again);
    EXPECT_EQ(again.GetComponent(), nullptr);
}

TEST_F(ModelInterfaceTest, SubsetReadsOutsideTheSubsetsRaise)
{
    m_Wrapper.AddSubsetWithoutMaterial(0, 1);
    EXPECT_EQ(m_Wrapper.GetSubsetIndexCount(0), m_Model.GetBuffer()->GetSubset(0).IndexCount);
    // With one subset only index 0 is valid: -1 lies below the range, 1 is just past its end and
    // 1000 far beyond.
    for (int32_t index : {-1, 1, 1000}) {
        EXPECT_EQ(ThrownCode([&] { m_Wrapper.GetSubsetStart(index); }), kErrorGeneric) << index;
        EXPECT_EQ(ThrownCode([&] { m_Wrapper.GetSubsetIndexCount(index); }), kErrorGeneric) << index;
    }
    // The addresses are compared, so the wrapper has to hand out the buffer's own data and not a
    // copy.
    EXPECT_EQ(m_Wrapper.GetModelData(), &m_Model.GetBuffer()->GetModelData());
}

TEST_F(ModelInterfaceTest, MaterialPropertiesForward)
{
    IMaterial material(m_Material.get());
    material.SetOpacity(40.0f);
    material.SetBlendMode(2);
    material.SetSpecular(CColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(m_Material->GetOpacity(), 40.0f);
    EXPECT_EQ(material.GetBlendMode(), m_Material->GetBlendMode());
    CColor specular;
    material.GetSpecular(specular);
    EXPECT_EQ(specular, CColor(0.5f, 0.5f, 0.5f, 1.0f));
}

}  // namespace
