// The script class "Matrix": a 4x4 row-major matrix of its own, or a view of
// a matrix that belongs to a component (a node's global transform) while
// that component lives.
#pragma once

#include "dom/values/BorrowedValue.h"
#include "foundation/math/Matrix44.h"
#include "foundation/values/ZVSharedPtr.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CMatrixScriptObject : public BaseScriptObjectImpl<CMatrixScriptObject> {
public:
    static constexpr const char* ClassName = "Matrix";
    static constexpr int32_t ClassId = 7;
    static constexpr bool Constructible = true;

    CMatrixScriptObject() : m_Own(ZVSharedPtr<CMatrix44>::Make()) {}

    static void BuildProperties(CScriptPropertyBuilder<CMatrixScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CMatrixScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    // Views a matrix owned by whoever holds the lifetime token; none (or the
    // token gone) returns the object to its own value, kept meanwhile.
    void SetMatrixRef(CMatrix44* matrix, std::weak_ptr<const void> lifetime)
    {
        m_Borrowed.Set(matrix, std::move(lifetime));
    }
    bool ViewMatrix(CMatrix44* matrix, std::weak_ptr<const void> lifetime) override
    {
        SetMatrixRef(matrix, std::move(lifetime));
        return true;
    }
    // The designated matrix: the borrowed one while it lives, else our own.
    CMatrix44& GetMatrix() const;
    void OnFinalize() override { m_Borrowed.Clear(); }

    // A matrix argument: only a Matrix; null for a null argument; script
    // errors 2 and 3 otherwise.
    static const CMatrix44* MatrixFromArgument(const CScriptCallArgs& args, uint32_t index);

private:
    float GetElement(int32_t tinyId);
    void SetElement(float value, int32_t tinyId);

    static bool IsIdentity(CScriptCallArgs& args);
    static bool Scale(CScriptCallArgs& args);
    static bool Identity(CScriptCallArgs& args);
    static bool Translate(CScriptCallArgs& args);
    static bool Rotate(CScriptCallArgs& args);
    static bool Multiply(CScriptCallArgs& args);
    static bool Transpose(CScriptCallArgs& args);
    static bool Invert(CScriptCallArgs& args);
    static bool Copy(CScriptCallArgs& args);
    static bool Set(CScriptCallArgs& args);

    ZVSharedPtr<CMatrix44> m_Own;
    CBorrowedValue<CMatrix44> m_Borrowed;
};
