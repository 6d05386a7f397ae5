// The vector arithmetic that "Vector" and "Rotation" share (a Rotation works
// on its radians; only its text form and properties use degrees). T gives
// its value through Checked() as a CVector3.
#pragma once

#include <cmath>

#include "dom/values/MatrixScriptObject.h"
#include "dom/values/ScriptMethodArgs.h"
#include "dom/values/VectorScriptObjects.h"

// Runs script calls on the called object's vector: some write a number, text, boolean or new
// object to the call's result, the others change the vector in place. Value() fetches that vector
// by reference and Argument() the optional other operand, so a change also reaches a component
// property that shares the handle. A null operand is accepted: the operation is skipped, no result
// is written and the call still succeeds. T must offer Checked(), CopyValueFrom(),
// CreateInstance() and GetScriptValue(), and adds these methods to its own list through
// AddShared().
template <class T>
struct VectorMethods {
    // objectIndex: the argument that must be an object or null, if any.
    static CVector3& Value(CScriptCallArgs& args, uint32_t required, int32_t objectIndex = -1)
    {
        // The reference leads to the object's own value, not to a copy, which is what lets scale
        // or add work in place. With the default objectIndex of -1 no argument has to be an object
        // or null.
        return ScriptMethodArgs::Called<T>(args, required, objectIndex).Checked();
    }
    static const CVector3* Argument(CScriptCallArgs& args) { return CVector3ScriptObject::VectorFromArgument(args, 0); }
    static void Result(CScriptCallArgs& args, float number)
    {
        CScriptTypeConverter::NumberToJsval(number, args.Result());
    }

    static bool ToStringNative(CScriptCallArgs& args)
    {
        CScriptTypeConverter::StringToJsval(Value(args, 0).ToString(), args.Result());
        return true;
    }
    static bool FromStringNative(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1);
        value.FromString(ScriptMethodArgs::Text(args, 0));
        return true;
    }
    static bool Length(CScriptCallArgs& args)
    {
        Result(args, Value(args, 0).Length());
        return true;
    }
    static bool LengthSquared(CScriptCallArgs& args)
    {
        Result(args, Value(args, 0).LengthSquared());
        return true;
    }
    static bool Distance(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        // Null stands for a null argument here, so the method returns without writing a result.
        if (const CVector3* other = Argument(args))
            Result(args, value.Distance(*other));
        return true;
    }
    static bool DistanceSquared(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        if (const CVector3* other = Argument(args))
            Result(args, value.DistanceSquared(*other));
        return true;
    }
    static bool Normalize(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 0);
        const float length = value.Length();
        // A vector of length 1e-6 or less keeps its value, since dividing by a length near zero
        // would give huge or infinite components. Otherwise (3, 0, 4) has length 5, is multiplied
        // by 0.2 and becomes (0.6, 0, 0.8).
        if (length > 1e-6f)
            value *= 1.0f / length;
        return true;
    }
    static bool Scale(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1);
        value *= ScriptMethodArgs::Number(args, 0);
        return true;
    }
    static bool Add(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        if (const CVector3* other = Argument(args))
            value += *other;
        return true;
    }
    static bool Subtract(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        if (const CVector3* other = Argument(args))
            value -= *other;
        return true;
    }
    static bool Dot(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        if (const CVector3* other = Argument(args))
            Result(args, value.Dot(*other));
        return true;
    }
    static bool Cross(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        // The product is complete before SetFrom stores it, because each of its components needs
        // the old values of two others.
        if (const CVector3* other = Argument(args))
            value.SetFrom(value.Cross(*other));
        return true;
    }
    static bool MaxVector(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        if (const CVector3* other = Argument(args))
            value.SetMax(*other);
        return true;
    }
    static bool MinVector(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        if (const CVector3* other = Argument(args))
            value.SetMin(*other);
        return true;
    }
    static bool Linear(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 2, 0);
        // The factor is read before the null test, so it is converted even when the vector is
        // null. It is not clamped: values below 0 or above 1 extrapolate.
        const float t = ScriptMethodArgs::Number(args, 1);
        // Moves the value towards the other vector by the share t. With x = 2, the other x = 10
        // and t = 0.25 this gives 2 + (2.5 - 0.5) = 4; t = 0 leaves finite values as they are.
        if (const CVector3* other = Argument(args))
            value.SetFrom(value + (*other * t - value * t));
        return true;
    }
    // The value as the point (x, y, z, 1) times the matrix, with no division.
    static bool Transform(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        if (const CMatrix44* matrix = CMatrixScriptObject::MatrixFromArgument(args, 0)) {
            // The point is a row vector, so the translation sits in m[12] to m[14]. An identity
            // matrix with m[12] = 5 takes (1, 2, 3) to (6, 2, 3). Elements 3, 7, 11 and 15 are not
            // read, so a perspective part has no effect.
            const float* m = matrix->GetData();
            const float x = value.x, y = value.y, z = value.z;
            value.SetFrom(CVector3(x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                                   x * m[2] + y * m[6] + z * m[10] + m[14]));
        }
        return true;
    }
    static bool Equals(CScriptCallArgs& args)
    {
        CVector3& value = Value(args, 1, 0);
        // The comparison is exact, with no tolerance: values that differ by a rounding error are
        // unequal, and a NaN component makes even a vector compared with itself unequal.
        if (const CVector3* other = Argument(args))
            CScriptTypeConverter::BoolToJsval(value.x == other->x && value.y == other->y && value.z == other->z,
                                              args.Result());
        return true;
    }
    // A new object whose prototype is the source, with a value of its own
    // (a Rotation's radians as they are). Arguments are ignored.
    static bool Copy(CScriptCallArgs& args)
    {
        T& self = ScriptMethodArgs::Self<T>(args);
        // Plain auto drops the reference, so this is a copy of the value taken before the new
        // object is created.
        const auto source = self.Checked();
        // The new object is made through the source object itself, and the cast relies on
        // CreateInstance giving back the same class T.
        auto* copy = static_cast<T*>(self.CreateInstance(nullptr, kConstructByNative));
        if (!copy)
            throw CScriptErrorException(kScriptErrorGeneral);
        copy->CopyValueFrom(source);
        copy->GetScriptValue(args.Result());
        return true;
    }

    // The methods in table order up to equals; the classes add their own.
    static void AddShared(ScriptMethodList& methods)
    {
        using ScriptMethodArgs::AddMethod;
        // The last number repeats the required argument count the method passes to Value(), as
        // with linear, which has 2 in both places; keep the two in step. Copy checks no count and
        // is listed with 0.
        AddMethod(methods, u"toString", &ToStringNative, 0);
        AddMethod(methods, u"fromString", &FromStringNative, 1);
        AddMethod(methods, u"length", &Length, 0);
        AddMethod(methods, u"lengthSquared", &LengthSquared, 0);
        AddMethod(methods, u"distance", &Distance, 1);
        AddMethod(methods, u"distanceSquared", &DistanceSquared, 1);
        AddMethod(methods, u"normalize", &Normalize, 0);
        AddMethod(methods, u"scale", &Scale, 1);
        AddMethod(methods, u"add", &Add, 1);
        AddMethod(methods, u"subtract", &Subtract, 1);
        AddMethod(methods, u"dot", &Dot, 1);
        AddMethod(methods, u"cross", &Cross, 1);
        AddMethod(methods, u"maxVector", &MaxVector, 1);
        AddMethod(methods, u"minVector", &MinVector, 1);
        AddMethod(methods, u"linear", &Linear, 2);
        AddMethod(methods, u"copy", &Copy, 0);
        AddMethod(methods, u"transform", &Transform, 1);
        AddMethod(methods, u"equals", &Equals, 1);
    }
};
