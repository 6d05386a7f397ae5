// The canonical-form node of a model buffer (node type 9): a procedural
// primitive named by a word and two parameters, or the geometry itself as
// arrays of positions, normals, texture coordinates, faces and subsets.
//
// A node in primitive form may also hold arrays (the saver fills both when
// asked to); only the primitive part is then written.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CanonicalException.h"

struct CCFModelVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const CCFModelVector&) const = default;
};

struct CCFModelTexCoord {
    float u = 0.0f;
    float v = 0.0f;
    bool operator==(const CCFModelTexCoord&) const = default;
};

// The indices of a triangle's three corners into each array.
struct CCFModelFace {
    uint32_t position[3] = {};
    uint32_t normal[3] = {};
    uint32_t texCoord[3] = {};
    bool operator==(const CCFModelFace&) const = default;
};

struct CCFModelSubset {
    int32_t firstFace = 0;
    int32_t faceCount = 0;
    bool operator==(const CCFModelSubset&) const = default;
};

enum ECFModelMode : int32_t {
    kModelModeEmpty = 0,
    kModelModePrimitive = 1,
    kModelModeArrays = 2,
};

// Primitive words: this base plus one bit naming the generator.
constexpr int32_t kPrimitiveWordBase = 0x20000000;
constexpr int32_t kPrimitiveSphere = 0x20000001;
constexpr int32_t kPrimitiveBox = 0x20000002;
constexpr int32_t kPrimitivePlane = 0x20000004;
constexpr int32_t kPrimitiveCylinder = 0x20000010;
constexpr int32_t kPrimitiveCone = 0x20000020;

class CCFModelBufferNode : public CCFNode {
public:
    CCFModelBufferNode() : CCFNode(kCFNodeModelBuffer) {}
    ~CCFModelBufferNode() override = default;

    int32_t GetMode() const { return m_Mode; }

    // Empty mode, no arrays, primitive fields 0.
    void Clear();
    // Primitive mode with the word and the generator's resolution (a) and
    // plane side mode (b); the arrays stay.
    void SetPrimitive(int32_t word, int32_t a, int32_t b);
    // Clear, then SetPrimitive.
    void ResetToPrimitive(int32_t word, int32_t a, int32_t b);
    // Raises CCanonicalException unless in primitive mode.
    void GetPrimitive(int32_t& word, int32_t& a, int32_t& b) const;
    // Switches to array mode, clearing first when coming from another mode.
    void SetArrayMode();

    // Each switches to array mode and replaces that array by n elements (a
    // negative n raises CCanonicalException).
    void AllocPositions(int32_t n) { Allocate(m_Positions, n); }
    void AllocNormals(int32_t n) { Allocate(m_Normals, n); }
    void AllocTexCoords(int32_t n) { Allocate(m_TexCoords, n); }
    void AllocFaces(int32_t n) { Allocate(m_Faces, n); }
    void AllocSubsets(int32_t n) { Allocate(m_Subsets, n); }

    int32_t GetPositionCount() const { return Count(m_Positions); }
    int32_t GetNormalCount() const { return Count(m_Normals); }
    int32_t GetTexCoordCount() const { return Count(m_TexCoords); }
    int32_t GetFaceCount() const { return Count(m_Faces); }
    int32_t GetSubsetCount() const { return Count(m_Subsets); }

    // Copy one element in or out; the index must be below that array's count.
    void SetPosition(int32_t index, const CCFModelVector& value) { At(m_Positions, index) = value; }
    void GetPosition(int32_t index, CCFModelVector& value) const { value = At(m_Positions, index); }
    void SetNormal(int32_t index, const CCFModelVector& value) { At(m_Normals, index) = value; }
    void GetNormal(int32_t index, CCFModelVector& value) const { value = At(m_Normals, index); }
    void SetTexCoord(int32_t index, const CCFModelTexCoord& value) { At(m_TexCoords, index) = value; }
    void GetTexCoord(int32_t index, CCFModelTexCoord& value) const { value = At(m_TexCoords, index); }
    void SetFace(int32_t index, const CCFModelFace& value) { At(m_Faces, index) = value; }
    void GetFace(int32_t index, CCFModelFace& value) const { value = At(m_Faces, index); }
    void SetSubset(int32_t index, const CCFModelSubset& value) { At(m_Subsets, index) = value; }
    void GetSubset(int32_t index, CCFModelSubset& value) const { value = At(m_Subsets, index); }

private:
    template <class T>
    void Allocate(std::vector<T>& array, int32_t n)
    {
        if (n < 0)
            Zevro::ThrowCanonicalException();
        SetArrayMode();
        array = std::vector<T>(static_cast<size_t>(n));
    }
    template <class T>
    static T& At(std::vector<T>& array, int32_t index)
    {
        if (index < 0 || static_cast<size_t>(index) >= array.size())
            Zevro::ThrowCanonicalException();
        return array[static_cast<size_t>(index)];
    }
    template <class T>
    static const T& At(const std::vector<T>& array, int32_t index)
    {
        return At(const_cast<std::vector<T>&>(array), index);
    }
    template <class T>
    static int32_t Count(const std::vector<T>& array)
    {
        return static_cast<int32_t>(array.size());
    }

    int32_t m_Mode = kModelModeEmpty;
    std::vector<CCFModelVector> m_Positions;
    std::vector<CCFModelVector> m_Normals;
    std::vector<CCFModelTexCoord> m_TexCoords;
    std::vector<CCFModelFace> m_Faces;
    std::vector<CCFModelSubset> m_Subsets;
    int32_t m_PrimitiveWord = 0;
    int32_t m_PrimitiveA = 0;
    int32_t m_PrimitiveB = 0;
};
