/*
 * Lets scripts read, change and combine a 4x4 matrix, either the object's own or one borrowed from
 * a component. Properties and methods alike go through GetMatrix(), so a write lands in the
 * borrowed matrix while that is alive and in m_Own otherwise. Apart from Copy, the natives start
 * with Designated, which checks the arguments and the called object, and then work on the matrix
 * it returns.
 */
#include "dom/values/MatrixScriptObject.h"

#include "dom/values/ScriptMethodArgs.h"
#include "foundation/math/Rotation.h"

using namespace ScriptMethodArgs;
using namespace CScriptTypeConverter;

namespace {

const char16_t* const kElementNames[16] = {u"_11", u"_12", u"_13", u"_14", u"_21", u"_22", u"_23", u"_24",
                                           u"_31", u"_32", u"_33", u"_34", u"_41", u"_42", u"_43", u"_44"};

// objectIndex: the argument that must be an object or null, if any.
CMatrix44& Designated(CScriptCallArgs& args, uint32_t required, int32_t objectIndex = -1)
{
    return Called<CMatrixScriptObject>(args, required, objectIndex).GetMatrix();
}

// Reads arguments 0 to 2 without looking at how many there are; the count of 3 passed to
// Designated covers that.
CVector3 ThreeNumbers(CScriptCallArgs& args)
{
    return CVector3(Number(args, 0), Number(args, 1), Number(args, 2));
}

}  // namespace

void CMatrixScriptObject::BuildProperties(CScriptPropertyBuilder<CMatrixScriptObject>& builder)
{
    // Ids run from 1 to 16 in row order, one above the element index: i = 4 registers _21 under id
    // 5, and GetElement(5) reads GetData()[4].
    for (int32_t i = 0; i < 16; ++i)
        builder.Add(i + 1, CString(kElementNames[i]), &CMatrixScriptObject::GetElement,
                    &CMatrixScriptObject::SetElement);
}

void CMatrixScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"isIdentity", &IsIdentity, 0);
    AddMethod(methods, u"scale", &Scale, 3);
    AddMethod(methods, u"identity", &Identity, 0);
    AddMethod(methods, u"translate", &Translate, 3);
    AddMethod(methods, u"rotate", &Rotate, 3);
    AddMethod(methods, u"multiply", &Multiply, 1);
    AddMethod(methods, u"transpose", &Transpose, 0);
    AddMethod(methods, u"invert", &Invert, 0);
    AddMethod(methods, u"copy", &Copy, 0);
    AddMethod(methods, u"set", &Set, 1);
}

// Arguments are ignored: every matrix starts as the identity.
CMatrixScriptObject* CMatrixScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* /*args*/)
{
    return new CMatrixScriptObject();
}

// The borrowed pointer is asked for at every call, so keep the reference no longer than one
// operation: once the owner is gone, the next call gives m_Own with whatever values it held
// before.
CMatrix44& CMatrixScriptObject::GetMatrix() const
{
    CMatrix44* borrowed = m_Borrowed.Get();
    return borrowed ? *borrowed : *m_Own;
}

// Hands out the other object's live matrix, not a copy, so the result can be the very matrix the
// method is about to change.
const CMatrix44* CMatrixScriptObject::MatrixFromArgument(const CScriptCallArgs& args, uint32_t index)
{
    CMatrixScriptObject* other = ObjectOfClassOrNull<CMatrixScriptObject>(args, index);
    return other ? &other->GetMatrix() : nullptr;
}

float CMatrixScriptObject::GetElement(int32_t tinyId)
{
    return GetMatrix().GetData()[tinyId - 1];
}

void CMatrixScriptObject::SetElement(float value, int32_t tinyId)
{
    GetMatrix().GetData()[tinyId - 1] = value;
}

bool CMatrixScriptObject::IsIdentity(CScriptCallArgs& args)
{
    BoolToJsval(Designated(args, 0).IsIdentity(), args.Result());
    return true;
}

bool CMatrixScriptObject::Scale(CScriptCallArgs& args)
{
    Designated(args, 3).Scale(ThreeNumbers(args));
    return true;
}

bool CMatrixScriptObject::Identity(CScriptCallArgs& args)
{
    Designated(args, 0).SetIdentity();
    return true;
}

bool CMatrixScriptObject::Translate(CScriptCallArgs& args)
{
    Designated(args, 3).Translate(ThreeNumbers(args));
    return true;
}

bool CMatrixScriptObject::Rotate(CScriptCallArgs& args)
{
    // Comes first so that the count is checked before the angles are read.
    CMatrix44& matrix = Designated(args, 3);
    const CVector3 degrees = ThreeNumbers(args);
    matrix.Rotate(CRotation(degrees.x, degrees.y, degrees.z));
    return true;
}

bool CMatrixScriptObject::Multiply(CScriptCallArgs& args)
{
    CMatrix44& matrix = Designated(args, 1, 0);
    // A null argument leaves the matrix as it is. Otherwise the called matrix is the left factor
    // and the argument the right one.
    if (const CMatrix44* other = MatrixFromArgument(args, 0))
        matrix = matrix * CMatrix44(*other);  // the argument may be the matrix itself
    return true;
}

bool CMatrixScriptObject::Transpose(CScriptCallArgs& args)
{
    Designated(args, 0).Transpose();
    return true;
}

bool CMatrixScriptObject::Invert(CScriptCallArgs& args)
{
    NumberToJsval(Designated(args, 0).Invert(), args.Result());
    return true;
}

bool CMatrixScriptObject::Copy(CScriptCallArgs& args)
{
    CMatrixScriptObject& self = Self<CMatrixScriptObject>(args);
    const CMatrix44 source = self.GetMatrix();
    auto* copy = static_cast<CMatrixScriptObject*>(self.CreateInstance(nullptr, kConstructByNative));
    if (!copy)
        throw CScriptErrorException(kScriptErrorGeneral);
    // A new object borrows nothing, so m_Own is what its GetMatrix() will return; the copy of a
    // view no longer follows the component.
    copy->m_Own->CopyElements(source);
    copy->GetScriptValue(args.Result());
    return true;
}

bool CMatrixScriptObject::Set(CScriptCallArgs& args)
{
    CMatrix44& matrix = Designated(args, 1, 0);
    if (const CMatrix44* other = MatrixFromArgument(args, 0))
        matrix.CopyElements(*other);
    return true;
}
