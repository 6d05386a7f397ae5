/*
 * Switches the node between empty, primitive and array form. The mode decides whether the
 * primitive fields may be read, and entering array form from another mode drops whatever was held.
 */
#include "zmfile/payloads/CFModelBufferNode.h"

#include "zmfile/cf/CanonicalException.h"

using Zevro::ThrowCanonicalException;

void CCFModelBufferNode::Clear()
{
    m_Mode = kModelModeEmpty;
    m_Positions = {};
    m_Normals = {};
    m_TexCoords = {};
    m_Faces = {};
    m_Subsets = {};
    m_PrimitiveWord = 0;
    m_PrimitiveA = 0;
    m_PrimitiveB = 0;
}

void CCFModelBufferNode::SetPrimitive(int32_t word, int32_t a, int32_t b)
{
    m_Mode = kModelModePrimitive;
    m_PrimitiveWord = word;
    m_PrimitiveA = a;
    m_PrimitiveB = b;
}

void CCFModelBufferNode::ResetToPrimitive(int32_t word, int32_t a, int32_t b)
{
    Clear();
    SetPrimitive(word, a, b);
}

void CCFModelBufferNode::GetPrimitive(int32_t& word, int32_t& a, int32_t& b) const
{
    if (m_Mode != kModelModePrimitive)
        ThrowCanonicalException();
    word = m_PrimitiveWord;
    a = m_PrimitiveA;
    b = m_PrimitiveB;
}

void CCFModelBufferNode::SetArrayMode()
{
    // This return lets the Alloc calls follow one another: AllocNormals after AllocPositions keeps
    // the positions.
    if (m_Mode == kModelModeArrays)
        return;
    // Clear leaves the mode empty, so the mode is set after it.
    Clear();
    m_Mode = kModelModeArrays;
}
