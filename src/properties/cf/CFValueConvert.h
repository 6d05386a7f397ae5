// Single values between the run-time attribute and the canonical form.
//
// Attribute to canonical value: the plain and shared vector, rotation and
// colour kinds give VECTOR2, VECTOR3, ROTATION and COLOR (a copy: sharing
// ends here), colours as four rounded and clamped channel bytes; a list
// converts element by element. Canonical value to attribute: each kind gives
// the plain, unshared attribute kind of its row. Rotations are radians on
// both sides unless the degrees flag asks for degrees in the canonical value
// (only the behaviour stream's text form does).
//
// Everything without a counterpart (an empty attribute or holder, a short, an
// event source, a data buffer, a value that refuses its own kind) raises
// Zevro::CCanonicalException, and nothing is written into the caller's
// holder or attribute before that.
#pragma once

#include "properties/attributes/Attribute.h"
#include "zmfile/cf/CFValueHolder.h"

CCFValueHolder CFValueFromAttribute(const CAttribute& attribute);
// Replaces what the holder held.
void CFValueFromAttributeInto(const CAttribute& attribute, CCFValueHolder& holder, bool degrees);

CAttribute AttributeFromCFValue(const CCFValueHolder& holder);
CAttribute AttributeFromCFValue(const CCFValue& value);
// The same, except that a vector, rotation or colour gives its shared kind,
// with a value object of its own: the form a container stores.
CAttribute SharedAttributeFromCFValue(const CCFValueHolder& holder);
CAttribute SharedAttributeFromCFValue(const CCFValue& value);
// Replaces the attribute's value.
void AttributeFromCFValue(const CCFValueHolder& holder, CAttribute& attribute, bool degrees);
