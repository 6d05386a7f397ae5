// Behaviour parameters between their run-time form and the canonical form's
// parameter records, field by field. Subtypes outside 1..10 and publish
// levels outside 1..5 become 0 on the way in either direction. A record's
// vector, rotation or colour value becomes a shared value of the parameter's
// own: parameters never hold those kinds unshared.
#pragma once

#include "properties/containers/BVSParam.h"
#include "zmfile/cf/CFBehaviorRecords.h"

CCFParamRecord CFParamRecordFromBVSParam(const CBVSParam& parameter, bool degrees = false);
// A record without a value raises Zevro::CCanonicalException.
CBVSParam BVSParamFromCFParamRecord(const CCFParamRecord& record, bool degrees = false);
