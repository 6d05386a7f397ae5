// The live count of script natives of every class, for the diagnostics.
#pragma once

class CClassInfo;

CClassInfo& ScriptObjectClassRecord();
